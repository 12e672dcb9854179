// A registry query's answer as the portable reader gets it from
// RegQueryValueExW: success or not, any type, any reported size (beyond the
// buffer too, as no real call should), and the bytes written, read as a
// string of a given limit and as a number.
//
// Input: a flags byte (bit 0 success; bits 1-2 the type: REG_SZ, REG_DWORD,
// or the next byte's value), the limit in bytes (16 bits, below 2048), the
// reported size (32 bits), then the bytes the call writes.
#include <algorithm>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/outside_bytes.h"

namespace {

struct Answer {
    bool ok = false;
    std::uint32_t type = 0;
    std::uint64_t size = 0;
    fuzzin::Bytes written;
};

// The query: fills the buffer it is given with the answer's bytes, every one
// of the `capacity` bytes it is told of touched, so that a buffer smaller than
// told is a finding.
plat::ValueQuery answering(const Answer& answer, std::uint32_t& capacitySeen) {
    return [&answer, &capacitySeen](std::uint8_t* buffer, std::uint32_t capacity) {
        capacitySeen = capacity;
        for (std::uint32_t i = 0; i < capacity; ++i) buffer[i] = i < answer.written.size() ? answer.written[i] : 0;
        return plat::ValueAnswer{answer.ok, answer.type, answer.size};
    };
}

// The buffer as the call left it, cut to what it returned and the buffer's size.
fuzzin::Bytes returnedBytes(const Answer& answer, std::uint32_t capacity) {
    fuzzin::Bytes bytes(std::min<std::uint64_t>(answer.size, capacity), 0);
    std::copy_n(answer.written.begin(), std::min(bytes.size(), answer.written.size()), bytes.begin());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::ByteReader in(data, size);
    const std::uint8_t flags = in.byte();
    Answer answer;
    answer.ok = (flags & 1) != 0;
    switch ((flags >> 1) & 3) {
    case 0: answer.type = win::kRegSz; break;
    case 1: answer.type = win::kRegDword; break;
    default: answer.type = in.byte(); break;
    }
    const std::size_t maxBytes = in.integer<std::uint16_t>() % 2048;
    answer.size = in.integer<std::uint32_t>();
    answer.written = in.rest();

    std::uint32_t capacity = 0;
    std::wstring text = L"unchanged";
    const bool isText = plat::stringFromQuery(maxBytes, answering(answer, capacity), text);
    if (capacity != maxBytes) require("the string query was not told its limit");
    if (isText != (answer.ok && answer.type == win::kRegSz)) require("a string read despite the answer, or not at all");
    if (isText) {
        const fuzzin::Bytes returned = returnedBytes(answer, capacity);
        std::wstring units(returned.size() / sizeof(wchar_t), L'\0');
        std::copy_n(returned.begin(), units.size() * sizeof(wchar_t), reinterpret_cast<std::uint8_t*>(units.data()));
        if (text != units.c_str()) require("the text is not the returned units up to the first zero");
    }

    std::uint32_t number = 0;
    const bool isNumber = plat::dwordFromQuery(answering(answer, capacity), number);
    if (capacity != 4) require("the number query was not told its 4 bytes");
    const fuzzin::Bytes returned = returnedBytes(answer, 4);
    if (isNumber != (answer.ok && answer.type == win::kRegDword && returned.size() == 4))
        require("a number read from other than 4 bytes of its type");
    if (isNumber && number != (returned[0] | returned[1] << 8 | returned[2] << 16 | std::uint32_t{returned[3]} << 24))
        require("the number is not its 4 bytes, lowest first");
    return 0;
}
