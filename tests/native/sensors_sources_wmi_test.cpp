// The WMI sources: storage reliability counters and ACPI thermal zones.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "sensors/acpi_zones.h"
#include "sensors/drive_sources.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/storage_counters.h"
#include "sensors/wmi_access.h"
#include "sensors_fixture.h"

namespace {

// These texts must match what the code sends character for character, because the simulator looks
// answers up by namespace and WQL text.
const std::wstring kWmiNs = L"ROOT\\WMI";
const std::wstring kStorageNs = L"ROOT\\Microsoft\\Windows\\Storage";
const std::wstring kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";
const std::wstring kZonesQuery = L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";

// Leading blanks (space, tab, CR, LF) are skipped, then at most one sign, then digits up to the
// first non-digit. No digits gives 0, so "- 5" and "--5" are 0. Values past the int32 range clamp
// to max or min instead of wrapping, for example 2147483648 gives 2147483647.
TEST(LeadingInt32, ReadsLikeTheRuntimesWtoiWithoutOverflow) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const wchar_t* text;
        std::int32_t value;
    } cases[] = {
        {L"0", 0},
        {L"3", 3},
        {L"  12", 12},
        {L"\t\r\n 4", 4},
        {L"+7", 7},
        {L"-1", -1},
        {L"5abc", 5},
        {L"1 2", 1},
        {L"abc", 0},
        {L"", 0},
        {L"- 5", 0},
        {L"--5", 0},
        {L"00042", 42},
        {L"2147483647", kMax},
        {L"2147483648", kMax},
        {L"99999999999999999999999999", kMax},
        {L"-2147483648", kMin},
        {L"-2147483649", kMin},
        {L"-99999999999999999999999999", kMin},
    };
    for (const auto& c : cases) {
        // PrintToString shows blanks and control characters in the trace text, which a raw wide
        // string would not make readable.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(leadingInt32(c.text), c.value);
    }
}

// Only backslashes and double quotes gain a backslash in front. Slashes, braces, colons and single
// quotes pass through unchanged. The escaped ObjectId is wrapped in the ASSOCIATORS OF query
// against the reliability-counter association class.
TEST(ReliabilityCounterQuery, EscapesBackslashesAndQuotesOnly) {
    const std::wstring objectId =
        L"{1}\\\\DESKTOP-7Q2\\root/Microsoft/Windows/Storage/Providers_v2\\SPACES_PhysicalDisk.ObjectId="
        L"\"{5e1d7ae4-2f3b-11ee-9a4c-806e6f6e6963}:PD:{8f3e6a55-0c1b-4d7a-b2f3-1c2d3e4f5a6b}\"";
    EXPECT_EQ(reliabilityCounterQuery(objectId),
              L"ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\""
              L"{1}\\\\\\\\DESKTOP-7Q2\\\\root/Microsoft/Windows/Storage/Providers_v2\\\\SPACES_PhysicalDisk.ObjectId="
              L"\\\"{5e1d7ae4-2f3b-11ee-9a4c-806e6f6e6963}:PD:{8f3e6a55-0c1b-4d7a-b2f3-1c2d3e4f5a6b}\\\""
              L"\"} WHERE AssocClass = MSFT_PhysicalDiskToStorageReliabilityCounter");
    // Worked example: a\"b'c/{d} becomes a\\\"b'c/{d}. The backslash doubles, the quote gains one
    // backslash, and ', / and braces stay as they are.
    EXPECT_EQ(escapeWqlString(L"a\\\"b'c/{d}"), L"a\\\\\\\"b'c/{d}");
    // An empty string escapes to an empty string.
    EXPECT_EQ(escapeWqlString(L""), L"");
}

// ---- Storage reliability counters --------------------------------------------

sim::WmiObjectData disk(sim::WmiValue deviceId, sim::WmiValue objectId) {
    // A disk row with the given DeviceId and ObjectId values, plus a FriendlyName that none of the
    // expected results depend on.
    return {{L"DeviceId", std::move(deviceId)},
            {L"ObjectId", std::move(objectId)},
            {L"FriendlyName", std::wstring(L"WDC WD10EZEX")}};
}

// Gives each n a distinct ObjectId containing backslashes and quotes, so every counter query
// passes through the escaping.
std::wstring objectIdOf(int n) {
    return L"{1}\\\\PC\\root/Microsoft/Windows/Storage/Providers_v2\\SPACES_PhysicalDisk.ObjectId=\"{d" +
           std::to_wstring(n) + L"}:PD:{p" + std::to_wstring(n) + L"}\"";
}

