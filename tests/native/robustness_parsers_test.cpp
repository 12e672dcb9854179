// Bad device data must never crash the monitor nor bend a reading. Every
// reader of device bytes, registry values, WMI properties and library text is
// fed tens of thousands of random and mutated inputs here, each in a heap
// buffer of exactly its size so that AddressSanitizer stops a read one byte
// past it; the answers must keep their invariants (parser_invariants.h). Then
// whole simulated machines with drives, WMI objects and a GPU library that
// answer at random are discovered, refreshed and reported on.
//
// Every run uses fixed seeds and draws with `rng() % n` (the mt19937 sequence
// is the same everywhere, unlike the standard distributions), so a failure
// names the seed and round that reproduce it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser_invariants.h"
#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "base/format.h"
#include "base/wide_format.h"
#include "presentation/widget_lines.h"
#include "reports/reports.h"
#include "base/plain_text.h"
#include "sensors/acpi_zones.h"
#include "sensors/ata_power_mode.h"
#include "sensors/drive_discovery.h"
#include "sensors/drive_sources.h"
#include "sensors/drive_temps.h"
#include "sensors/gpu_power.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_counters.h"
#include "sensors/storage_temperature.h"
#include "base/utf8.h"
#include "sensors/wmi_access.h"
#include "sensors/source_rest.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rng = std::mt19937;

// Returns a value in 0..n-1, and 0 for n == 0, so callers can index empty ranges without dividing
// by zero. For example, below(rng, 5) is one of 0 to 4.
std::size_t below(Rng& rng, std::size_t n) { return n == 0 ? 0 : rng() % n; }
// True when a draw mod 100 falls below percent, so chance(rng, 30) is true for 30 of the 100
// remainders.
bool chance(Rng& rng, unsigned percent) { return rng() % 100 < percent; }

// Two lowercase digits per byte, for failure messages; {0x0A, 0xFF} gives "0aff".
std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes randomBytes(Rng& rng, std::size_t size) {
    Bytes bytes(size);
    // Each byte keeps the low 8 bits of one draw.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// Values that sit on the edges parsers test against.
std::uint8_t edgeByte(Rng& rng) {
    static const std::uint8_t edges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x20, 194, 190, 0xC0, 0xED, 0xF4};
    // One draw picks one of the twelve table entries with equal weight.
    return edges[below(rng, std::size(edges))];
}

// One input for a parser whose real answers look like `fixtures` and whose
// buffer holds `bufferSize` bytes: pure noise of any size up to a bit over the
// buffer, or a real answer with flipped bytes, edge values, 16/32-bit fields
// at their limits, cut short or run long.
Bytes mutatedInput(Rng& rng, const std::vector<Bytes>& fixtures, std::size_t bufferSize) {
    // Noise may run up to 64 bytes past the buffer, so a parser sees answers longer than its
    // caller asked for.
    const std::size_t maxSize = bufferSize + 64;
    // With no fixtures, or one time in five, the input is pure noise of 0 to maxSize bytes.
    if (fixtures.empty() || chance(rng, 20)) return randomBytes(rng, below(rng, maxSize + 1));
    Bytes bytes = fixtures[below(rng, fixtures.size())];
    // From 1 to 8 edits are applied; the loop stops early if a cut has emptied the bytes.
    const std::size_t edits = 1 + below(rng, 8);
    for (std::size_t e = 0; e < edits && !bytes.empty(); ++e) {
        const std::size_t at = below(rng, bytes.size());
        switch (below(rng, 4)) {
        // XOR with a value from 1 to 255 always changes the byte.
        case 0: bytes[at] ^= static_cast<std::uint8_t>(1 + below(rng, 255)); break;
        case 1: bytes[at] = edgeByte(rng); break;
        case 2: {
            const std::uint8_t fill = chance(rng, 50) ? 0xFF : 0x00;
            // The edit aligns to an even offset and fills up to four bytes with all zeros or all
            // ones, so a 16- or 32-bit field sits at its limit. For example, at = 5 fills bytes 4
            // to 7, or fewer at the end of the input.
            for (std::size_t i = at & ~std::size_t{1}; i < bytes.size() && i < (at & ~std::size_t{1}) + 4; ++i)
                bytes[i] = fill;
            if (chance(rng, 50) && (at | 1) < bytes.size()) bytes[at | 1] = 0x80;  // 0x8000: most negative
            break;
        }
        default: bytes[at] = static_cast<std::uint8_t>(rng()); break;
        }
    }
    // Three times in ten the input is cut to any length from 0 to its whole size.
    if (chance(rng, 30))
        bytes.resize(below(rng, bytes.size() + 1));
    else if (chance(rng, 15)) {
        // Otherwise, 15% of the time, noise is appended without going past maxSize. For example,
        // with bufferSize 100 and 120 bytes, maxSize is 164, so 0 to 44 bytes are added. An input
        // already past maxSize gets none.
        const Bytes tail = randomBytes(rng, below(rng, maxSize > bytes.size() ? maxSize - bytes.size() + 1 : 1));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
}

// The input as the parser's only view of memory: a heap block of exactly its
// size (ASan's red zone begins right after it).
class ExactBuffer {
public:
    // The block is exactly as long as the input, with no slack for a parser to read into. For an
    // empty input, new[0] gives a pointer that must not be read, and memcpy is skipped.
    explicit ExactBuffer(const Bytes& bytes) : size_(bytes.size()), data_(new std::uint8_t[bytes.size()]) {
        if (size_ != 0) std::memcpy(data_.get(), bytes.data(), size_);
    }
    const std::uint8_t* data() const { return data_.get(); }
    const char* chars() const { return reinterpret_cast<const char*>(data_.get()); }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<std::uint8_t[]> data_;
};

// Runs `check` on `rounds` inputs from `generate` and on every cut of every
// fixture; stops at the first broken invariant, naming seed, round and bytes.
void exercise(std::uint32_t seed, int rounds, const std::vector<Bytes>& fixtures,
              const std::function<Bytes(Rng&)>& generate, const std::function<std::string(const ExactBuffer&)>& check) {
    // Every prefix of every fixture, from empty to whole, is checked before any random round, so
    // each length at which a field ends is tried.
    for (const Bytes& fixture : fixtures) {
        for (std::size_t cut = 0; cut <= fixture.size(); ++cut) {
            const Bytes input(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut));
            const std::string why = check(ExactBuffer(input));
            // FAIL() returns from exercise, so only the first broken invariant is reported.
            if (!why.empty()) FAIL() << why << "\n  fixture cut at " << cut << ": " << hex(input);
        }
    }
    // A fresh generator per call keeps each test's rounds independent of the order in which the
    // fixtures were run.
    Rng rng(seed);
    for (int round = 0; round < rounds; ++round) {
        const Bytes input = generate(rng);
        const std::string why = check(ExactBuffer(input));
        if (!why.empty()) FAIL() << why << "\n  seed " << seed << " round " << round << ": " << hex(input);
    }
}

