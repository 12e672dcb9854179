// Computer name, processors and memory through kernel32.
#include "platform/sysinfo.h"

#include <windows.h>

#include <utility>

namespace plat {

// On success GetComputerNameW leaves in size the characters copied, without the NUL; the clamp to
// 255 keeps assign inside the buffer. On failure out is left as it was.
bool computerName(std::wstring& out) {
    wchar_t buffer[256] = {};
    DWORD size = 256;
    if (!GetComputerNameW(buffer, &size)) return false;
    out.assign(buffer, size < 256 ? size : 255);
    return true;
}

std::uint32_t logicalProcessorCount() { return GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); }

// Asks once with no buffer for the size, then fills a buffer of that size; the records vary in
// length, so they are handed out as raw bytes.
bool processorCoreRecords(std::vector<std::uint8_t>& out) {
    DWORD length = 0;
    GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &length);
    if (length == 0) return false;
    std::vector<std::uint8_t> buffer(length, 0);
    DWORD filled = length;
    if (!GetLogicalProcessorInformationEx(RelationProcessorCore,
                                          reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer.data()),
                                          &filled)) {
        return false;
    }
    buffer.resize(filled < length ? filled : length);
    out = std::move(buffer);
    return true;
}

bool totalPhysicalMemory(std::uint64_t& out) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return false;
    out = status.ullTotalPhys;
    return true;
}

}  // namespace plat
