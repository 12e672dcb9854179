// The storage reliability counters WMI hands over: disks whose DeviceId and
// ObjectId, and counters whose Temperature, are missing or of any VARIANT
// type, and queries that fail, give no enumerator or time out part-way
// (layouts in fuzz_input.h). Each disk is followed by the answer to its
// counter association.
#include <utility>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/sim/sim.h"
#include "sensors/drive_sources.h"
#include "sensors/storage_counters.h"
#include "sensors/wmi_access.h"
#include "sensors/source_rest.h"
#include "source_invariants.h"

namespace {

const std::wstring kStorageNs = L"ROOT\\Microsoft\\Windows\\Storage";
const std::wstring kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";

int connectOnce() {
    sim::addWmiNamespace(L"ROOT\\WMI", {});
    sim::addWmiNamespace(kStorageNs, {});
    connectWmi();
    return sim::liveWmiObjects();
}

sim::WmiQueryAnswer readAnswer(fuzzin::ByteReader& in, std::initializer_list<const wchar_t*> names) {
    std::size_t count = 0;
    sim::WmiQueryAnswer answer = fuzzin::readAnswerHeader(in, count);
    for (; count > 0; --count) {
        sim::WmiObjectData object;
        for (const wchar_t* name : names) fuzzin::putProperty(object, name, fuzzin::readProperty(in));
        answer.objects.push_back(std::move(object));
    }
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int connected = connectOnce();
    sim::WmiNamespace& storage = *sim::wmiNamespace(kStorageNs);
    // A time-out in an earlier input put the namespace to rest: let it end.
    sim::advanceTickCount(kLongestRestMs + 1);
    fuzzin::ByteReader in(data, size);
    const sim::WmiQueryAnswer disks = readAnswer(in, {L"DeviceId", L"ObjectId"});
    for (const sim::WmiObjectData& disk : disks.objects) {
        const sim::WmiQueryAnswer counters = readAnswer(in, {L"Temperature"});
        const sim::WmiValue* objectId = invariants::property(disk, L"ObjectId");
        if (const auto* text = objectId == nullptr ? nullptr : std::get_if<std::wstring>(objectId))
            sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(text->c_str()), counters);
    }
    sim::setWmiQuery(kStorageNs, kDisksQuery, disks);

    const std::map<int, double> temps = storageWmiTemps();

    // The counter answer in place for this ObjectId, as the program asked for it.
    std::vector<sim::WmiObjectData> first;
    const auto firstCounter = [&](const std::wstring& objectId) -> const sim::WmiObjectData* {
        const auto it = storage.queries.find(reliabilityCounterQuery(objectId));
        if (it == storage.queries.end()) return nullptr;
        first = fuzzin::delivered(it->second);
        return first.empty() ? nullptr : &first.front();
    };
    require(invariants::storageCounters(fuzzin::delivered(disks), firstCounter, temps));
    if (sim::liveWmiObjects() != connected) require("WMI object left unreleased");
    storage.queries.clear();
    sim::clearWmiLogs();
    return 0;
}