// ---- Real answers to start the mutations from --------------------------------

const std::vector<Bytes>& smartBlocks() {
    using fixtures::smartBlock;
    static const std::vector<Bytes> blocks = [] {
        // The third block has 42 entries, with the single 194 entry last, so a parser has to walk
        // the whole table to find it.
        std::vector<fixtures::SmartAttr> full(41, {9, 0x2C});
        full.push_back({194, 44});
        return std::vector<Bytes>{smartBlock({{5, 0}, {9, 0x2C}, {12, 0x7A}, {190, 36}, {194, 38, 12, 61}}),
                                  smartBlock({{190, 45}}), smartBlock(full), smartBlock({{194, 200}, {190, 40}})};
    }();
    return blocks;
}

const std::vector<Bytes>& smartAnswers() {
    // Each block is wrapped by fixtures::smartAnswer, so the answers carry whatever surrounds a
    // block in the reply to the SMART request.
    static const std::vector<Bytes> answers = [] {
        std::vector<Bytes> all;
        for (const Bytes& block : smartBlocks()) all.push_back(fixtures::smartAnswer(block));
        return all;
    }();
    return answers;
}

const std::vector<Bytes>& temperatureDescriptors() {
    using fixtures::temperatureDescriptor;
    // These hold one value, three values, a negative value and thirty values.
    static const std::vector<Bytes> descriptors{temperatureDescriptor({41}), temperatureDescriptor({38, 45, 52}),
                                                temperatureDescriptor({-20}),
                                                temperatureDescriptor(std::vector<std::int16_t>(30, 60))};
    return descriptors;
}

const std::vector<Bytes>& healthLogs() {
    static const std::vector<Bytes> logs{fixtures::nvmeHealthLogAnswer(313), fixtures::nvmeHealthLogAnswer(350)};
    return logs;
}

const std::vector<Bytes>& deviceDescriptors() {
    // Vendor and serial number as drives pad them, around the product id.
    const auto described = [](std::uint32_t busType, const std::string& product) {
        // The vendor and serial are padded with blanks, so trimming is exercised on both ends of
        // the product id.
        return fixtures::deviceDescriptor(busType, product, "ATA     ", "  S4EWNX0R123456");
    };
    // The 300-character product id goes past the 256 characters that driveViolation allows a
    // model.
    static const std::vector<Bytes> descriptors{described(17, "Samsung SSD 980 PRO 1TB"),
                                                described(11, "CT500MX500SSD1      "),
                                                described(7, std::string(300, 'W'))};
    return descriptors;
}

const std::vector<Bytes>& powerModeAnswers() {
    using fixtures::powerModeAnswer;
    static const std::vector<Bytes> answers{powerModeAnswer(0x00), powerModeAnswer(0x80), powerModeAnswer(0xFF),
                                            powerModeAnswer(0x00, 0x51)};
    return answers;
}

const std::vector<Bytes>& powerDatas() {
    // Under the mapping in DevicePowerData below, state 1 reads as on and state 4 as off.
    static const std::vector<Bytes> all = {fixtures::cmPowerData(1), fixtures::cmPowerData(4)};
    return all;
}

const std::vector<Bytes>& nvmlPciInfos() {
    static const std::vector<Bytes> all = {fixtures::nvmlPciInfo(1, 0, "0000:01:00.0", "00000000:01:00.0"),
                                           fixtures::nvmlPciInfo(0x65, 0x1F, "0000:65:1F.7")};
    return all;
}

const std::vector<Bytes>& utf8Names() {
    static const std::vector<Bytes> names = [] {
        // The three names are plain ASCII, a name with 2-, 3- and 4-byte sequences, and 95 ASCII
        // bytes followed by only two bytes of a three-byte sequence. That last one is 97 bytes,
        // one past the 96-byte name buffer.
        const std::string texts[] = {"NVIDIA GeForce RTX 4070",
                                     "Quadro \xE2\x84\xA2 \xF0\x9F\x94\xA5 \xC3\xA9t\xC3\xA9",
                                     std::string(95, 'A') + "\xE3\x81"};
        std::vector<Bytes> bytes;
        for (const std::string& text : texts) bytes.emplace_back(text.begin(), text.end());
        return bytes;
    }();
    return names;
}

// ---- The byte parsers --------------------------------------------------------

TEST(RobustParsers, SmartAttributeTable) {
    // The checker receives the raw bytes together with the parse result, so the invariants can
    // compare the reading with what the block holds.
    exercise(
        0x5A11, 20000, smartBlocks(), [](Rng& rng) { return mutatedInput(rng, smartBlocks(), kSmartBlockBytes); },
        [](const ExactBuffer& in) {
            return invariants::smartTemperature(in.data(), in.size(), parseSmartTemperature(in.data(), in.size()));
        });
}

TEST(RobustParsers, TemperatureDescriptor) {
    exercise(
        0x7E4D, 20000, temperatureDescriptors(),
        [](Rng& rng) { return mutatedInput(rng, temperatureDescriptors(), kTemperatureAnswerBytes); },
        [](const ExactBuffer& in) {
            return invariants::temperatureDescriptor(in.size(), parseTemperatureDescriptor(in.data(), in.size()));
        });
}

TEST(RobustParsers, NvmeHealthLog) {
    exercise(
        0x4E56, 20000, healthLogs(), [](Rng& rng) { return mutatedInput(rng, healthLogs(), kNvmeLogBufferBytes); },
        [](const ExactBuffer& in) {
            return invariants::nvmeHealthLog(in.size(), parseNvmeHealthLogTemperature(in.data(), in.size()));
        });
}

