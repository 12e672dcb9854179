// System information (kernel32): computer name, processors, memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// GetComputerNameW with a buffer of 256 characters. False on failure.
bool computerName(std::wstring& out);
// GetActiveProcessorCount(ALL_PROCESSOR_GROUPS): the logical processors of
// every processor group. (GetSystemInfo counts only the calling process's
// group, at most 64, while the core records cover all groups.)
std::uint32_t logicalProcessorCount();
// GetLogicalProcessorInformationEx(RelationProcessorCore): first the length,
// then the records into a zero-filled buffer of that length. `out` receives
// the bytes up to the length the second call reported. False when the length
// is 0 or the second call fails.
bool processorCoreRecords(std::vector<std::uint8_t>& out);
// GlobalMemoryStatusEx: ullTotalPhys. False on failure.
bool totalPhysicalMemory(std::uint64_t& out);

}  // namespace plat
