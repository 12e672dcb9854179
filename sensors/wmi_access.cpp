#include "sensors/wmi_access.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/wmi.h"
#include "sensors/wmi_rest.h"

plat::WmiService g_wmi;
plat::WmiService g_wmiStorage;

namespace {

// How one namespace has been answering. A query may run others inside it
// (the storage counters ask for each disk while the disks are enumerated):
// a time-out in any of them rests the namespace at once, and only a query
// that ends with none in it or in those inside it counts as an answer.
struct NamespaceHealth {
    WmiRest rest;
    int running = 0;        // queries under way, nested ones included
    bool timedOut = false;  // some Next of the running queries timed out
};
NamespaceHealth s_wmiHealth;         // ROOT\WMI
NamespaceHealth s_wmiStorageHealth;  // ROOT\Microsoft\Windows\Storage

// An HRESULT is 32 bits wide; `long` is wider on some platforms, where the
// failure codes would otherwise not read as negative.
bool comFailed(long hr) { return static_cast<std::int32_t>(hr) < 0; }

bool sameResult(long a, long b) { return static_cast<std::int32_t>(a) == static_cast<std::int32_t>(b); }

// The health of the namespace behind one of the two connections; null for any
// other connection, which is then never rested.
NamespaceHealth* healthOf(const plat::WmiService& service) {
    if (&service == &g_wmi) return &s_wmiHealth;
    if (&service == &g_wmiStorage) return &s_wmiStorageHealth;
    return nullptr;
}

bool resting(const NamespaceHealth* health) {
    // The clock is read only after a time-out: a healthy namespace costs nothing.
    return health != nullptr && health->rest.lengthMs != 0 && wmiResting(health->rest, plat::tickCount64());
}

// One running query of a namespace, from the enumerator on to its end.
class RunningQuery {
public:
    explicit RunningQuery(NamespaceHealth* health) : health_(health) {
        if (health_ != nullptr) ++health_->running;
    }
    ~RunningQuery() {
        if (health_ == nullptr || --health_->running != 0) return;
        if (!health_->timedOut) wmiAnswered(health_->rest);
        health_->timedOut = false;
    }
    RunningQuery(const RunningQuery&) = delete;
    RunningQuery& operator=(const RunningQuery&) = delete;

    // One Next of this query; a time-out rests the namespace from now on.
    bool next(const plat::WmiEnumerator& objects, plat::WmiObject& object) {
        const plat::WmiNext got = objects.nextObject(kWmiNextTimeoutMs, object);
        if (got == plat::WmiNext::TimedOut && health_ != nullptr) {
            health_->timedOut = true;
            wmiTimedOut(health_->rest, plat::tickCount64());
        }
        return got == plat::WmiNext::Object;
    }
    // A query inside this one timed out: the namespace rests, so nothing more
    // is asked of it.
    bool namespaceTimedOut() const { return health_ != nullptr && health_->timedOut; }

private:
    NamespaceHealth* health_;
};

// Sends the query; false when the namespace rests, or the query failed or
// gave no enumerator.
bool runWmiQuery(const plat::WmiService& service, const std::wstring& wql, plat::WmiEnumerator& objects) {
    if (!service || resting(healthOf(service))) return false;
    const long hr = service.execQuery(wql, win::kWbemFlagForwardOnlyReturnImmediately, objects);
    return !comFailed(hr) && static_cast<bool>(objects);
}

}  // namespace

void connectWmi() {
    const long hr = plat::comInitialize();
    // RPC_E_CHANGED_MODE: COM already runs on this thread in another
    // apartment model, which serves the queries just as well.
    if (comFailed(hr) && !sameResult(hr, win::kRpcEChangedMode)) return;
    plat::comInitializeSecurity();

    const plat::WmiLocator locator = plat::WmiLocator::create();
    if (!locator) return;
    // Each namespace on its own: the thermal zones and the storage counters
    // live with different providers, and one may be missing or broken while
    // the other answers.
    g_wmi = locator.connect(L"ROOT\\WMI");
    g_wmiStorage = locator.connect(L"ROOT\\Microsoft\\Windows\\Storage");
}

void releaseWmi() {
    g_wmi.reset();
    g_wmiStorage.reset();
    // The rests belong to these connections.
    s_wmiHealth = {};
    s_wmiStorageHealth = {};
}

bool forEachWmiObject(const plat::WmiService& service, const std::wstring& wql,
                      const std::function<void(const plat::WmiObject&)>& perObject) {
    plat::WmiEnumerator objects;
    if (!runWmiQuery(service, wql, objects)) return false;
    RunningQuery query(healthOf(service));
    for (;;) {
        plat::WmiObject object;  // released at the end of each round
        if (!query.next(objects, object)) break;
        perObject(object);
        if (query.namespaceTimedOut()) break;
    }
    return true;
}

bool firstWmiObject(const plat::WmiService& service, const std::wstring& wql,
                    const std::function<void(const plat::WmiObject&)>& use) {
    plat::WmiEnumerator objects;
    if (!runWmiQuery(service, wql, objects)) return false;
    RunningQuery query(healthOf(service));
    plat::WmiObject object;
    if (query.next(objects, object)) use(object);
    return true;
}