TEST(RobustParsers, DeviceDescriptor) {
    // Product id offsets are aimed into the answer, at its end and past it.
    auto generate = [](Rng& rng) {
        Bytes bytes = mutatedInput(rng, deviceDescriptors(), 1024);
        // In inputs of at least 20 bytes, 40% of the time the 32-bit field at offset 16 is
        // overwritten. 0xFFFFFFFF and the values near the size test offset arithmetic that could
        // wrap or land on the last byte.
        if (bytes.size() >= 20 && chance(rng, 40)) {
            const std::uint32_t offsets[] = {0,
                                             1,
                                             static_cast<std::uint32_t>(bytes.size() - 1),
                                             static_cast<std::uint32_t>(bytes.size()),
                                             1023,
                                             1024,
                                             0xFFFFFFFF,
                                             static_cast<std::uint32_t>(below(rng, bytes.size()))};
            fixtures::put32(bytes, 16, offsets[below(rng, std::size(offsets))]);
        }
        return bytes;
    };
    exercise(0xDE5C, 20000, deviceDescriptors(), generate, [](const ExactBuffer& in) {
        return invariants::deviceDescription(in.data(), in.size(), parseDeviceDescriptor(in.data(), in.size()));
    });
}

TEST(RobustParsers, PowerModeAnswer) {
    exercise(
        0xE5, 20000, powerModeAnswers(),
        [](Rng& rng) { return mutatedInput(rng, powerModeAnswers(), kAtaPassThroughBytes); },
        [](const ExactBuffer& in) {
            return invariants::powerMode(in.data(), in.size(), parsePowerMode(in.data(), in.size()));
        });
}

TEST(RobustParsers, DevicePowerData) {
    exercise(
        0xD3, 20000, powerDatas(), [](Rng& rng) { return mutatedInput(rng, powerDatas(), 256); },
        [](const ExactBuffer& in) -> std::string {
            const DevicePower power = parsePowerData(in.data(), in.size());
            // The expected value is worked out independently: under 8 bytes nothing can be said;
            // otherwise the 32-bit value at offset 4 gives 1 as on, 2 to 4 as off and anything
            // else as unknown. For example, 3 gives off and 5 gives unknown.
            if (in.size() < 8) return power == DevicePower::CannotSay ? "" : "a state read from a short answer";
            const std::uint32_t state = fixtures::read32(Bytes(in.data(), in.data() + 8), 4);
            const DevicePower expected = state == 1                 ? DevicePower::On
                                         : state >= 2 && state <= 4 ? DevicePower::Off
                                                                    : DevicePower::CannotSay;
            return power == expected ? "" : "state " + std::to_string(state) + " read wrongly";
        });
}

TEST(RobustParsers, NvmlPciInfo) {
    exercise(
        0x9C1, 20000, nvmlPciInfos(), [](Rng& rng) { return mutatedInput(rng, nvmlPciInfos(), kNvmlPciInfoBytes); },
        [](const ExactBuffer& in) -> std::string {
            const std::optional<PciLocation> at = parseNvmlPciInfo(in.data(), in.size());
            // Below 28 bytes no location may be returned. Otherwise bus and device must be the
            // 32-bit fields at offsets 20 and 24, and the function must fit one hex digit.
            if (in.size() < 28) return at ? "a place read from a short answer" : "";
            if (!at) return "no place from a whole answer";
            const Bytes head(in.data(), in.data() + 28);
            if (at->bus != fixtures::read32(head, 20) || at->device != fixtures::read32(head, 24))
                return "bus or device not taken from their fields";
            return at->function <= 15 ? "" : "a function beyond one hexadecimal digit";
        });
}

// Valid UTF-8 of random code points from every encoding length.
std::u32string randomCodePoints(Rng& rng, std::size_t count) {
    std::u32string cps;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t cp = 0;
        // Each case yields one encoding length: 1 to 0x7F, 0x80 to 0x7FF, 0x800 to 0xFFFF, or
        // 0x10000 to 0x10FFFF. Zero is excluded, so no NUL is produced.
        switch (below(rng, 4)) {
        case 0: cp = static_cast<char32_t>(1 + below(rng, 0x7F)); break;
        case 1: cp = static_cast<char32_t>(0x80 + below(rng, 0x780)); break;
        case 2: cp = static_cast<char32_t>(0x800 + below(rng, 0xF800)); break;
        default: cp = static_cast<char32_t>(0x10000 + below(rng, 0x100000)); break;
        }
        // Surrogates cannot be encoded in UTF-8, so they are replaced by U+FFFD, which is itself a
        // 3-byte sequence.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        cps.push_back(cp);
    }
    return cps;
}

// This is the standard encoding; for example, U+00E9 becomes 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
Bytes utf8Of(const std::u32string& cps) {
    Bytes bytes;
    for (const char32_t cp : cps) {
        if (cp < 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
            bytes.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
            bytes.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            bytes.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
            bytes.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
            bytes.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            bytes.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        }
    }
    return bytes;
}

TEST(RobustParsers, Utf8Text) {
    // The GPU name buffer holds 96 bytes.
    exercise(
        0x0718, 20000, utf8Names(),
        [](Rng& rng) {
            // A quarter of the inputs are well-formed text of up to 39 code points. The rest are
            // mutated names in which about one byte in ten is replaced by a byte with the high bit
            // set.
            if (chance(rng, 25)) return utf8Of(randomCodePoints(rng, below(rng, 40)));
            Bytes bytes = mutatedInput(rng, utf8Names(), 96);
            // Bytes from the multi-byte ranges break sequences in every way.
            for (std::uint8_t& b : bytes) {
                if (chance(rng, 10)) b = static_cast<std::uint8_t>(0x80 + below(rng, 0x80));
            }
            return bytes;
        },
        [](const ExactBuffer& in) {
            return invariants::wideFromUtf8(in.chars(), in.size(), wideFromUtf8(in.chars(), in.size()));
        });
}

TEST(RobustParsers, WellFormedUtf8DecodesToItsCodePoints) {
    Rng rng(0xC0DE);
    for (int round = 0; round < 5000; ++round) {
        const std::u32string cps = randomCodePoints(rng, below(rng, 30));
        const ExactBuffer in(utf8Of(cps));
        const std::wstring out = wideFromUtf8(in.chars(), in.size());
        std::u32string decoded;
        for (std::size_t i = 0; i < out.size(); ++i) {
            auto unit = static_cast<char32_t>(out[i]);
            // Where wchar_t has 16 bits, a high surrogate joins with the unit after it. For
            // example, D83D DD25 gives 0x10000 + (0x3D << 10) + 0x125 = 0x1F525. Where wchar_t has
            // 32 bits, each unit is already a code point.
            if (sizeof(wchar_t) == 2 && unit >= 0xD800 && unit < 0xDC00 && i + 1 < out.size())
                unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(out[++i]) - 0xDC00);
            decoded.push_back(unit);
        }
        // The round trip must give back every code point, in order and with none added.
        ASSERT_TRUE(decoded == cps) << "seed 0xC0DE round " << round;
    }
}

