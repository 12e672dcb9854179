// Wide text of a known length, as the system hands it over: a BSTR and its
// length (WMI's text properties), and the 128-unit description field of a
// graphics adapter, read by the simulated DXGI as the Win32 layer reads the
// real one and shown in the hardware report.
//
// Input: a flags byte (bit 0: the BSTR is null), the BSTR's units (a length
// byte, then UTF-16), then up to four adapters, each after a non-zero byte: a
// vendor id (16 bits), video memory (64 bits) and a description of up to 255
// units (a length byte, then UTF-16).
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/dxgi.h"
#include "platform/outside_bytes.h"
#include "platform/sim/sim.h"
#include "reports/reports.h"

namespace {

// Up to the first NUL of the text, which the text need not hold.
std::wstring beforeNul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

void checkBstr(bool null, const std::wstring& units) {
    // Exactly as many units as the length says, no terminator after them.
    std::unique_ptr<wchar_t[]> bstr;
    if (!null) {
        bstr = std::make_unique<wchar_t[]>(units.size());
        std::copy(units.begin(), units.end(), bstr.get());
    }
    const std::wstring text = plat::textBeforeNul(bstr.get(), units.size());
    if (text != (null ? std::wstring() : beforeNul(units))) require("the BSTR's text is not its units up to a NUL");
}

void checkAdapters(const std::vector<plat::AdapterDesc>& configured) {
    constexpr std::size_t kDescriptionUnits = 128;
    constexpr std::uint32_t kSoftwareAdapterVendor = 0x1414;
    sim::setAdapters(configured);
    std::vector<plat::AdapterDesc> found;
    if (!plat::enumerateAdapters(found) || found.size() != configured.size()) require("an adapter went missing");
    std::size_t shown = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::wstring field = configured[i].description.substr(0, kDescriptionUnits);
        if (found[i].description != beforeNul(field)) require("a description is not its field up to a NUL");
        if (configured[i].vendorId != kSoftwareAdapterVendor) ++shown;
    }
    const std::wstring report = buildSpecReport();
    if (report.find(L'\0') != std::wstring::npos) require("a NUL in the report");
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = report.find(L"\nGPU : ", at)) != std::wstring::npos; ++at) ++lines;
    if (lines != shown) require("not one report line per hardware adapter");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::ByteReader in(data, size);
    const bool nullBstr = (in.byte() & 1) != 0;
    checkBstr(nullBstr, in.text());

    std::vector<plat::AdapterDesc> adapters;
    for (int i = 0; i < 4 && in.integer<std::uint8_t>() != 0; ++i) {
        plat::AdapterDesc adapter;
        adapter.vendorId = in.integer<std::uint16_t>();
        adapter.dedicatedVideoMemory = in.integer<std::uint64_t>();
        adapter.description = in.text();
        adapters.push_back(adapter);
    }
    checkAdapters(adapters);
    sim::reset();
    return 0;
}
