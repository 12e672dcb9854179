// What a driver and the code-page conversion hand back around the device
// parsers: the byte count a driver reports for a buffer (beyond it too, as no
// driver should), and the product id converted from the system's code page
// by a conversion that may claim more than it had room for, or fail.
//
// Input: the reported count (64 bits) and the buffer's size (16 bits); the
// most the text may take (16 bits, below 1024), what the conversion answers
// (32 bits, signed) and how many units it writes (16 bits); then the bytes.
#include <algorithm>
#include <climits>
#include <string>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/devices.h"
#include "platform/outside_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::ByteReader in(data, size);
    const auto reported = in.integer<std::uint64_t>();
    const auto capacity = in.integer<std::uint16_t>();
    const std::uint32_t count = plat::countWithin(reported, capacity);
    if (count > capacity || count != std::min<std::uint64_t>(reported, capacity))
        require("a reported count led past the buffer, or was cut short of it");

    const std::size_t maxChars = in.integer<std::uint16_t>() % 1024;
    const auto made = in.integer<std::int32_t>();
    const std::size_t writes = in.integer<std::uint16_t>();
    const fuzzin::Bytes bytes = in.rest();

    // Writes each byte as its character, as far as told and as the room
    // reaches, every unit of that room touched; answers `made`.
    int room = -1;
    const plat::CodePageConversion convert = [&](const char* text, int length, wchar_t* out, int capacityUnits) {
        room = capacityUnits;
        if (capacityUnits > 0) out[capacityUnits - 1] = L'\0';
        const auto n = std::min({static_cast<std::size_t>(length), static_cast<std::size_t>(capacityUnits), writes});
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
        return made;
    };
    const std::wstring text = plat::wideFromCodePage(bytes.data(), bytes.size(), maxChars, convert);
    const bool converted = !bytes.empty() && maxChars != 0;
    if (converted != (room >= 0)) require("the conversion was asked without room or bytes, or not asked");
    if (converted && static_cast<std::size_t>(room) != maxChars) require("the conversion was not told its room");
    const std::size_t expected = converted && made > 0 ? std::min(static_cast<std::size_t>(made), maxChars) : 0;
    if (text.size() != expected) require("the text is not as long as the conversion made, within its room");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool written = i < std::min({bytes.size(), maxChars, writes});
        if (text[i] != (written ? static_cast<wchar_t>(bytes[i]) : L'\0'))
            require("a unit the conversion did not make");
    }

    // The simulated system code page: each byte its own character, a text
    // that does not fit failing whole.
    const std::wstring latin = plat::wideFromSystemCodePage(bytes.data(), bytes.size(), maxChars);
    const bool fits = !bytes.empty() && bytes.size() <= maxChars;
    if (latin != (fits ? std::wstring(bytes.begin(), bytes.end()) : std::wstring()))
        require("the system code page's text is not the bytes");
    return 0;
}
