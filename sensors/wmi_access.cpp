#include "sensors/wmi_access.h"

#include <cstdint>

#include "platform/win_constants.h"

plat::WmiService g_wmi;
plat::WmiService g_wmiStorage;

namespace {

// An HRESULT is 32 bits wide; `long` is wider on some platforms, where the
// failure codes would otherwise not read as negative.
bool comFailed(long hr) { return static_cast<std::int32_t>(hr) < 0; }

bool sameResult(long a, long b) { return static_cast<std::int32_t>(a) == static_cast<std::int32_t>(b); }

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
}

namespace {

// Sends the query; false when it failed or gave no enumerator.
bool runWmiQuery(const plat::WmiService& service, const std::wstring& wql, plat::WmiEnumerator& objects) {
    if (!service) return false;
    const long hr = service.execQuery(wql, win::kWbemFlagForwardOnlyReturnImmediately, objects);
    return !comFailed(hr) && static_cast<bool>(objects);
}

}  // namespace

bool forEachWmiObject(const plat::WmiService& service, const std::wstring& wql,
                      const std::function<void(const plat::WmiObject&)>& perObject) {
    plat::WmiEnumerator objects;
    if (!runWmiQuery(service, wql, objects)) return false;
    for (;;) {
        plat::WmiObject object;  // released at the end of each round
        if (!objects.next(kWmiNextTimeoutMs, object)) break;
        perObject(object);
    }
    return true;
}

bool firstWmiObject(const plat::WmiService& service, const std::wstring& wql,
                    const std::function<void(const plat::WmiObject&)>& use) {
    plat::WmiEnumerator objects;
    if (!runWmiQuery(service, wql, objects)) return false;
    plat::WmiObject object;
    if (objects.next(kWmiNextTimeoutMs, object)) use(object);
    return true;
}