// Alongside Temperature the row carries TemperatureMax 70 and Wear 1, so the code must pick the
// Temperature field and not just any integer.
sim::WmiObjectData counter(sim::WmiValue temperature) {
    return {
        {L"Temperature", std::move(temperature)}, {L"TemperatureMax", std::int32_t{70}}, {L"Wear", std::int32_t{1}}};
}

class StorageCounterTest : public ConnectedWmiTest {
protected:
    // timeOutAt -1 lets the enumeration run to its end. With a value n, the tests show n disks
    // being delivered before the next call times out.
    void setDisks(std::vector<sim::WmiObjectData> disks, int timeOutAt = -1) {
        sim::WmiQueryAnswer answer;
        answer.objects = std::move(disks);
        answer.timeOutAt = timeOutAt;
        sim::setWmiQuery(kStorageNs, kDisksQuery, answer);
    }
    // The answer is keyed on the built association query, so a disk's counters are found only if
    // the code under test builds exactly the same text.
    void setCounters(const std::wstring& objectId, std::vector<sim::WmiObjectData> counters) {
        sim::WmiQueryAnswer answer;
        answer.objects = std::move(counters);
        sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(objectId), answer);
    }
    // Every query must go to the storage namespace with flags 0x30. The WQL texts are returned in
    // the order they were sent.
    static std::vector<std::wstring> queriesSent() {
        std::vector<std::wstring> texts;
        for (const sim::WmiQueryCall& call : sim::wmiQueryLog()) {
            EXPECT_EQ(call.ns, kStorageNs);
            EXPECT_EQ(call.flags, 0x30);
            texts.push_back(call.wql);
        }
        return texts;
    }
};

// Only values from 1 through 119 are stored, keyed by DeviceId 2. 0, 120 and -5 are refused. A
// text "45" and a 16-bit 41 are accepted, while non-numeric text and null are not.
TEST_F(StorageCounterTest, StoresTemperaturesFrom1To119UnderTheDeviceId) {
    const struct {
        const char* what;
        sim::WmiValue temperature;
        bool stored;
        double value;
    } cases[] = {
        {"0", std::int32_t{0}, false, 0},
        {"1", std::int32_t{1}, true, 1},
        {"36", std::int32_t{36}, true, 36},
        {"119", std::int32_t{119}, true, 119},
        {"120", std::int32_t{120}, false, 0},
        {"-5", std::int32_t{-5}, false, 0},
        {"text \"45\"", std::wstring(L"45"), true, 45},
        {"16-bit 41", std::int16_t{41}, true, 41},
        {"text that is no number", std::wstring(L"warm"), false, 0},
        {"null", std::monostate{}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the logs for each row lets queriesSent see only this row's two queries.
        sim::clearWmiLogs();
        setDisks({disk(std::wstring(L"2"), objectIdOf(2))});
        setCounters(objectIdOf(2), {counter(c.temperature)});

        const std::map<int, double> temps = storageWmiTemps();

        if (c.stored) {
            EXPECT_EQ(temps, (std::map<int, double>{{2, c.value}}));
        } else {
            EXPECT_TRUE(temps.empty());
        }
        // Both queries are sent even for refused temperatures, so the range check comes after the
        // counter has been read.
        EXPECT_EQ(queriesSent(), (std::vector<std::wstring>{kDisksQuery, reliabilityCounterQuery(objectIdOf(2))}));
        // Every WMI object the fetch created has been released, leaving the live count at the
        // fixture's baseline.
        EXPECT_EQ(sim::liveWmiObjects(), liveBefore);
    }
}

// A counter query is sent only for a text DeviceId that is one whole non-negative decimal number
// (surrounding blanks, a plus sign and leading zeros allowed) and a non-empty text ObjectId.
// Unlike leadingInt32, "1a" and "1 2" are refused here, and "SPACES" does not become disk 0.
TEST_F(StorageCounterTest, DisksWithoutUsableIdsAreSkippedWithoutACounterQuery) {
    const struct {
        const char* what;
        sim::WmiObjectData disk;
        std::map<int, double> expected;
        bool counterQueried;
    } cases[] = {
        {"no DeviceId", {{L"ObjectId", objectIdOf(1)}}, {}, false},
        {"DeviceId not text", disk(std::int32_t{1}, objectIdOf(1)), {}, false},
        {"negative DeviceId", disk(std::wstring(L"-1"), objectIdOf(1)), {}, false},
        {"empty ObjectId", disk(std::wstring(L"1"), std::wstring()), {}, false},
        {"ObjectId not text", disk(std::wstring(L"1"), std::int32_t{7}), {}, false},
        {"no ObjectId", {{L"DeviceId", std::wstring(L"1")}}, {}, false},
        // Not filed under drive 0, where another disk's temperature would show.
        {"DeviceId that is no number", disk(std::wstring(L"SPACES"), objectIdOf(1)), {}, false},
        {"empty DeviceId", disk(std::wstring(), objectIdOf(1)), {}, false},
        {"DeviceId of blanks", disk(std::wstring(L"  "), objectIdOf(1)), {}, false},
        {"DeviceId of a sign alone", disk(std::wstring(L"+"), objectIdOf(1)), {}, false},
        {"DeviceId with letters after its digits", disk(std::wstring(L"1a"), objectIdOf(1)), {}, false},
        {"DeviceId in hexadecimal", disk(std::wstring(L"0x1"), objectIdOf(1)), {}, false},
        {"DeviceId of two numbers", disk(std::wstring(L"1 2"), objectIdOf(1)), {}, false},
        {"DeviceId 0", disk(std::wstring(L"0"), objectIdOf(1)), {{0, 40.0}}, true},
        {"DeviceId with blanks", disk(std::wstring(L" 1"), objectIdOf(1)), {{1, 40.0}}, true},
        {"DeviceId with blanks after it", disk(std::wstring(L"1\t "), objectIdOf(1)), {{1, 40.0}}, true},
        {"DeviceId with a plus sign", disk(std::wstring(L"+1"), objectIdOf(1)), {{1, 40.0}}, true},
        {"DeviceId with leading zeros", disk(std::wstring(L"001"), objectIdOf(1)), {{1, 40.0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::clearWmiLogs();
        setDisks({c.disk});
        setCounters(objectIdOf(1), {counter(std::int32_t{40})});

        EXPECT_EQ(storageWmiTemps(), c.expected);
        // Two queries means the counter query went out after the disk list; one means the disk was
        // skipped.
        EXPECT_EQ(queriesSent().size(), c.counterQueried ? 2u : 1u);
    }
}

// Disks are handled in enumeration order, and a later disk overwrites an earlier one with the same
// number only when it has a usable temperature. Disk 0 takes 50 over 30, while disk 1 keeps 31
// because its later twin reports 0.
TEST_F(StorageCounterTest, LaterDiskWithTheSameNumberWinsWhenItHasATemperature) {
    setDisks({disk(std::wstring(L"0"), objectIdOf(1)), disk(std::wstring(L"1"), objectIdOf(2)),
              disk(std::wstring(L"0"), objectIdOf(3)), disk(std::wstring(L"1"), objectIdOf(4))});
    setCounters(objectIdOf(1), {counter(std::int32_t{30})});
    setCounters(objectIdOf(2), {counter(std::int32_t{31})});
    setCounters(objectIdOf(3), {counter(std::int32_t{50})});
    setCounters(objectIdOf(4), {counter(std::int32_t{0})});  // no temperature: the earlier one stays

    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 50.0}, {1, 31.0}}));
}

