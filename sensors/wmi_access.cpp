#include "sensors/wmi_access.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/wmi.h"
#include "sensors/source_rest.h"

plat::WmiService g_wmi;
plat::WmiService g_wmiStorage;

namespace {

// How one namespace has been answering. A query may run others inside it
// (the storage counters ask for each disk while the disks are enumerated):
// a time-out or a lost connection in any of them rests the namespace at once,
// and only a query that ends with neither in it or in those inside it counts
// as an answer.
struct NamespaceHealth {
    NamespaceHealth(const wchar_t* ns, plat::WmiService* made) : path(ns), connection(made) {}

    const wchar_t* path;
    plat::WmiService* connection;
    SourceRest rest;
    int running = 0;        // queries under way, nested ones included
    bool troubled = false;  // some call of the running queries timed out or found the service gone
    bool dropped = false;   // the connection could not be made or was lost: it is made again after the rest
};
NamespaceHealth s_wmiHealth(L"ROOT\\WMI", &g_wmi);
NamespaceHealth s_wmiStorageHealth(L"ROOT\\Microsoft\\Windows\\Storage", &g_wmiStorage);

// An HRESULT is 32 bits wide; `long` is wider on some platforms, where the
// failure codes would otherwise not read as negative.
bool comFailed(long hr) { return static_cast<std::int32_t>(hr) < 0; }

bool sameResult(long a, long b) { return static_cast<std::int32_t>(a) == static_cast<std::int32_t>(b); }

// The codes of a connection whose service has gone away. A proxy that said
// so once never works again, even after the service is back: only a new
// connection does.
bool connectionGone(long hr) {
    for (const long gone :
         {win::kRpcEDisconnected, win::kRpcEServerDied, win::kRpcEServerDiedDne, win::kRpcSServerUnavailable,
          win::kRpcSCallFailed, win::kRpcSCallFailedDne, win::kWbemETransportFailure, win::kWbemEShuttingDown}) {
        if (sameResult(hr, gone)) return true;
    }
    return false;
}

// The health of the namespace behind one of the two connections; null for any
// other connection, which is then never rested nor connected again.
NamespaceHealth* healthOf(const plat::WmiService& service) {
    if (&service == &g_wmi) return &s_wmiHealth;
    if (&service == &g_wmiStorage) return &s_wmiStorageHealth;
    return nullptr;
}

bool namespaceResting(const NamespaceHealth* health) {
    // The clock is read only after a failure: a healthy namespace costs nothing.
    return health != nullptr && health->rest.lengthMs != 0 && resting(health->rest, plat::tickCount64());
}

// A time-out, a lost connection or a connection that could not be made: the
// namespace rests from now on, for 60 s, then twice as long each time it
// fails again.
void failed(NamespaceHealth& health) {
    if (health.running != 0) health.troubled = true;
    restAfterFailure(health.rest, plat::tickCount64(), kFirstWmiRestMs);
}

// The service behind the connection has gone: the connection is dropped and
// made again once the rest is over.
void lose(NamespaceHealth& health) {
    health.connection->reset();
    health.dropped = true;
    failed(health);
}

// Connects the namespace again with a new locator; a failed attempt rests
// it again, for twice as long.
bool reconnect(NamespaceHealth* health) {
    if (health == nullptr || !health->dropped || health->running != 0) return false;
    const plat::WmiLocator locator = plat::WmiLocator::create();
    if (locator) *health->connection = locator.connect(health->path);
    health->dropped = !*health->connection;
    if (health->dropped) failed(*health);
    return !health->dropped;
}

// One running query of a namespace, from the enumerator on to its end.
class RunningQuery {
public:
    explicit RunningQuery(NamespaceHealth* health) : health_(health) {
        if (health_ != nullptr) ++health_->running;
    }
    ~RunningQuery() {
        if (health_ == nullptr || --health_->running != 0) return;
        if (!health_->troubled) sourceAnswered(health_->rest);
        health_->troubled = false;
    }
    RunningQuery(const RunningQuery&) = delete;
    RunningQuery& operator=(const RunningQuery&) = delete;

    // One Next of this query; a time-out rests the namespace from now on, a
    // lost connection drops it as well.
    bool next(const plat::WmiEnumerator& objects, plat::WmiObject& object) {
        long failure = 0;
        const plat::WmiNext got = objects.nextObject(kWmiNextTimeoutMs, object, &failure);
        if (health_ != nullptr) {
            if (got == plat::WmiNext::TimedOut) failed(*health_);
            if (got == plat::WmiNext::Failed && connectionGone(failure)) lose(*health_);
        }
        return got == plat::WmiNext::Object;
    }
    // A call of this query, or of one inside it, timed out or lost the
    // connection: the namespace rests, so nothing more is asked of it.
    bool namespaceTroubled() const { return health_ != nullptr && health_->troubled; }

private:
    NamespaceHealth* health_;
};

// Sends the query; false when the namespace rests, has no connection that
// can be made, or the query failed or gave no enumerator.
bool runWmiQuery(const plat::WmiService& service, const std::wstring& wql, plat::WmiEnumerator& objects) {
    NamespaceHealth* health = healthOf(service);
    if (namespaceResting(health)) return false;
    if (!service && !reconnect(health)) return false;
    const long hr = service.execQuery(wql, win::kWbemFlagForwardOnlyReturnImmediately, objects);
    if (health != nullptr && connectionGone(hr)) lose(*health);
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
    // Each namespace on its own: the thermal zones and the storage counters
    // live with different providers, and one may be missing or broken while
    // the other answers. One that cannot be reached now (at logon the service
    // may not run yet) is tried again after a rest.
    for (NamespaceHealth* health : {&s_wmiHealth, &s_wmiStorageHealth}) {
        if (locator) *health->connection = locator.connect(health->path);
        health->dropped = !*health->connection;
        if (health->dropped) failed(*health);
    }
}

void releaseWmi() {
    g_wmi.reset();
    g_wmiStorage.reset();
    // The rests belong to these connections.
    s_wmiHealth = NamespaceHealth(s_wmiHealth.path, &g_wmi);
    s_wmiStorageHealth = NamespaceHealth(s_wmiStorageHealth.path, &g_wmiStorage);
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
        if (query.namespaceTroubled()) break;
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
