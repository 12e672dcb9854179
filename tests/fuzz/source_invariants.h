// What must hold for the sources that read a simulated machine's answers as
// a whole: the device queries with the buffers and counts around their
// parsers, and the WMI readers given objects of any property types. Like
// parser_invariants.h, each check returns an empty string when the answer is
// sound, else what is wrong with it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/plain_text.h"
#include "parser_invariants.h"
#include "platform/sim/sim.h"
#include "sensors/acpi_zones.h"
#include "sensors/readings.h"
#include "sensors/storage_counters.h"

namespace invariants {

// GET_LENGTH_INFORMATION's Length, a signed 64-bit byte count, in units of
// 10^9 bytes; 0 when the query failed or returned fewer than its 8 bytes.
inline std::string diskLength(bool answered, const std::vector<std::uint8_t>& answer, std::size_t returned,
                              double sizeGB) {
    constexpr std::size_t kLengthBytes = 8;
    if (!answered || returned < kLengthBytes) {
        if (sizeGB == 0.0) return {};
        return "size " + text(sizeGB) + " GB from an answer of " + std::to_string(answered ? returned : 0) + " bytes";
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i) bits |= static_cast<std::uint64_t>(answer[i]) << (8 * i);
    const double expected = static_cast<double>(static_cast<std::int64_t>(bits)) / 1e9;
    if (sizeGB != expected) return "size " + text(sizeGB) + " GB where the answer says " + text(expected);
    return {};
}

inline const sim::WmiValue* property(const sim::WmiObjectData& object, const wchar_t* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &it->second;
}

// The zones are exactly the delivered objects whose CurrentTemperature is a
// VT_I4 that, read as tenths of a kelvin, lies inside the reading window, in
// their order; each is named "ACPI " and the label of its VT_BSTR
// InstanceName (of "ACPI" without one). A value of any other type is no zone.
inline std::string acpiZones(const std::vector<sim::WmiObjectData>& delivered, const std::vector<NamedTemp>& zones) {
    std::size_t next = 0;
    for (const sim::WmiObjectData& object : delivered) {
        const sim::WmiValue* raw = property(object, L"CurrentTemperature");
        const auto* tenths = raw == nullptr ? nullptr : std::get_if<std::int32_t>(raw);
        if (tenths == nullptr) continue;
        const double celsius = *tenths / 10.0 - 273.15;
        if (!validTemp(celsius)) continue;
        if (next == zones.size()) return "zone at " + text(celsius) + " left out";
        const sim::WmiValue* given = property(object, L"InstanceName");
        const auto* instance = given == nullptr ? nullptr : std::get_if<std::wstring>(given);
        const std::wstring name =
            L"ACPI " + blankControls(::zoneLabel(instance == nullptr ? L"ACPI" : instance->c_str()));
        if (zones[next].temp != celsius)
            return "zone at " + text(zones[next].temp) + " where its object says " + text(celsius);
        if (zones[next].name != name) return "zone named otherwise than its object";
        ++next;
    }
    if (next != zones.size()) return "zone from no object in the window";
    return {};
}

// Whether a Temperature property can convert (VariantChangeType to VT_I4) to
// t: integers are t themselves, a double rounds to it, a text reads as it;
// VT_BOOL (-1 or 0) and VT_NULL never give a counter temperature.
inline bool convertsTo(const sim::WmiValue& value, double t) {
    if (const auto* v = std::get_if<std::int32_t>(&value)) return *v == t;
    if (const auto* v = std::get_if<std::int16_t>(&value)) return *v == t;
    if (const auto* v = std::get_if<std::uint8_t>(&value)) return *v == t;
    if (const auto* v = std::get_if<double>(&value)) return std::fabs(*v - t) <= 0.5;
    if (const auto* v = std::get_if<std::wstring>(&value)) return ::leadingInt32(v->c_str()) == t;
    return false;
}

// Every counter temperature is a whole 1 to 119, stored under the number a
// delivered disk's VT_BSTR DeviceId reads as, where that disk has a non-empty
// VT_BSTR ObjectId and the first counter delivered for it holds a Temperature
// that converts to the value. `firstCounter` gives that counter for an
// ObjectId, or null.
template <class FirstCounter>
std::string storageCounters(const std::vector<sim::WmiObjectData>& disks, FirstCounter firstCounter,
                            const std::map<int, double>& temps) {
    for (const auto& [number, t] : temps) {
        if (!whole(t) || t < kLowestCounterTemp || t > kHighestCounterTemp)
            return "counter temperature " + text(t) + " outside 1..119";
        bool sourced = false;
        for (const sim::WmiObjectData& disk : disks) {
            const sim::WmiValue* id = property(disk, L"DeviceId");
            const sim::WmiValue* object = property(disk, L"ObjectId");
            const auto* idText = id == nullptr ? nullptr : std::get_if<std::wstring>(id);
            const auto* objectText = object == nullptr ? nullptr : std::get_if<std::wstring>(object);
            if (idText == nullptr || objectText == nullptr || ::leadingInt32(idText->c_str()) != number) continue;
            const std::wstring objectId = objectText->c_str();
            if (objectId.empty()) continue;
            const sim::WmiObjectData* counter = firstCounter(objectId);
            const sim::WmiValue* value = counter == nullptr ? nullptr : property(*counter, L"Temperature");
            sourced |= value != nullptr && convertsTo(*value, t);
        }
        if (!sourced) return "drive " + std::to_string(number) + " at " + text(t) + " from no disk's first counter";
    }
    return {};
}

}  // namespace invariants