// 99 would pass the range check but is never read. The three Next calls, each with 4000, show the
// counter enumerator is asked for one object only.
TEST_F(StorageCounterTest, OnlyTheFirstCounterOfADiskIsRead) {
    setDisks({disk(std::wstring(L"3"), objectIdOf(3))});
    setCounters(objectIdOf(3), {counter(std::int32_t{44}), counter(std::int32_t{99})});

    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{3, 44.0}}));
    // Two disk steps (the disk, the end) and one counter step.
    EXPECT_EQ(sim::wmiNextTimeouts(), (std::vector<std::uint32_t>(3, 4000u)));
}

// Disk 0's counter query is unknown and fails, disk 1 gets a null enumerator, and disk 2 gets no
// objects. Each of these just drops that disk. Five queries (the list plus four counters) show the
// loop carries on after each failure.
TEST_F(StorageCounterTest, FailingCounterQueriesLeaveOnlyThatDiskOut) {
    setDisks({disk(std::wstring(L"0"), objectIdOf(0)), disk(std::wstring(L"1"), objectIdOf(1)),
              disk(std::wstring(L"2"), objectIdOf(2)), disk(std::wstring(L"3"), objectIdOf(3))});
    // 0: not known to the namespace (fails); 1: null enumerator; 2: none; 3: fine.
    sim::WmiQueryAnswer nullEnumerator;
    nullEnumerator.nullEnumerator = true;
    sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(objectIdOf(1)), nullEnumerator);
    setCounters(objectIdOf(2), {});
    setCounters(objectIdOf(3), {counter(std::int32_t{37})});

    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{3, 37.0}}));
    EXPECT_EQ(queriesSent().size(), 5u);
}