// ---- Text from WMI and the registry ------------------------------------------

// Text as WMI and the registry hand it over: digits, blanks and signs for
// numbers, the characters WQL escapes, the zone marker, NULs, non-ASCII and
// lone surrogates; now and then far longer than any real value.
std::wstring randomText(Rng& rng) {
    static const wchar_t* const pieces[] = {
        L"0",      L"1",          L"7",           L"9", L" ",      L"\t",     L"\n",     L"\v",    L"+",
        L"-",      L"\\",         L"\"",          L"'", L"{",      L"}",      L"%",      L"s",     L"ThermalZone\\",
        L"ACPI\\", L"2147483648", L"99999999999", L"x", L"\u00e9", L"\u3042", L"\uFFFD", L"\u2103"};
    std::wstring text;
    // Two inputs in a hundred are 300 to 1799 characters long, the rest under 24. Because a piece
    // can append several characters at once, the final length may go past the target.
    const std::size_t length = chance(rng, 2) ? 300 + below(rng, 1500) : below(rng, 24);
    while (text.size() < length) {
        switch (below(rng, 10)) {
        // Each 10% branch adds a NUL, a lone surrogate (D800 to DFFF) or any unit from 1 to
        // 0xFFFE; the other 70% add a listed piece.
        case 0: text.push_back(L'\0'); break;
        case 1: text.push_back(static_cast<wchar_t>(0xD800 + below(rng, 0x800))); break;
        case 2: text.push_back(static_cast<wchar_t>(1 + below(rng, 0xFFFE))); break;
        default: text += pieces[below(rng, std::size(pieces))]; break;
        }
    }
    return text;
}

template <typename Check>
void exerciseText(std::uint32_t seed, int rounds, Check check) {
    Rng rng(seed);
    // Each round draws one text, and FAIL() returns at the first broken invariant, naming the seed
    // and round that reproduce it.
    for (int round = 0; round < rounds; ++round) {
        const std::wstring input = randomText(rng);
        const std::string why = check(input);
        if (!why.empty()) FAIL() << why << "\n  seed " << seed << " round " << round;
    }
}

TEST(RobustText, DeviceIdReadsAsTheRuntimeReadsIt) {
    exerciseText(0x1D, 20000, [](const std::wstring& in) { return invariants::leadingInt32(in, leadingInt32(in)); });
}

TEST(RobustText, ObjectIdCannotLeaveItsQuotedString) {
    exerciseText(0x0B1D, 20000, [](const std::wstring& in) {
        // The escaped string is checked on its own, and then again as it sits between the fixed
        // prefix and suffix of the association query.
        std::string why = invariants::escapedWql(in, escapeWqlString(in));
        if (!why.empty()) return why;
        const std::wstring prefix = L"ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"";
        const std::wstring suffix = L"\"} WHERE AssocClass = MSFT_PhysicalDiskToStorageReliabilityCounter";
        const std::wstring query = reliabilityCounterQuery(in);
        // If the query grew or changed at either end, the object id could have closed its quoted
        // string.
        if (query.size() < prefix.size() + suffix.size() || query.compare(0, prefix.size(), prefix) != 0 ||
            query.compare(query.size() - suffix.size(), suffix.size(), suffix) != 0)
            return std::string("query lost its frame");
        return invariants::escapedWql(in, query.substr(prefix.size(), query.size() - prefix.size() - suffix.size()));
    });
}

TEST(RobustText, ZoneLabelIsATailOfTheInstanceName) {
    exerciseText(0x20E, 20000, [](const std::wstring& in) { return invariants::zoneLabel(in, zoneLabel(in)); });
}

TEST(RobustText, BlankingTouchesOnlyControls) {
    exerciseText(0xB1A, 20000, [](const std::wstring& in) { return invariants::blankedText(in, blankControls(in)); });
}

TEST(RobustText, AcpiCelsiusOfAnyCountIsFinite) {
    Rng rng(0xAC91);
    // The first seven rounds take these edges, including both int32 limits; after that come random
    // values.
    const std::int32_t edges[] = {0, 1, -1, 2731, 2732, INT32_MAX, INT32_MIN};
    for (int round = 0; round < 20000; ++round) {
        const auto tenths = round < 7 ? edges[round] : static_cast<std::int32_t>(rng());
        const double c = acpiCelsius(tenths);
        ASSERT_TRUE(std::isfinite(c)) << tenths;
        // Turning Celsius back into tenths of kelvin must give the input. The tolerance grows with
        // the size of the input: at INT32_MAX it is about 1e-3 × 2148 ≈ 2.1.
        ASSERT_NEAR((c + 273.15) * 10, tenths, 1e-3 * (1 + std::fabs(tenths) / 1e6)) << tenths;
    }
}

// Device text reaches the screen through "%s": it comes out as it is, cut to
// 1023 characters, whatever its characters and length.
TEST(RobustText, FormattedDeviceTextIsCutNeverOverrun) {
    Rng rng(0xF417);
    for (int round = 0; round < 3000; ++round) {
        const std::wstring model = randomText(rng);
        const std::wstring bus = randomText(rng);
        // Converting through c_str cuts at the first NUL, the same as %s does.
        const std::wstring shownModel = model.c_str();  // %s stops at the first NUL
        const std::wstring shownBus = bus.c_str();
        // The formatted result is capped at 1023 characters.
        const std::wstring expected = (L"[" + shownModel + L"|" + shownBus + L"]").substr(0, 1023);
        ASSERT_EQ(fmt(L"[%s|%s]", model.c_str(), bus.c_str()), expected) << "seed 0xF417 round " << round;
    }
}

TEST(RobustText, OnlyPlainStringConversionsAreWidened) {
    // The many '%' and 's' characters make conversions and %% escapes frequent. The size - 1 below
    // leaves out the terminating zero.
    static const wchar_t alphabet[] = L"%%%%sslhIwL0123456789$*.-+ #'dxSc";
    Rng rng(0x3F0A);
    for (int round = 0; round < 20000; ++round) {
        std::wstring format;
        for (std::size_t n = below(rng, 16); n > 0; --n)
            format.push_back(alphabet[below(rng, std::size(alphabet) - 1)]);
        const std::string why = invariants::widenedFormat(format, widenStringConversions(format));
        if (!why.empty()) FAIL() << why << "\n  seed 0x3F0A round " << round;
    }
}

