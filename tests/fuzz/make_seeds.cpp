// Writes the seed corpus of every fuzz target, one folder per target, from
// the answers real machines give (the unit tests' fixtures): a SATA SSD's
// SMART table, an NVMe drive's health log, device descriptors, thermal zones,
// storage counters, registry and library texts.
//
//   ondravel_fuzz_seeds tests/fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "sensors_source_fixtures.h"

namespace {

using fixtures::SmartAttr;
using fuzzin::Bytes;
using fuzzin::ByteWriter;

// The corpus folder from the command line. Each seed goes into a subfolder of it named after its
// target, so main must set this before the first seed call.
std::filesystem::path g_root;
// Cleared by any failed write and never set back. main turns it into exit status 1, so a partly
// written corpus is reported rather than taken as complete.
bool g_ok = true;

// Creates root/target on first use and truncates any earlier file of the same name, so running
// again regenerates the corpus in place. create_directories without an error_code throws on
// failure, so only stream failures reach g_ok.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path dir = g_root / target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream tests false if the open or the write failed. Using &= keeps an earlier failure.
    g_ok &= static_cast<bool>(out);
}

// Each wchar_t is narrowed to one 16-bit unit in ByteWriter::integer's byte order. No terminator
// is added, so the target gets exactly the text's units.
Bytes utf16(const std::wstring& text) {
    ByteWriter out;
    for (const wchar_t c : text) out.integer(static_cast<std::uint16_t>(c));
    return out.data();
}

