// Plug and Play device nodes of the PCI bus, as configured by tests.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

#include "platform/pnp.h"
#include "platform/sim/sim_state.h"

namespace {

// Tests' devices in the order presentPciDevices reports them; addPciDevice appends, so adding an
// id a second time moves that device to the end.
std::vector<sim::PciDevice> g_pciDevices;  // in enumeration order
// Each id passed to devicePowerData once cfgmgr32 loads, spelled as the caller gave it, whether or
// not it matched a device.
std::vector<std::wstring> g_powerDataLog;

// Ids match case-insensitively through folding. The pointer stays valid only until the next add or
// remove changes the vector.
sim::PciDevice* find(const std::wstring& instanceId) {
    const std::wstring key = sim::detail::folded(instanceId);
    for (sim::PciDevice& device : g_pciDevices)
        if (sim::detail::folded(device.instanceId) == key) return &device;
    return nullptr;
}

using CfgmgrLoad = std::optional<sim::detail::Counted<sim::detail::Kind::Module>>;

// cfgmgr32.dll is loaded for each call, as on Windows, and held in `library`
// while its entry points are used; false when the load or a look-up fails.
bool loadCfgmgr32(CfgmgrLoad& library, std::initializer_list<const wchar_t*> entries) {
    if (sim::detail::failsNow("LoadLibraryExW", L"cfgmgr32.dll")) return false;
    // The module is counted as loaded before any look-up, so when a look-up fails it stays counted
    // until the caller's optional goes away.
    library.emplace();
    for (const wchar_t* name : entries)
        if (sim::detail::failsNow("GetProcAddress", name)) return false;
    return true;
}

}  // namespace

namespace plat {

bool presentPciDevices(std::vector<PciDeviceNode>& out) {
    out.clear();
    CfgmgrLoad library;
    if (!loadCfgmgr32(library, {L"CM_Get_Device_ID_List_SizeW", L"CM_Get_Device_ID_ListW", L"CM_Locate_DevNodeW",
                                L"CM_Get_DevNode_PropertyW"}) ||
        sim::detail::failsNow("CM_Get_Device_ID_ListW"))
        return false;
    for (const sim::PciDevice& device : g_pciDevices) {
        // A device without a bus or an address is left out rather than failing the whole list, and
        // so is one whose property read fails.
        if (!device.bus || !device.address) continue;
        if (sim::detail::failsNow("CM_Get_DevNode_PropertyW", L"BusNumber")) continue;
        if (sim::detail::failsNow("CM_Get_DevNode_PropertyW", L"Address")) continue;
        PciDeviceNode node;
        node.instanceId = device.instanceId;
        node.bus = *device.bus;
        node.address = *device.address;
        out.push_back(std::move(node));
    }
    return true;
}

bool devicePowerData(const std::wstring& instanceId, std::vector<std::uint8_t>& out) {
    out.clear();
    CfgmgrLoad library;
    if (!loadCfgmgr32(library, {L"CM_Locate_DevNodeW", L"CM_Get_DevNode_PropertyW"})) return false;
    // Logged before the look-up, so unknown ids and failed reads appear in the log too.
    g_powerDataLog.push_back(instanceId);
    const sim::PciDevice* device = find(instanceId);
    if (device == nullptr || sim::detail::failsNow("CM_Locate_DevNodeW", instanceId)) return false;
    // A device with no power data stored is a failure, with out left empty.
    if (!device->powerData || sim::detail::failsNow("CM_Get_DevNode_PropertyW", L"PowerData")) return false;
    out = *device->powerData;
    return true;
}

}  // namespace plat

namespace sim {

namespace detail {
void resetPnp() {
    g_pciDevices.clear();
    g_powerDataLog.clear();
}
void clearPnpLog() { g_powerDataLog.clear(); }
}  // namespace detail

void addPciDevice(PciDevice device) {
    // Removing first keeps at most one device for each folded id.
    removePciDevice(device.instanceId);
    g_pciDevices.push_back(std::move(device));
}

PciDevice* pciDevice(const std::wstring& instanceId) { return find(instanceId); }

void removePciDevice(const std::wstring& instanceId) {
    const std::wstring key = detail::folded(instanceId);
    // Every device whose folded id matches is removed; if none matches, nothing changes.
    std::erase_if(g_pciDevices, [&](const PciDevice& d) { return detail::folded(d.instanceId) == key; });
}

const std::vector<std::wstring>& powerDataLog() { return g_powerDataLog; }

}  // namespace sim