// Report text whose only controls are the CR LF pairs that end its lines:
// nothing a device said has broken or started a line.
std::string strayControl(const std::wstring& text) {
    // Each CR LF pair is stepped over as a whole. A lone CR, a lone LF or any other line-breaking
    // or bidi control is reported; for example, "a\rb" gives "control 13 at 1".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            ++i;
            continue;
        }
        if (isLineBreakingOrBidiControl(text[i]))
            return "control " + std::to_string(static_cast<std::uint32_t>(text[i])) + " at " + std::to_string(i);
    }
    return {};
}

// ---- Registry values and processor records -----------------------------------

const std::wstring kCpuKey = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
const std::wstring kBiosKey = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
const std::wstring kVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// A value of any type and size: text with or without its terminating zero,
// odd byte counts, or noise; sometimes more than the 512-unit buffer holds.
sim::RegistryValue randomRegistryValue(Rng& rng) {
    // Type 1 is drawn three times in eight; the other types once each.
    static const std::uint32_t types[] = {1, 1, 1, 2, 3, 4, 7, 11};
    sim::RegistryValue value;
    value.type = types[below(rng, std::size(types))];
    if (chance(rng, 50)) {
        std::wstring text = randomText(rng);
        // Half the texts carry their terminating zero and half do not, so both stored forms are
        // read.
        if (chance(rng, 50)) text.push_back(L'\0');
        value.data.resize(text.size() * sizeof(wchar_t));
        if (!text.empty()) std::memcpy(value.data.data(), text.data(), value.data.size());
        // One value in five is cut to any byte count, odd counts included, so a value can end
        // halfway through a character.
        if (!value.data.empty() && chance(rng, 20)) value.data.resize(below(rng, value.data.size() + 1));
    } else {
        // The noise can go up to 63 bytes past the 512-unit buffer.
        value.data = randomBytes(rng, below(rng, 512 * sizeof(wchar_t) + 64));
    }
    return value;
}

class RobustRegistryTest : public SensorsTest {};

TEST_F(RobustRegistryTest, StringValuesAreReadOnlyWithinTheirBytes) {
    Rng rng(0x9E6);
    for (int round = 0; round < 4000; ++round) {
        const sim::RegistryValue value = randomRegistryValue(rng);
        // Each round overwrites the same value, so the read always sees this round's type and
        // bytes.
        sim::setRegistryValue(plat::RegRoot::LocalMachine, kCpuKey, L"ProcessorNameString", value.type, value.data);
        const std::wstring text = regReadStr(plat::RegRoot::LocalMachine, kCpuKey, L"ProcessorNameString");
        const std::string why = invariants::registryString(value.type, value.data, text);
        ASSERT_TRUE(why.empty()) << why << "\n  seed 0x9E6 round " << round << ": " << hex(value.data);
    }
}

// Count of processor core records in the report's "物理 N コア".
int reportedCores(const std::wstring& report) {
    const std::wstring marker = L"物理 ";
    const std::size_t at = report.find(marker);
    // -1 means the marker is missing. Otherwise wcstol reads the number after it, and gives 0 if
    // no digits follow.
    if (at == std::wstring::npos) return -1;
    return static_cast<int>(std::wcstol(report.c_str() + at + marker.size(), nullptr, 10));
}

TEST_F(RobustRegistryTest, SpecReportSurvivesAnyRegistryAndProcessorRecords) {
    const wchar_t* const names[][2] = {
        {kVersionKey.c_str(), L"ProductName"},        {kVersionKey.c_str(), L"DisplayVersion"},
        {kVersionKey.c_str(), L"CurrentBuild"},       {kCpuKey.c_str(), L"ProcessorNameString"},
        {kBiosKey.c_str(), L"SystemManufacturer"},    {kBiosKey.c_str(), L"SystemProductName"},
        {kBiosKey.c_str(), L"BaseBoardManufacturer"}, {kBiosKey.c_str(), L"BaseBoardProduct"},
        {kBiosKey.c_str(), L"BIOSVersion"},           {kBiosKey.c_str(), L"BIOSReleaseDate"},
    };
    Rng rng(0x5BEC);
    for (int round = 0; round < 400; ++round) {
        for (const auto& name : names) {
            // Each value is set to random data 80% of the time and deleted otherwise, so a missing
            // value is reported as well.
            if (chance(rng, 80)) {
                const sim::RegistryValue value = randomRegistryValue(rng);
                sim::setRegistryValue(plat::RegRoot::LocalMachine, name[0], name[1], value.type, value.data);
            } else {
                sim::deleteRegistryValue(plat::RegRoot::LocalMachine, name[0], name[1]);
            }
        }
        // Whole records of random sizes, then either a tail that holds no
        // whole record (noise shorter than a header, or a record cut short:
        // exactly that many cores) or noise of any kind (at most one core per
        // 8 bytes).
        Bytes records;
        int whole = 0;
        for (std::size_t n = below(rng, 40); n > 0; --n, ++whole) {
            // Each record is 8 to 87 bytes with its own size written at offset 4, so walking by
            // the stored sizes lands exactly on each record.
            Bytes record = randomBytes(rng, 8 + below(rng, 80));
            fixtures::put32(record, 4, static_cast<std::uint32_t>(record.size()));
            records.insert(records.end(), record.begin(), record.end());
        }
        const bool clean = chance(rng, 50);
        Bytes tail;
        if (!clean) {
            tail = mutatedInput(rng, {records}, records.size());
        } else if (chance(rng, 50)) {
            tail = randomBytes(rng, below(rng, 8));
        } else {
            tail = randomBytes(rng, 8 + below(rng, 40));
            fixtures::put32(tail, 4, static_cast<std::uint32_t>(tail.size() + 1 + below(rng, 1000)));
        }
        if (clean) records.insert(records.end(), tail.begin(), tail.end());
        // The clean case passes the whole records plus a short tail. The other case passes only
        // the mutated bytes, without the records.
        const Bytes& given = clean ? records : tail;
        // One time in ten there are no records at all, and the report must then count zero cores.
        const bool recordsGiven = chance(rng, 90);
        sim::setProcessorCoreRecords(recordsGiven ? std::optional<Bytes>(given) : std::nullopt);
        // A single adapter whose name is random text, which has to reach the report without stray
        // controls.
        sim::setAdapters(std::vector<plat::AdapterDesc>{{randomText(rng), 0x10DE, rng()}});

        const std::wstring report = buildSpecReport();
        ASSERT_EQ(strayControl(report), "") << "round " << round;
        const int cores = reportedCores(report);
        ASSERT_GE(cores, 0) << "round " << round;
        // A record is at least 8 bytes, so 40 bytes can give at most 5 cores.
        ASSERT_LE(static_cast<std::size_t>(cores), given.size() / 8) << "round " << round << ": " << hex(given);
        if (clean) {
            // The clean tail never holds a whole record, so only the records put32 sized are
            // counted.
            ASSERT_EQ(cores, recordsGiven ? whole : 0) << "round " << round << ": " << hex(given);
        }
    }
}