// With timeOutAt 1, disk 0 is delivered and the next call times out. Disk 0's temperature is kept,
// and disk 1's counter is never asked.
TEST_F(StorageCounterTest, TimedOutDiskEnumerationKeepsWhatCameBefore) {
    setDisks({disk(std::wstring(L"0"), objectIdOf(0)), disk(std::wstring(L"1"), objectIdOf(1))}, 1);
    setCounters(objectIdOf(0), {counter(std::int32_t{33})});
    setCounters(objectIdOf(1), {counter(std::int32_t{34})});
    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 33.0}}));
}

// No disks query is configured, so the simulator fails it. The result is empty and nothing beyond
// the disks query is sent.
TEST_F(StorageCounterTest, NoConnectionOrFailedDiskQueryGivesAnEmptyMap) {
    EXPECT_TRUE(storageWmiTemps().empty());  // the disks query is unknown: it fails
    EXPECT_EQ(queriesSent(), std::vector<std::wstring>{kDisksQuery});

    sim::clearWmiLogs();
    setDisks({disk(std::wstring(L"0"), objectIdOf(0))});
    setCounters(objectIdOf(0), {counter(std::int32_t{33})});
    // Resetting g_wmiStorage releases that connection, so the live baseline is taken again.
    // Without a connection no query is sent at all.
    g_wmiStorage.reset();
    liveBefore = sim::liveWmiObjects();
    EXPECT_TRUE(storageWmiTemps().empty());
    EXPECT_TRUE(sim::wmiQueryLog().empty());
}

// ---- ACPI thermal zones ------------------------------------------------------

sim::WmiObjectData zone(sim::WmiValue instanceName, sim::WmiValue tenthsKelvin) {
    // Besides InstanceName and CurrentTemperature, the row carries Active and a CriticalTripPoint
    // of 3732, which must not be taken for the reading.
    return {{L"InstanceName", std::move(instanceName)},
            {L"CurrentTemperature", std::move(tenthsKelvin)},
            {L"Active", true},
            {L"CriticalTripPoint", std::int32_t{3732}}};
}

class AcpiZoneTest : public ConnectedWmiTest {
protected:
    // Every zone test uses the same query text, and each call replaces the previous answer.
    void setZones(std::vector<sim::WmiObjectData> zones) {
        sim::WmiQueryAnswer answer;
        answer.objects = std::move(zones);
        sim::setWmiQuery(kWmiNs, kZonesQuery, answer);
    }
};

TEST_F(AcpiZoneTest, NamesAndConvertsEachZoneInsideTheWindow) {
    const std::wstring tz00 = L"ACPI\\ThermalZone\\TZ00_0";
    const struct {
        const char* what;
        sim::WmiObjectData zone;
        bool kept;
        std::wstring name;
        double temp;
    } cases[] = {
        {"3132 TZ00_0", zone(tz00, std::int32_t{3132}), true, L"ACPI TZ00_0", 40.05},
        {"marker alone", zone(std::wstring(L"ThermalZone\\"), std::int32_t{3132}), true, L"ACPI ", 40.05},
        {"no marker", zone(std::wstring(L"CPUZ"), std::int32_t{3132}), true, L"ACPI CPUZ", 40.05},
        {"marker twice", zone(std::wstring(L"ACPI\\ThermalZone\\ThermalZone\\TZ01"), std::int32_t{3132}), true,
         L"ACPI ThermalZone\\TZ01", 40.05},
        {"marker without its backslash", zone(std::wstring(L"ACPI\\ThermalZone_TZ1"), std::int32_t{3132}), true,
         L"ACPI ACPI\\ThermalZone_TZ1", 40.05},
        {"no InstanceName", {{L"CurrentTemperature", std::int32_t{3132}}}, true, L"ACPI ACPI", 40.05},
        {"InstanceName not text", zone(std::int32_t{5}, std::int32_t{3132}), true, L"ACPI ACPI", 40.05},
        {"controls in the label",
         zone(std::wstring(L"ACPI\\ThermalZone\\TZ00\r\n  ACPI CPU : 20\u202E"), std::int32_t{3132}), true,
         L"ACPI TZ00    ACPI CPU : 20 ", 40.05},
        {"2232 is -49.95", zone(tz00, std::int32_t{2232}), true, L"ACPI TZ00_0", -49.95},
        {"2231 is -50.05", zone(tz00, std::int32_t{2231}), false, L"", 0},
        {"4231 is 149.95", zone(tz00, std::int32_t{4231}), true, L"ACPI TZ00_0", 149.95},
        {"4232 is 150.05", zone(tz00, std::int32_t{4232}), false, L"", 0},
        {"0 K", zone(tz00, std::int32_t{0}), false, L"", 0},
        {"negative raw value", zone(tz00, std::int32_t{-3132}), false, L"", 0},
        {"temperature as double", zone(tz00, 3132.0), false, L"", 0},
        {"temperature as text", zone(tz00, std::wstring(L"3132")), false, L"", 0},
        {"temperature as 16-bit", zone(tz00, std::int16_t{3132}), false, L"", 0},
        {"no temperature", {{L"InstanceName", tz00}}, false, L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setZones({c.zone});
        const std::vector<NamedTemp> zones = acpiZones();
        // A dropped zone leaves the list empty, and continue skips the name and value checks for
        // that row.
        if (!c.kept) {
            EXPECT_TRUE(zones.empty());
            continue;
        }
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0].name, c.name);
        // EXPECT_NEAR is needed because tenths of a kelvin minus 273.15 are not exact decimals in
        // a double.
        EXPECT_NEAR(zones[0].temp, c.temp, 1e-9);
    }
}

