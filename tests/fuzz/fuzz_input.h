// Structured fuzz inputs, read front to back. Every byte string is a valid
// input: a reader that runs out of bytes reads zeros and empty texts. The
// seed maker writes the same layouts with ByteWriter, so a seed is a real
// machine's answer that the fuzzer then bends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/sim/sim.h"

namespace fuzzin {

using Bytes = std::vector<std::uint8_t>;

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    // Little-endian, as every layout here is.
    template <class T>
    T integer() {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
        T value;
        std::memcpy(&value, &bits, sizeof value);  // the low bytes on a little-endian machine
        return value;
    }

    Bytes bytes(std::size_t count) {
        const std::size_t n = std::min(count, size_ - at_);
        Bytes out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

    Bytes rest() { return bytes(size_ - at_); }

    // A length byte, then that many UTF-16 units (little-endian).
    std::wstring text() {
        const std::size_t units = byte();
        std::wstring out;
        for (std::size_t i = 0; i < units && at_ < size_; ++i)
            out.push_back(static_cast<wchar_t>(integer<std::uint16_t>()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class ByteWriter {
public:
    void byte(std::uint8_t b) { out_.push_back(b); }

    template <class T>
    void integer(T value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        for (std::size_t i = 0; i < sizeof(T); ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }

    void bytes(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }

    void text(const std::wstring& t) {
        byte(static_cast<std::uint8_t>(std::min<std::size_t>(t.size(), 255)));
        for (std::size_t i = 0; i < t.size() && i < 255; ++i) integer(static_cast<std::uint16_t>(t[i]));
    }

    const Bytes& data() const { return out_; }

private:
    Bytes out_;
};

// One WMI property as Get hands it over: a tag, then the value. The tag's low
// three bits: 0 the property is missing, 1 VT_NULL, 2 VT_I4, 3 VT_BSTR, 4
// VT_R8 (any bit pattern, NaN and infinities included), 5 VT_BOOL, 6 VT_I2,
// 7 VT_UI1: every type the simulated machine can hold.
using Property = std::optional<sim::WmiValue>;

inline Property readProperty(ByteReader& in) {
    switch (in.byte() & 7) {
    case 0: return std::nullopt;
    case 1: return sim::WmiValue{std::monostate{}};
    case 2: return sim::WmiValue{in.integer<std::int32_t>()};
    case 3: return sim::WmiValue{in.text()};
    case 4: return sim::WmiValue{in.integer<double>()};
    case 5: return sim::WmiValue{(in.byte() & 1) != 0};
    case 6: return sim::WmiValue{in.integer<std::int16_t>()};
    default: return sim::WmiValue{in.integer<std::uint8_t>()};
    }
}

inline void writeProperty(ByteWriter& out, const Property& p) {
    if (!p) {
        out.byte(0);
        return;
    }
    out.byte(static_cast<std::uint8_t>(p->index() + 1));  // the variant lists the types in tag order
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::wstring>)
                out.text(v);
            else if constexpr (std::is_same_v<T, bool>)
                out.byte(v ? 1 : 0);
            else if constexpr (!std::is_same_v<T, std::monostate>)
                out.integer(v);
        },
        *p);
}

inline void putProperty(sim::WmiObjectData& object, const wchar_t* name, const Property& p) {
    if (p) object[name] = *p;
}

// A query's outcome: the low two bits 1 make ExecQuery fail, 2 make it
// succeed without an enumerator; bit 2 makes Next time out at the object
// numbered by the high four bits. Then an object count (at most 15).
inline sim::WmiQueryAnswer readAnswerHeader(ByteReader& in, std::size_t& objects) {
    const std::uint8_t flags = in.byte();
    sim::WmiQueryAnswer answer;
    if ((flags & 3) == 1) answer.hr = static_cast<long>(static_cast<std::int32_t>(0x80041003u));  // access denied
    answer.nullEnumerator = (flags & 3) == 2;
    if ((flags & 4) != 0) answer.timeOutAt = flags >> 4;
    objects = in.byte() % 16;
    return answer;
}

inline void writeAnswerHeader(ByteWriter& out, std::size_t objects) {
    out.byte(0);
    out.byte(static_cast<std::uint8_t>(objects));
}

// The objects Next hands out before it stops: none when the query fails or
// gives no enumerator, those before the time-out otherwise.
inline std::vector<sim::WmiObjectData> delivered(const sim::WmiQueryAnswer& answer) {
    if (static_cast<std::int32_t>(answer.hr) < 0 || answer.nullEnumerator) return {};
    std::size_t count = answer.objects.size();
    if (answer.timeOutAt >= 0) count = std::min(count, static_cast<std::size_t>(answer.timeOutAt));
    return {answer.objects.begin(), answer.objects.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace fuzzin