// ---- Whole machines answering at random ---------------------------------------

const std::wstring kWmiNs = L"ROOT\\WMI";
const std::wstring kStorageNs = L"ROOT\\Microsoft\\Windows\\Storage";
const std::wstring kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";
const std::wstring kZonesQuery = L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";

// Any VARIANT type WMI may hand over, with edge values.
sim::WmiValue randomWmiValue(Rng& rng) {
    // These are integer edges plus values in tenths of kelvin on both sides of round numbers.
    static const std::int32_t ints[] = {0, 1, -1, 2732, 3132, 3731, 3732, 1231, INT32_MAX, INT32_MIN};
    static const double doubles[] = {0.0,    -0.0,         45.5,         119.4999, 119.5,    1e300,
                                     -1e300, 2147483647.5, std::nan(""), INFINITY, -INFINITY};
    // This covers every VARIANT kind the simulated WMI knows: empty, int32, text, double, bool,
    // int16, byte, and a small int from 0 to 129.
    switch (below(rng, 8)) {
    case 0: return std::monostate{};
    case 1: return chance(rng, 50) ? ints[below(rng, std::size(ints))] : static_cast<std::int32_t>(rng());
    case 2: return randomText(rng);
    case 3: return chance(rng, 70) ? doubles[below(rng, std::size(doubles))] : static_cast<double>(rng()) / 7.0;
    case 4: return chance(rng, 50);
    case 5: return static_cast<std::int16_t>(rng());
    case 6: return static_cast<std::uint8_t>(rng());
    default: return static_cast<std::int32_t>(below(rng, 130));
    }
}

sim::WmiObjectData randomWmiObject(Rng& rng, std::initializer_list<const wchar_t*> names) {
    sim::WmiObjectData object;
    for (const wchar_t* name : names) {
        // Each named property is left out one time in ten, so a missing property is seen as well
        // as a wrongly typed one.
        if (!chance(rng, 10)) object[name] = randomWmiValue(rng);
    }
    return object;
}

// Success with objects mostly; now and then a failed query, no enumerator or
// a time-out part-way.
sim::WmiQueryAnswer randomWmiAnswer(Rng& rng, std::vector<sim::WmiObjectData> objects) {
    sim::WmiQueryAnswer answer;
    // 5% of the answers fail with an error code, 5% have no enumerator, and 10% time out after 0
    // to n objects.
    if (chance(rng, 5)) answer.hr = static_cast<long>(static_cast<std::int32_t>(0x80041001));
    answer.nullEnumerator = chance(rng, 5);
    if (chance(rng, 10)) answer.timeOutAt = static_cast<int>(below(rng, objects.size() + 1));
    answer.objects = std::move(objects);
    return answer;
}

// The storage reliability counters: disks with any DeviceId and ObjectId, and
// counters with any Temperature behind some of their ObjectIds.
void installRandomStorageCounters(Rng& rng) {
    std::vector<sim::WmiObjectData> disks;
    for (std::size_t n = below(rng, 6); n > 0; --n) {
        sim::WmiObjectData disk = randomWmiObject(rng, {L"DeviceId", L"ObjectId"});
        // Half the disks get a DeviceId of 0 to 16, which lands just inside or just outside 0 to
        // 15.
        if (chance(rng, 50)) disk[L"DeviceId"] = std::to_wstring(below(rng, 17));
        if (chance(rng, 50)) disk[L"ObjectId"] = L"{1}\\\\PC\\PD.ObjectId=\"{d" + std::to_wstring(n) + L"}\"";
        // Counters are only answered under an ObjectId that is text, 85% of the time. The query is
        // built by reliabilityCounterQuery, so it matches what the code sends.
        if (const auto* id = std::get_if<std::wstring>(&disk[L"ObjectId"]); id != nullptr && chance(rng, 85)) {
            std::vector<sim::WmiObjectData> counters;
            for (std::size_t c = below(rng, 3); c > 0; --c) counters.push_back(randomWmiObject(rng, {L"Temperature"}));
            sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(id->c_str()), randomWmiAnswer(rng, counters));
        }
        disks.push_back(std::move(disk));
    }
    // The disk list is installed last, after the counters for each of its ObjectIds.
    sim::setWmiQuery(kStorageNs, kDisksQuery, randomWmiAnswer(rng, disks));
}

void installRandomZones(Rng& rng) {
    std::vector<sim::WmiObjectData> zones;
    for (std::size_t n = below(rng, 5); n > 0; --n) {
        sim::WmiObjectData zone = randomWmiObject(rng, {L"InstanceName", L"CurrentTemperature"});
        // 40% of the zones get a value from 2732 to 3731 tenths, so readings that pass also turn
        // up.
        if (chance(rng, 40)) zone[L"CurrentTemperature"] = static_cast<std::int32_t>(2732 + below(rng, 1000));
        zones.push_back(std::move(zone));
    }
    sim::setWmiQuery(kWmiNs, kZonesQuery, randomWmiAnswer(rng, zones));
}

// One drive query's answer: a failure, noise of any length up to a bit over
// the caller's buffer, or a mutated real answer.
sim::IoctlAnswer randomIoctlAnswer(Rng& rng, const std::vector<Bytes>& fixtures, std::uint32_t outSize) {
    // One answer in ten is a failed request; the rest are noise or mutations sized against
    // outSize.
    if (chance(rng, 10)) return {false, {}};
    return {true, mutatedInput(rng, fixtures, outSize)};
}