// Results keep enumeration order, and both TZ01 rows are kept. TZ02 at 4500 is 176.85, outside the
// window, so three of the four remain. 3332 gives 60.05 and 3342 gives 61.05. Exactly one query
// goes to ROOT\WMI.
TEST_F(AcpiZoneTest, KeepsEnumerationOrderAndDuplicates) {
    setZones({zone(std::wstring(L"ACPI\\ThermalZone\\TZ01"), std::int32_t{3332}),
              zone(std::wstring(L"ACPI\\ThermalZone\\TZ00"), std::int32_t{3132}),
              zone(std::wstring(L"ACPI\\ThermalZone\\TZ02"), std::int32_t{4500}),
              zone(std::wstring(L"ACPI\\ThermalZone\\TZ01"), std::int32_t{3342})});

    const std::vector<NamedTemp> zones = acpiZones();

    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0].name, L"ACPI TZ01");
    EXPECT_NEAR(zones[0].temp, 60.05, 1e-9);
    EXPECT_EQ(zones[1].name, L"ACPI TZ00");
    EXPECT_EQ(zones[2].name, L"ACPI TZ01");
    EXPECT_NEAR(zones[2].temp, 61.05, 1e-9);
    ASSERT_EQ(sim::wmiQueryLog().size(), 1u);
    EXPECT_EQ(sim::wmiQueryLog()[0].ns, kWmiNs);
}

// Each refreshSensors(false) replaces g_acpi. A failed query empties the list instead of keeping
// the last one, and with no connection it is emptied without any query being sent.
TEST_F(AcpiZoneTest, RefreshReplacesTheListAndEmptiesItWithoutConnection) {
    setZones({zone(std::wstring(L"ACPI\\ThermalZone\\TZ00_0"), std::int32_t{3132})});
    refreshSensors(false);
    ASSERT_EQ(g_acpi.size(), 1u);
    EXPECT_EQ(g_acpi[0].name, L"ACPI TZ00_0");

    // Removing the namespace's configured queries makes the zone query unknown, which the
    // simulator fails.
    sim::wmiNamespace(kWmiNs)->queries.clear();  // the query now fails
    refreshSensors(false);
    EXPECT_TRUE(g_acpi.empty());

    setZones({zone(std::wstring(L"ACPI\\ThermalZone\\TZ00_0"), std::int32_t{3132})});
    g_wmi.reset();
    liveBefore = sim::liveWmiObjects();
    sim::clearWmiLogs();
    // A stale entry is planted first to show the refresh clears the list even when it cannot
    // query.
    g_acpi = {NamedTemp{L"ACPI old", 40.0}};
    refreshSensors(false);
    EXPECT_TRUE(g_acpi.empty());
    EXPECT_TRUE(sim::wmiQueryLog().empty());
}

// The result is raw / 10 - 273.15. 3132 gives 313.2 - 273.15 = 40.05, 2732 gives 0.05 and 2731
// gives -0.05. There is no clamp here: -10 gives -274.15.
TEST(AcpiCelsius, TenthsOfAKelvinAlwaysEndInFiveHundredths) {
    EXPECT_NEAR(acpiCelsius(3132), 40.05, 1e-9);
    EXPECT_NEAR(acpiCelsius(2732), 0.05, 1e-9);
    EXPECT_NEAR(acpiCelsius(2731), -0.05, 1e-9);
    EXPECT_NEAR(acpiCelsius(-10), -274.15, 1e-9);
}

}  // namespace
