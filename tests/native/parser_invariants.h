// What must hold for the answer of every reader of device, registry, WMI and
// library data, whatever bytes or text it was given. Each check returns an
// empty string when the answer is sound, else what is wrong with it. Shared
// by the randomized robustness test and the fuzz targets.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "base/plain_text.h"
#include "sensors/ata_power_mode.h"
#include "sensors/drive_discovery.h"
#include "sensors/readings.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_temperature.h"

namespace invariants {

inline std::string text(double value) { return std::to_string(value); }

inline bool whole(double t) { return std::isfinite(t) && t == std::floor(t); }

// 194 or 190 taken from a 12-byte entry (the table starts at byte 2) that lies
// wholly inside both the returned bytes and the 512-byte block, and whose six
// raw bytes are not all zero (the placeholder of a drive without a sensor).
inline std::string smartTemperature(const std::uint8_t* block, std::size_t size, double t) {
    if (t == kNoReading) return {};
    if (!validTemp(t) || !whole(t)) return "SMART temperature " + text(t) + " is not a whole reading";
    const std::size_t usable = std::min(size, kSmartBlockBytes);
    for (std::size_t at = 2; at + 12 <= usable; at += 12) {
        const bool placeholder = std::all_of(block + at + 5, block + at + 11, [](std::uint8_t b) { return b == 0; });
        if ((block[at] == kSmartAttrTemperature || block[at] == kSmartAttrAirflowTemperature) && block[at + 5] == t &&
            !placeholder)
            return {};
    }
    return "SMART temperature " + text(t) + " comes from no complete 194/190 entry with a sensor";
}

// Only a task file that was wholly returned, shows a drive that carried the
// command out (ERR and BSY clear, DRDY set) and holds a sector count the
// drive wrote (not the request's 0x7F) says anything, and only the standby
// values of its sector count say spun down.
inline std::string powerMode(const std::uint8_t* answer, std::size_t size, PowerMode mode) {
    if (size < kAtaPassThroughBytes) {
        return mode == PowerMode::CannotSay ? std::string{} : "a mode read from " + std::to_string(size) + " bytes";
    }
    const std::uint8_t status = answer[kCurrentTaskFileAt + kTaskFileCommand];
    const std::uint8_t count = answer[kCurrentTaskFileAt + kTaskFileSectorCount];
    const bool carriedOut = (status & 0x81) == 0 && (status & 0x40) != 0 && count != 0x7F;
    const bool standbyValue = count == 0x00 || count == 0x01 || count == 0x40;
    const PowerMode expected =
        !carriedOut ? PowerMode::CannotSay : (standbyValue ? PowerMode::Standby : PowerMode::Awake);
    if (mode != expected)
        return "status " + std::to_string(status) + " with sector count " + std::to_string(count) + " read wrongly";
    return {};
}

// As long as the text it was made from, nothing left that could break a line
// or reorder one, and every other character as it was.
inline std::string blankedText(const std::wstring& original, const std::wstring& blanked) {
    if (blanked.size() != original.size()) return "blanked text changed its length";
    for (std::size_t i = 0; i < blanked.size(); ++i) {
        if (isLineBreakingOrBidiControl(blanked[i])) return "control left at " + std::to_string(i);
        if (blanked[i] != original[i] && !(blanked[i] == L' ' && isLineBreakingOrBidiControl(original[i])))
            return "character changed at " + std::to_string(i);
    }
    return {};
}

// Whole degrees from -99 to 199, and only from an answer long enough to hold
// the first temperature entry.
inline std::string temperatureDescriptor(std::size_t size, double t) {
    if (t == kNoReading) return {};
    if (!whole(t) || t < -99 || t > 199) return "property temperature " + text(t) + " outside -99..199";
    if (size < kTemperatureInfoAt + kTemperatureInfoBytes)
        return "property temperature from an answer of " + std::to_string(size) + " bytes";
    return {};
}

// A whole, non-zero 16-bit kelvin value, from an answer that holds both bytes.
inline std::string nvmeHealthLog(std::size_t size, double t) {
    if (t == kNoReading) return {};
    const double kelvin = t + 273.15;
    if (!std::isfinite(t) || kelvin < 1 - 1e-6 || kelvin > 65535 + 1e-6 ||
        std::fabs(kelvin - std::round(kelvin)) > 1e-6)
        return "health log temperature " + text(t) + " is no whole 16-bit kelvin value";
    if (size < kNvmeCompositeTempAt + 2) return "health log temperature from " + std::to_string(size) + " bytes";
    return {};
}

// At most 256 characters, no trailing blank, no NUL, no control, and a run of
// the given bytes (each byte as the character of the same number, a control
// as a blank).
inline std::string deviceDescription(const std::uint8_t* bytes, std::size_t size, const DeviceDescription& d) {
    if (size < 32 && d.busType != 0) return "bus type from an answer of " + std::to_string(size) + " bytes";
    const std::wstring& model = d.model;
    if (model.empty()) return {};
    if (model.size() > 256) return "model of " + std::to_string(model.size()) + " characters";
    if (model.back() == L' ') return "model ends with a blank";
    for (const wchar_t c : model) {
        if (c == L'\0' || static_cast<std::uint32_t>(c) > 0xFF) return "model holds a character no byte gave";
        if (isLineBreakingOrBidiControl(c)) return "model holds a control";
    }
    if (size < 20) return "model from an answer too short to hold its offset";
    const auto shown = [](std::uint8_t b) {
        const auto c = static_cast<wchar_t>(b);
        return isLineBreakingOrBidiControl(c) ? L' ' : c;
    };
    for (std::size_t start = 0; start + model.size() <= size; ++start) {
        std::size_t i = 0;
        while (i < model.size() && shown(bytes[start + i]) == model[i]) ++i;
        if (i == model.size()) return {};
    }
    return "model is not a run of the answer's bytes";
}

// No more code units than bytes, no NUL, only Unicode scalar values (where
// wchar_t holds whole code points), and every ASCII byte before the first NUL
// comes through as itself: ill-formed parts never swallow one.
inline std::string wideFromUtf8(const char* bytes, std::size_t size, const std::wstring& out) {
    if (out.size() > size) return std::to_string(size) + " bytes decoded to " + std::to_string(out.size()) + " units";
    std::size_t asciiIn = 0;
    for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i) asciiIn += static_cast<std::uint8_t>(bytes[i]) < 0x80;
    std::size_t asciiOut = 0;
    for (const wchar_t unit : out) {
        const auto c = static_cast<std::uint32_t>(unit);
        if (c == 0) return "decoded text holds a NUL";
        if constexpr (sizeof(wchar_t) == 4) {
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return "decoded text holds no Unicode scalar value";
        }
        asciiOut += c < 0x80;
    }
    if (asciiIn != asciiOut)
        return std::to_string(asciiIn) + " ASCII bytes decoded to " + std::to_string(asciiOut) + " ASCII characters";
    return {};
}

