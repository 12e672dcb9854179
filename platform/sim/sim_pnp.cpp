// Plug and Play device nodes of the PCI bus, as configured by tests.
#include <algorithm>
#include <utility>

#include "platform/pnp.h"
#include "platform/sim/sim_state.h"

namespace {

std::vector<sim::PciDevice> g_pciDevices;  // in enumeration order
std::vector<std::wstring> g_powerDataLog;

sim::PciDevice* find(const std::wstring& instanceId) {
    const std::wstring key = sim::detail::folded(instanceId);
    for (sim::PciDevice& device : g_pciDevices)
        if (sim::detail::folded(device.instanceId) == key) return &device;
    return nullptr;
}

}  // namespace

namespace plat {

bool presentPciDevices(std::vector<PciDeviceNode>& out) {
    out.clear();
    if (sim::detail::failsNow("CM_Get_Device_ID_ListW")) return false;
    for (const sim::PciDevice& device : g_pciDevices) {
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
    g_powerDataLog.push_back(instanceId);
    const sim::PciDevice* device = find(instanceId);
    if (device == nullptr || sim::detail::failsNow("CM_Locate_DevNodeW", instanceId)) return false;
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
    removePciDevice(device.instanceId);
    g_pciDevices.push_back(std::move(device));
}

PciDevice* pciDevice(const std::wstring& instanceId) { return find(instanceId); }

void removePciDevice(const std::wstring& instanceId) {
    const std::wstring key = detail::folded(instanceId);
    std::erase_if(g_pciDevices, [&](const PciDevice& d) { return detail::folded(d.instanceId) == key; });
}

const std::vector<std::wstring>& powerDataLog() { return g_powerDataLog; }

}  // namespace sim
