// The thermal zones WMI hands over: any number of objects whose InstanceName
// and CurrentTemperature are missing or of any VARIANT type, and a query that
// fails, gives no enumerator or times out part-way (layouts in fuzz_input.h).
#include <utility>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/sim/sim.h"
#include "sensors/acpi_zones.h"
#include "sensors/wmi_access.h"
#include "sensors/source_rest.h"
#include "source_invariants.h"

namespace {

const std::wstring kWmiNs = L"ROOT\\WMI";
const std::wstring kZonesQuery = L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";

// Connected once; every input installs its own answer and removes it again
// (libFuzzer takes an input that allocates more than it frees for a leak and
// checks it at length). What lives then is the connections, and each input
// must leave exactly that.
int connectOnce() {
    sim::addWmiNamespace(kWmiNs, {});
    connectWmi();
    return sim::liveWmiObjects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int connected = connectOnce();
    // A time-out in an earlier input put the namespace to rest: let it end.
    sim::advanceTickCount(kLongestRestMs + 1);
    fuzzin::ByteReader in(data, size);
    std::size_t count = 0;
    sim::WmiQueryAnswer answer = fuzzin::readAnswerHeader(in, count);
    for (; count > 0; --count) {
        sim::WmiObjectData zone;
        fuzzin::putProperty(zone, L"InstanceName", fuzzin::readProperty(in));
        fuzzin::putProperty(zone, L"CurrentTemperature", fuzzin::readProperty(in));
        answer.objects.push_back(std::move(zone));
    }
    sim::setWmiQuery(kWmiNs, kZonesQuery, answer);

    require(invariants::acpiZones(fuzzin::delivered(answer), acpiZones()));
    if (sim::liveWmiObjects() != connected) require("WMI object left unreleased");
    sim::wmiNamespace(kWmiNs)->queries.clear();
    sim::clearWmiLogs();
    return 0;
}