// The runtime's own wcstoll, saturated to 32 bits, is the reference.
inline std::string leadingInt32(const std::wstring& input, std::int32_t value) {
    const long long reference = std::wcstoll(input.c_str(), nullptr, 10);
    const auto clamped = static_cast<std::int32_t>(std::clamp<long long>(
        reference, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    if (value != clamped) return "read " + std::to_string(value) + ", the runtime reads " + std::to_string(clamped);
    return {};
}

// Inside the double quotes of a WQL string: every quote and backslash of the
// text escaped, nothing else touched, no bare quote that would end the string.
inline std::string escapedWql(const std::wstring& original, const std::wstring& escaped) {
    std::wstring unescaped;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == L'"') return "bare quote at " + std::to_string(i);
        if (escaped[i] == L'\\') {
            if (i + 1 == escaped.size() || (escaped[i + 1] != L'\\' && escaped[i + 1] != L'"'))
                return "backslash that escapes nothing at " + std::to_string(i);
            ++i;
        }
        unescaped.push_back(escaped[i]);
    }
    if (unescaped != original) return "escaped text does not read back as the original";
    return {};
}

// What follows the first "ThermalZone\\" of the instance name, or the whole
// name when it has none: in either case a tail of it.
inline std::string zoneLabel(const std::wstring& name, const std::wstring& label) {
    if (label.size() > name.size() || name.compare(name.size() - label.size(), label.size(), label) != 0)
        return "zone label is no tail of the instance name";
    if (name.find(L"ThermalZone\\") == std::wstring::npos && label != name)
        return "instance name without the marker changed";
    return {};
}

// A registry string holds the stored UTF-16 units up to the first zero, when
// the value is REG_SZ (1) and fits the 512-unit buffer; nothing otherwise.
inline std::string registryString(std::uint32_t type, const std::vector<std::uint8_t>& stored,
                                  const std::wstring& text) {
    std::wstring expected;
    if (type == 1 && stored.size() <= 512 * sizeof(wchar_t)) {
        std::wstring units(stored.size() / sizeof(wchar_t), L'\0');
        if (!units.empty()) std::memcpy(units.data(), stored.data(), units.size() * sizeof(wchar_t));
        expected = units.c_str();
    }
    if (text != expected) return "registry text differs from the stored units";
    return {};
}

// Only 'l' inserted, each right before an 's' of the format, at most one per
// '%'.
inline std::string widenedFormat(const std::wstring& format, const std::wstring& widened) {
    std::size_t i = 0;
    std::size_t inserted = 0;
    for (std::size_t j = 0; j < widened.size(); ++j) {
        if (i < format.size() && widened[j] == format[i]) {
            ++i;
        } else if (widened[j] == L'l' && i < format.size() && format[i] == L's') {
            ++inserted;
        } else {
            return "format changed at output position " + std::to_string(j);
        }
    }
    if (i != format.size()) return "format cut short";
    if (inserted > static_cast<std::size_t>(std::count(format.begin(), format.end(), L'%')))
        return "more length modifiers than conversions";
    return {};
}

}  // namespace invariants