// A drive whose every answer is drawn anew on each request, from `rng`, which
// outlives the machine.
void installRandomDrive(Rng& rng, std::int32_t index) {
    sim::Device device;
    device.opensReadWrite = chance(rng, 85);
    device.opensReadOnly = chance(rng, 85);
    // The lambdas keep only a pointer, so each request draws afresh from rng, which must outlive
    // the machine.
    Rng* draw = &rng;
    device.ioctls[win::kIoctlStorageQueryProperty] = [draw](const Bytes& in, std::uint32_t outSize) {
        // A query shorter than 4 bytes counts as an unknown property, which is answered from no
        // fixtures, so only noise or failure comes back.
        const std::uint32_t property = in.size() >= 4 ? fixtures::read32(in, 0) : 0xFFFFFFFFu;
        if (property == 0) return randomIoctlAnswer(*draw, deviceDescriptors(), outSize);
        if (property == kStorageDeviceTemperatureProperty)
            return randomIoctlAnswer(*draw, temperatureDescriptors(), outSize);
        if (property == kStorageDeviceProtocolSpecificProperty) return randomIoctlAnswer(*draw, healthLogs(), outSize);
        return randomIoctlAnswer(*draw, {}, outSize);
    };
    device.ioctls[win::kSmartRcvDriveData] = [draw](const Bytes&, std::uint32_t outSize) {
        return randomIoctlAnswer(*draw, smartAnswers(), outSize);
    };
    device.ioctls[win::kIoctlDiskGetLengthInfo] = [draw](const Bytes&, std::uint32_t outSize) {
        // The length answer starts from one fixed 8-byte value before it is mutated.
        return randomIoctlAnswer(*draw, {{0x00, 0x60, 0x8F, 0xE2, 0xE8, 0x00, 0x00, 0x00}}, outSize);
    };
    device.ioctls[kIoctlAtaPassThrough] = [draw](const Bytes&, std::uint32_t outSize) {
        return randomIoctlAnswer(*draw, powerModeAnswers(), outSize);
    };
    // One drive in twenty answers no request at all.
    if (chance(rng, 5)) device.ioctls.clear();
    sim::addDevice(physicalDrivePath(index), std::move(device));
}

// What every drive record must satisfy after discovery and any drive pass.
std::string driveViolation(const DriveInfo& drive) {
    // Indices must stay from 0 to 15. A model must be at most 256 characters with no trailing
    // blank, and the bus label must be non-empty.
    if (drive.index < 0 || drive.index > 15) return "drive index " + std::to_string(drive.index);
    if (drive.model.size() > 256 || (!drive.model.empty() && drive.model.back() == L' '))
        return "model of drive " + std::to_string(drive.index);
    if (!strayControl(drive.model).empty()) return "control in the model of drive " + std::to_string(drive.index);
    if (drive.bus.empty()) return "no bus label";
    if (!std::isfinite(drive.sizeGB)) return "size not finite";
    const double t = drive.temp;
    // No reading is always allowed. A drive labelled NVMe whose value is not a whole-degree
    // reading must instead pass the health-log invariant.
    if (t == kNoReading) return {};
    // NVMe drives take the health log's kelvin as it is; others a SMART or
    // property value (whole degrees) or a storage counter (1 to 119).
    const std::string whole = invariants::temperatureDescriptor(kTemperatureAnswerBytes, t);
    if (drive.bus == L"NVMe" && !whole.empty()) return invariants::nvmeHealthLog(kNvmeLogBufferBytes, t);
    return whole;
}

using RobustMachineTest = ConnectedWmiTest;

TEST_F(RobustMachineTest, DrivesAnsweringAtRandomKeepEveryRecordSound) {
    constexpr std::uint32_t kSeed = 0xD15C;
    Rng rng(kSeed);
    // The random machines must really produce drives, models and readings,
    // or the invariants below would hold vacuously.
    int drives = 0, models = 0, readings = 0;
    for (int round = 0; round < 250; ++round) {
        // Only the sensor state is reset; the WMI connections stay, so their live objects can be
        // compared with liveBefore.
        resetSensorState();                         // a new machine on the same WMI connections
        sim::advanceTickCount(kLongestRestMs + 1);  // whatever rest a time-out began is over
        // Each of the 16 slots holds a random drive 30% of the time; otherwise it holds a device
        // that opens neither read-write nor read-only.
        for (std::int32_t i = 0; i < 16; ++i) {
            if (chance(rng, 30))
                installRandomDrive(rng, i);
            else
                sim::addDevice(physicalDrivePath(i), sim::Device{false, false, {}});
        }
        installRandomStorageCounters(rng);
        installRandomZones(rng);

        discoverDrives();
        // Three passes each check the records and the reports and then refresh, so records kept
        // from a previous pass are checked again.
        for (int pass = 0; pass < 3; ++pass) {
            std::int32_t last = -1;
            for (const DriveInfo& drive : g_drives) {
                const std::string why = driveViolation(drive);
                ASSERT_TRUE(why.empty()) << why << " (seed " << kSeed << " round " << round << " pass " << pass << ")";
                // Strictly rising indices mean the records are sorted with no duplicates.
                ASSERT_GT(drive.index, last) << "round " << round;
                last = drive.index;
                ++drives;
                models += !drive.model.empty();
                readings += validTemp(drive.temp);
            }
            // After each pass no device handle may stay open and no WMI object may be left alive.
            ASSERT_EQ(sim::openDeviceHandles(), 0) << "round " << round;
            ASSERT_EQ(sim::liveWmiObjects(), liveBefore) << "round " << round;
            for (const NamedTemp& zone : g_acpi) ASSERT_TRUE(validTemp(zone.temp)) << "round " << round;

            // Widget lines are capped at 1023 characters, the same limit as the formatter.
            for (const Line& line : widgetLines()) ASSERT_LE(line.text.size(), 1023u);
            const std::wstring temperatures = buildTempReport();
            const std::wstring hardware = buildSpecReport();
            ASSERT_FALSE(temperatures.empty());
            ASSERT_FALSE(hardware.empty());
            ASSERT_EQ(strayControl(temperatures), "") << "round " << round;
            ASSERT_EQ(strayControl(hardware), "") << "round " << round;

            // Half the time the counters change between passes, and the clock moves by up to 40
            // seconds, so both rested and due refreshes happen.
            if (chance(rng, 50)) installRandomStorageCounters(rng);
            sim::advanceTickCount(below(rng, 40000));
            refreshSensors(true);
        }
    }
    EXPECT_GT(drives, 0);
    EXPECT_GT(models, 0);
    EXPECT_GT(readings, 0);
}

