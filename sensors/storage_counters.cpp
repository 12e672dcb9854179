/*
 * Reads drive temperatures from the storage reliability counters through WMI. storageWmiTemps
 * lists the disks, turns each DeviceId into a drive number with driveNumberOf, and asks each awake
 * disk for its associated counter with a query whose ObjectId is escaped first. driveNumberOf
 * checks the whole text and then takes the value from leadingInt32, so both read blanks and sign
 * the same way.
 */
#include "sensors/storage_counters.h"

#include <limits>

#include "sensors/wmi_access.h"

namespace {

const wchar_t* const kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";

// The C runtime's isspace set.
bool isBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

std::int32_t leadingInt32(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    // Accumulated as a magnitude that stops growing just past the range, so
    // no digit string can overflow.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - L'0');
        // Clamping at 2^31 keeps every digit string in range; "99999999999" stops at 2147483648.
        if (magnitude > kLimit) magnitude = kLimit;
    }
    // The clamped magnitude gives exactly -2147483648, so "-99999999999" returns INT32_MIN.
    if (negative) return static_cast<std::int32_t>(-magnitude);  // -2^31 fits
    // +2^31 has no int32 value, so "3000000000" returns INT32_MAX.
    if (magnitude >= kLimit) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(magnitude);
}

std::optional<std::int32_t> driveNumberOf(const std::wstring& deviceId) {
    std::size_t i = 0;
    while (i < deviceId.size() && isBlank(deviceId[i])) ++i;
    if (i < deviceId.size() && (deviceId[i] == L'+' || deviceId[i] == L'-')) ++i;
    const std::size_t digits = i;
    while (i < deviceId.size() && deviceId[i] >= L'0' && deviceId[i] <= L'9') ++i;
    // With no digit after the optional sign, such as "", "-" or "abc", there is no number, not
    // drive 0.
    if (i == digits) return std::nullopt;
    while (i < deviceId.size() && isBlank(deviceId[i])) ++i;
    // Trailing text such as "3a" rejects the whole id; "  7 " passes.
    if (i != deviceId.size()) return std::nullopt;
    return leadingInt32(deviceId);
}

std::wstring escapeWqlString(const std::wstring& text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        // The ObjectId is placed inside a double-quoted WQL literal, where a bare quote would end
        // it early: a"b becomes a\"b.
        if (c == L'\\' || c == L'"') escaped.push_back(L'\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::wstring reliabilityCounterQuery(const std::wstring& objectId) {
    return L"ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"" + escapeWqlString(objectId) +
           L"\"} WHERE AssocClass = MSFT_PhysicalDiskToStorageReliabilityCounter";
}

std::map<int, double> storageWmiTemps(const std::set<int>& asleep) {
    std::map<int, double> temps;
    forEachWmiObject(g_wmiStorage, kDisksQuery, [&temps, &asleep](const plat::WmiObject& disk) {
        std::int32_t driveNumber = -1;
        std::wstring text;
        if (disk.getString(L"DeviceId", text)) driveNumber = driveNumberOf(text).value_or(-1);
        std::wstring objectId;
        if (!disk.getString(L"ObjectId", objectId)) objectId.clear();
        // A disk without a usable number or ObjectId is skipped, and so is a sleeping drive, whose
        // counter would be read from the drive.
        if (driveNumber < 0 || objectId.empty() || asleep.count(driveNumber) != 0) return;

        // Only the first counter of the association is read.
        firstWmiObject(g_wmiStorage, reliabilityCounterQuery(objectId), [&](const plat::WmiObject& counter) {
            std::int32_t t = 0;
            // Values outside 1 to 119 are dropped; a second disk reporting the same number
            // overwrites the first.
            if (counter.getConvertedInt32(L"Temperature", t) && t >= kLowestCounterTemp && t <= kHighestCounterTemp) {
                temps[driveNumber] = t;
            }
        });
    });
    return temps;
}
