// The processor relationship records the system hands the hardware report,
// counted as physical cores.
#include <cwchar>
#include <vector>

#include "fuzz_check.h"
#include "platform/sim/sim.h"
#include "reports/reports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::setProcessorCoreRecords(std::vector<std::uint8_t>(data, data + size));
    const std::wstring report = buildSpecReport();
    const std::wstring marker = L"物理 ";
    const std::size_t at = report.find(marker);
    if (at == std::wstring::npos) require("core count missing from the report");
    const long cores = std::wcstol(report.c_str() + at + marker.size(), nullptr, 10);
    // Every record takes at least its 8-byte header.
    if (cores < 0 || static_cast<std::size_t>(cores) > size / 8) require("more cores than records fit");
    return 0;
}