TEST_F(RobustMachineTest, ZonesFromAnyWmiObjectsAreReadingsOnly) {
    constexpr std::uint32_t kSeed = 0xAC1D;
    Rng rng(kSeed);
    for (int round = 0; round < 1500; ++round) {
        sim::advanceTickCount(kLongestRestMs + 1);  // whatever rest a time-out began is over
        installRandomZones(rng);
        // Zones are read directly, with a fresh random answer each round.
        const std::vector<NamedTemp> zones = acpiZones();
        const sim::WmiQueryAnswer& asked = sim::wmiNamespace(kWmiNs)->queries.at(kZonesQuery);
        // At most one zone per returned object, so no object yields two.
        ASSERT_LE(zones.size(), asked.objects.size()) << "round " << round;
        for (const NamedTemp& zone : zones) {
            ASSERT_TRUE(validTemp(zone.temp)) << "seed " << kSeed << " round " << round;
            ASSERT_EQ(zone.name.rfind(L"ACPI ", 0), 0u) << "round " << round;
            ASSERT_EQ(strayControl(zone.name), "") << "round " << round;
        }
        ASSERT_EQ(sim::liveWmiObjects(), liveBefore) << "round " << round;
    }
}

TEST_F(RobustMachineTest, CountersFromAnyWmiObjectsAreWholeDegreesUnderTheirDiskNumber) {
    constexpr std::uint32_t kSeed = 0x5C0A;
    Rng rng(kSeed);
    for (int round = 0; round < 1500; ++round) {
        sim::advanceTickCount(kLongestRestMs + 1);  // whatever rest a time-out began is over
        // Clearing the old queries keeps counters installed in earlier rounds from answering this
        // round's disks.
        sim::wmiNamespace(kStorageNs)->queries.clear();
        installRandomStorageCounters(rng);
        const std::map<int, double> temps = storageWmiTemps();

        const sim::WmiQueryAnswer& disks = sim::wmiNamespace(kStorageNs)->queries.at(kDisksQuery);
        // Each temperature must be whole, within the counter limits, and filed under a number that
        // driveNumberOf gets from some disk's text DeviceId.
        for (const auto& [number, t] : temps) {
            ASSERT_TRUE(invariants::whole(t) && t >= kLowestCounterTemp && t <= kHighestCounterTemp)
                << t << " (seed " << kSeed << " round " << round << ")";
            bool named = false;
            for (const sim::WmiObjectData& disk : disks.objects) {
                const auto found = disk.find(L"DeviceId");
                const auto* id = found == disk.end() ? nullptr : std::get_if<std::wstring>(&found->second);
                named |= id != nullptr && driveNumberOf(id->c_str()) == number;
            }
            ASSERT_TRUE(named) << "disk " << number << " named by no DeviceId, round " << round;
        }
        ASSERT_EQ(sim::liveWmiObjects(), liveBefore) << "round " << round;
    }
}

// ---- The GPU library answering at random --------------------------------------

struct RandomNvml {
    // The fake library functions are plain function pointers with no captures, so they reach the
    // generator and report bytes written through this global.
    Rng* rng = nullptr;
    std::size_t nameBytes = 0;
};
RandomNvml g_randomNvml;

NvmlReturn nvmlOk() { return 0; }
NvmlReturn nvmlCount(unsigned int* count) {
    *count = 1;
    return 0;
}
NvmlReturn nvmlHandle(unsigned int, NvmlDevice* device) {
    // A static gives one stable address to hand out as the device.
    static int gpu;
    *device = &gpu;
    return 0;
}
NvmlReturn nvmlTemperature(NvmlDevice, int, unsigned int* temp) {
    *temp = static_cast<unsigned int>((*g_randomNvml.rng)());
    if (chance(*g_randomNvml.rng, 50)) *temp %= 160;
    return chance(*g_randomNvml.rng, 10) ? 1 : 0;
}
// Writes random bytes over as much of the buffer as it was told, without a
// terminator when it fills it.
NvmlReturn nvmlName(NvmlDevice, char* name, unsigned int length) {
    const Bytes bytes = chance(*g_randomNvml.rng, 30)
                            ? utf8Of(randomCodePoints(*g_randomNvml.rng, below(*g_randomNvml.rng, 40)))
                            : mutatedInput(*g_randomNvml.rng, utf8Names(), length);
    // At most length bytes are written, and nothing is terminated when the buffer is full.
    // nameBytes records how many were written.
    const std::size_t count = std::min<std::size_t>(bytes.size(), length);
    if (count != 0) std::memcpy(name, bytes.data(), count);
    g_randomNvml.nameBytes = count;
    return 0;
}

template <typename Fn>
void* entry(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

TEST_F(RobustMachineTest, GpuNameAndTemperatureFromAnyLibraryAnswer) {
    constexpr std::uint32_t kSeed = 0x6A0;
    Rng rng(kSeed);
    g_randomNvml.rng = &rng;
    sim::Library library;
    library.exports = {{"nvmlInit_v2", entry(nvmlOk)},
                       {"nvmlShutdown", entry(nvmlOk)},
                       {"nvmlDeviceGetCount_v2", entry(nvmlCount)},
                       {"nvmlDeviceGetHandleByIndex_v2", entry(nvmlHandle)},
                       {"nvmlDeviceGetTemperature", entry(nvmlTemperature)},
                       {"nvmlDeviceGetName", entry(nvmlName)}};
    sim::addLibrary(L"C:\\Windows\\system32\\nvml.dll", library);
    for (int round = 0; round < 2000; ++round) {
        // A new process each round: the last one's library goes with it.
        sim::unloadAtExit(g_nvml);
        resetNvmlState();
        resetSensorState();
        loadNvml();
        ASSERT_NE(g_gpu, nullptr);
        // Decoding may not give more units than bytes were written, nor keep a NUL or a stray
        // control.
        ASSERT_LE(g_gpuName.size(), g_randomNvml.nameBytes) << "round " << round;
        ASSERT_EQ(g_gpuName.find(L'\0'), std::wstring::npos) << "round " << round;
        ASSERT_EQ(strayControl(g_gpuName), "") << "round " << round;
        refreshSensors(false);
        // The temperature is either no reading or a whole value within the unsigned 32-bit range.
        ASSERT_TRUE(g_gpuTemp == kNoReading ||
                    (invariants::whole(g_gpuTemp) && g_gpuTemp >= 0 && g_gpuTemp <= 4294967295.0))
            << g_gpuTemp << " (seed " << kSeed << " round " << round << ")";
        ASSERT_FALSE(buildTempReport().empty());
        for (const Line& line : widgetLines()) ASSERT_LE(line.text.size(), 1023u);
    }
    // Clearing the global leaves no pointer to the rng once it goes out of scope.
    g_randomNvml = {};
}

}  // namespace
