// The storage reliability counters through WMI: the texts of the queries, the
// reading of a disk's number, and storageWmiTemps, which runs them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>

// The runtime's _wtoi: leading blanks, an optional sign, the leading decimal
// digits; 0 when there are none. A value beyond the 32-bit range stops at
// INT32_MAX or INT32_MIN instead of overflowing.
std::int32_t leadingInt32(const std::wstring& text);

// The drive number a disk's DeviceId names: its value as leadingInt32 reads
// it, when the text is a decimal number (blanks around it and a sign allowed,
// as the runtime reads them); nothing when it is empty or holds anything else,
// so that a disk the storage service numbers in its own way is never taken
// for drive 0.
std::optional<std::int32_t> driveNumberOf(const std::wstring& deviceId);

// Backslash -> two backslashes, double quote -> backslash and quote; every
// other character as it is.
std::wstring escapeWqlString(const std::wstring& text);

// The reliability counter associated with the disk of this ObjectId.
std::wstring reliabilityCounterQuery(const std::wstring& objectId);

constexpr std::int32_t kLowestCounterTemp = 1;
constexpr std::int32_t kHighestCounterTemp = 119;

// Drive number -> temperature, from the storage reliability counters (WMI).
// The counters of the drives in `asleep` are not asked for: the storage
// service reads them from the drive, which would spin a sleeping disk up.
std::map<int, double> storageWmiTemps(const std::set<int>& asleep = {});