// Registry data as the simulated registry stores text: native wchar_t units
// with the terminating zero.
Bytes nativeWide(const std::wstring& text) {
    // size()+1 units make room for the NUL that c_str guarantees, so the memcpy copies the
    // characters and the terminator. For example, "ALASKA - 1072009" has 16 characters, giving 17
    // units: 34 bytes with a 2-byte wchar_t, 68 with a 4-byte one.
    Bytes bytes((text.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
}

// Four cores with two threads each: RelationProcessorCore records of 48
// bytes (relationship, size, SMT flag, one group with its affinity mask).
Bytes coreRecords() {
    ByteWriter out;
    // Each record is 4+4+1+21+2+8+2+6 = 48 bytes, which matches the size field written as its
    // second value.
    for (std::uint32_t core = 0; core < 4; ++core) {
        out.integer<std::uint32_t>(0);
        out.integer<std::uint32_t>(48);
        out.byte(1);  // LTP_PC_SMT
        // Zero bytes up to offset 30, where the group count goes; the affinity mask follows at
        // offset 32.
        for (int i = 0; i < 21; ++i) out.byte(0);
        out.integer<std::uint16_t>(1);
        // Core n gets logical processors 2n and 2n+1: core 0 gets mask 0x3, core 1 gets 0xC, and
        // core 3 gets 0xC0.
        out.integer<std::uint64_t>(std::uint64_t{3} << (2 * core));
        out.integer<std::uint16_t>(0);
        for (int i = 0; i < 6; ++i) out.byte(0);
    }
    return out.data();
}

// The same table feeds both the plain SMART seed and the SMART answer inside the
// drive-temperatures seed.
const std::vector<SmartAttr> kSataSsd = {
    {1, 0}, {5, 0}, {9, 0x2C, 0x11}, {12, 0x7A}, {177, 3}, {190, 36, 22, 58}, {194, 38, 22, 61}, {199, 0}};

// One failure byte, then the length as a uint64_t, so each of these seeds is 9 bytes.
Bytes diskLength(std::uint8_t failure, std::uint64_t bytes) {
    ByteWriter out;
    out.byte(failure);
    out.integer(bytes);
    return out.data();
}

// fuzz_drive_temperatures: failures, the SMART and property answers after
// their lengths, the health log answer.
Bytes driveAnswers(std::uint8_t failures, const Bytes& smart, const Bytes& property, const Bytes& log) {
    // Both 16-bit lengths come before both bodies, so each of the two answers must stay under
    // 65536 bytes. The log takes all remaining bytes and needs no length of its own.
    ByteWriter out;
    out.byte(failures);
    out.integer(static_cast<std::uint16_t>(smart.size()));
    out.integer(static_cast<std::uint16_t>(property.size()));
    out.bytes(smart);
    out.bytes(property);
    out.bytes(log);
    return out.data();
}

// One answer header with the object count, then each object's name property followed by its
// temperature property.
Bytes zones(const std::vector<std::pair<fuzzin::Property, fuzzin::Property>>& objects) {
    ByteWriter out;
    fuzzin::writeAnswerHeader(out, objects.size());
    for (const auto& [name, tenthsKelvin] : objects) {
        fuzzin::writeProperty(out, name);
        fuzzin::writeProperty(out, tenthsKelvin);
    }
    return out.data();
}

// One storage disk as the seed builder sees it: its two identity properties and the counter values
// delivered for it.
struct Disk {
    fuzzin::Property deviceId;
    fuzzin::Property objectId;
    std::vector<fuzzin::Property> temperatures;  // its counters
};

// Every disk's DeviceId and ObjectId come first, in disk order. Then there is one counter answer
// per disk in that same order, each with its own header and count.
Bytes storageCounters(const std::vector<Disk>& disks) {
    ByteWriter out;
    fuzzin::writeAnswerHeader(out, disks.size());
    for (const Disk& disk : disks) {
        fuzzin::writeProperty(out, disk.deviceId);
        fuzzin::writeProperty(out, disk.objectId);
    }
    for (const Disk& disk : disks) {
        fuzzin::writeAnswerHeader(out, disk.temperatures.size());
        for (const fuzzin::Property& t : disk.temperatures) fuzzin::writeProperty(out, t);
    }
    return out.data();
}

// Builds an ObjectId text that ends with the given disk identifier in braces and quotes. The
// fuzz_wmi_text seed and the first disk of the storage counter seed share the same identifier.
std::wstring objectId(const std::wstring& disk) {
    return L"{1}\\\\DESKTOP-7Q2\\root/Microsoft/Windows/Storage/Providers_v2\\SPACES_PhysicalDisk.ObjectId=\"{"
           L"5e1d7ae4-2f3b-11ee-9a4c-806e6f6e6963}:PD:{" +
           disk + L"}\"";
}

fuzzin::Property text(const std::wstring& t) { return sim::WmiValue{t}; }

// fuzz_registry_value: success and the type (flags), the limit, the size the
// call reports, the bytes it writes.
Bytes registryAnswer(std::uint8_t flags, std::uint16_t maxBytes, std::uint32_t reported, const Bytes& written) {
    // Layout is flags byte, 16-bit limit, 32-bit reported size, then the written bytes to the end.
    ByteWriter out;
    out.byte(flags);
    out.integer(maxBytes);
    out.integer(reported);
    out.bytes(written);
    return out.data();
}

struct Adapter {
    std::uint16_t vendor;
    std::uint64_t memory;
    std::wstring description;
};

// fuzz_counted_text: a BSTR, then the adapters.
Bytes countedText(const std::wstring& bstr, const std::vector<Adapter>& adapters) {
    // The leading 0 marks the BSTR, each adapter is preceded by a 1, and a final 0 ends the list.
    // With no adapters the input is 0, text, 0.
    ByteWriter out;
    out.byte(0);
    out.text(bstr);
    for (const Adapter& adapter : adapters) {
        out.byte(1);
        out.integer(adapter.vendor);
        out.integer(adapter.memory);
        out.text(adapter.description);
    }
    out.byte(0);
    return out.data();
}

// fuzz_device_text: a count a driver reports and its buffer, then a product
// id converted as the system would.
Bytes deviceText(std::uint64_t reported, std::uint16_t capacity, const std::string& id) {
    // Reported count, capacity and a fixed 256 come first. The id's length follows twice, as int32
    // and as uint16, and then its raw bytes without a terminator.
    ByteWriter out;
    out.integer(reported);
    out.integer(capacity);
    out.integer(std::uint16_t{256});
    out.integer(static_cast<std::int32_t>(id.size()));
    out.integer(static_cast<std::uint16_t>(id.size()));
    out.bytes(Bytes(id.begin(), id.end()));
    return out.data();
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2 before any file is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    using namespace fixtures;

    seed("fuzz_smart_attributes", "sata-ssd", smartBlock(kSataSsd));
    seed("fuzz_smart_attributes", "airflow-only", smartBlock({{9, 0x10}, {190, 45, 20, 52}}));
    seed("fuzz_temperature_descriptor", "one-sensor", temperatureDescriptor({41}));
    seed("fuzz_temperature_descriptor", "three-sensors", temperatureDescriptor({38, 45, 52}));
    seed("fuzz_nvme_health_log", "composite-313K", nvmeHealthLogAnswer(313));
    seed("fuzz_power_mode", "standby", powerModeAnswer(0x00));
    seed("fuzz_power_mode", "active-or-idle", powerModeAnswer(0xFF));
    seed("fuzz_device_descriptor", "nvme", deviceDescriptor(17, "Samsung SSD 980 PRO 1TB"));
    seed("fuzz_device_descriptor", "sata", deviceDescriptor(11, "CT500MX500SSD1  ", "ATA", "2039E4F5A1B2"));
    seed("fuzz_core_records", "four-cores-smt", coreRecords());
    // A leading 0 flag byte, followed by the native wide text with its terminating zero unit.
    seed("fuzz_registry_string", "bios-version", [] {
        Bytes b{0x00};
        const Bytes units = nativeWide(L"ALASKA - 1072009");
        b.insert(b.end(), units.begin(), units.end());
        return b;
    }());
    // NUL-terminated byte strings. The second one puts the multi-byte sequence 0xE2 0x80 0x93
    // between ASCII words.
    seed("fuzz_utf8", "geforce", Bytes{'N', 'V', 'I', 'D', 'I', 'A', ' ', 'G', 'e', 'F', 'o', 'r',
                                       'c', 'e', ' ', 'R', 'T', 'X', ' ', '3', '0', '6', '0', 0});
    seed("fuzz_utf8", "en-dash", Bytes{'Q', 'u', 'a', 'd', 'r', 'o', ' ', 0xE2, 0x80, 0x93, ' ', 'M', 'a', 'x', 0});
    seed("fuzz_wide_format", "drive-line", utf16(L"  Drive%d : %s (%s, %.0f GB)\r\n"));
    seed("fuzz_wmi_text", "zone-instance", utf16(L"ACPI\\ThermalZone\\TZ00_0"));
    seed("fuzz_wmi_text", "disk-object-id", utf16(objectId(L"8f3e6a55-0c1b-4d7a-b2f3-1c2d3e4f5a6b")));
    seed("fuzz_disk_length", "1tb", diskLength(0, 1000204886016));
    seed("fuzz_disk_length", "500gb", diskLength(0, 500107862016));
    // The SATA seed has no log bytes. The NVMe seed has an empty SMART answer and a descriptor
    // with no sensors, so only the health log carries a temperature.
    seed("fuzz_drive_temperatures", "sata-ssd",
         driveAnswers(4, smartAnswer(smartBlock(kSataSsd)), temperatureDescriptor({38}), {}));
    seed("fuzz_drive_temperatures", "nvme-health-log",
         driveAnswers(1, {}, temperatureDescriptor({}), nvmeHealthLogAnswer(313)));
    seed("fuzz_acpi_zones", "two-zones",
         zones({{text(L"ACPI\\ThermalZone\\TZ00_0"), sim::WmiValue{std::int32_t{3132}}},
                {text(L"ACPI\\ThermalZone\\TZ01_0"), sim::WmiValue{std::int32_t{3012}}}}));
    // Disk 0's Temperature is a uint8_t and disk 1's is an int32_t, so two variant types reach the
    // conversion.
    seed("fuzz_storage_counters", "two-disks",
         storageCounters(
             {{text(L"0"), text(objectId(L"8f3e6a55-0c1b-4d7a-b2f3-1c2d3e4f5a6b")), {sim::WmiValue{std::uint8_t{36}}}},
              {text(L"1"),
               text(objectId(L"1c2d3e4f-5a6b-4d7a-8f3e-6a550c1bb2f3")),
               {sim::WmiValue{std::int32_t{41}}}}}));
    // This one value is passed as both the reported size and the written bytes, so the two agree
    // exactly.
    const Bytes biosVersion = nativeWide(L"ALASKA - 1072009");
    seed("fuzz_registry_value", "bios-version",
         registryAnswer(1, 1024, static_cast<std::uint32_t>(biosVersion.size()), biosVersion));
    seed("fuzz_registry_value", "setting", registryAnswer(3, 1024, 4, Bytes{1, 0, 0, 0}));
    // Reports 64 bytes against a limit of 8, while the written bytes hold 11 units (10 letters and
    // the terminator).
    seed("fuzz_registry_value", "more-than-the-buffer", registryAnswer(1, 8, 64, nativeWide(L"ABCDEFGHIJ")));
    seed("fuzz_counted_text", "zone-and-two-adapters",
         countedText(L"ACPI\\ThermalZone\\TZ00_0", {{0x10DE, std::uint64_t{8} << 30, L"NVIDIA GeForce RTX 3060"},
                                                    {0x1414, 0, L"Microsoft Basic Render Driver"}}));
    seed("fuzz_device_text", "product-id", deviceText(512, 1024, "Samsung SSD 980 PRO 1TB"));
    // A count of 4096 against a capacity of 40 for a 14-character id.
    seed("fuzz_device_text", "count-beyond-the-buffer", deviceText(4096, 40, "CT500MX500SSD1"));
    if (!g_ok) std::fprintf(stderr, "could not write every seed under %s\n", argv[1]);
    // Returns 0 only when every seed was written.
    return g_ok ? 0 : 1;
}
