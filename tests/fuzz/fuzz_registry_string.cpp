// A registry value of any type and bytes read as a string. The first byte
// picks the type (REG_SZ most of the time), the rest is the stored data.
#include <vector>

#include "fuzz_check.h"
#include "parser_invariants.h"
#include "platform/sim/sim.h"
#include "reports/reports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t type = data[0] < 0xC0 ? 1 : data[0] & 0x0F;
    const std::vector<std::uint8_t> stored(data + 1, data + size);
    const wchar_t* const key = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
    sim::setRegistryValue(plat::RegRoot::LocalMachine, key, L"BIOSVersion", type, stored);
    const std::wstring text = regReadStr(plat::RegRoot::LocalMachine, key, L"BIOSVersion");

    require(invariants::registryString(type, stored, text));
    return 0;
}
