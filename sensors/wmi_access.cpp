#include "sensors/wmi_access.h"

#include "platform/win_constants.h"

plat::WmiService g_wmi;
plat::WmiService g_wmiStorage;

void connectWmi() {
    const long hr = plat::comInitialize();
    // RPC_E_CHANGED_MODE: COM already runs on this thread in another
    // apartment model, which serves the queries just as well.
    if (hr < 0 && hr != win::kRpcEChangedMode) return;
    plat::comInitializeSecurity();

    const plat::WmiLocator locator = plat::WmiLocator::create();
    if (!locator) return;
    g_wmi = locator.connect(L"ROOT\\WMI");
    if (!g_wmi) return;
    g_wmiStorage = locator.connect(L"ROOT\\Microsoft\\Windows\\Storage");
}

void releaseWmi() {
    g_wmi.reset();
    g_wmiStorage.reset();
}

bool forEachWmiObject(const plat::WmiService& service, const std::wstring& wql,
                      const std::function<void(const plat::WmiObject&)>& perObject) {
    if (!service) return false;
    plat::WmiEnumerator objects;
    const long hr = service.execQuery(wql, win::kWbemFlagForwardOnlyReturnImmediately, objects);
    if (hr < 0 || !objects) return false;
    for (;;) {
        plat::WmiObject object;  // released at the end of each round
        if (!objects.next(kWmiNextTimeoutMs, object)) break;
        perObject(object);
    }
    return true;
}
