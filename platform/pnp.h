// Plug and Play device nodes (cfgmgr32, loaded at run time from the system
// directory only): where a PCI device sits, and the power state the PnP
// manager last recorded for it. Both are the PnP manager's own records: asking
// for them sends no request to the device or its driver, so a device that
// sleeps stays asleep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct PciDeviceNode {
    std::wstring instanceId;
    std::uint32_t bus = 0;      // DEVPKEY_Device_BusNumber
    std::uint32_t address = 0;  // DEVPKEY_Device_Address; on PCI, device << 16 | function
};

// Every present device that the PCI bus enumerated: CM_Get_Device_ID_List_SizeW
// and CM_Get_Device_ID_ListW (filter "PCI", CM_GETIDLIST_FILTER_ENUMERATOR |
// CM_GETIDLIST_FILTER_PRESENT), then for each CM_Locate_DevNodeW and
// CM_Get_DevNode_PropertyW of its bus number and address. A device whose bus
// number or address cannot be read (not a 32-bit value) is left out. False
// when the list cannot be had.
bool presentPciDevices(std::vector<PciDeviceNode>& out);

// CM_Locate_DevNodeW(instanceId, CM_LOCATE_DEVNODE_NORMAL), then
// CM_Get_DevNode_PropertyW(DEVPKEY_Device_PowerData): the bytes of the
// CM_POWER_DATA the call returned, no more. False when the device is not
// present or the property cannot be read as binary data.
bool devicePowerData(const std::wstring& instanceId, std::vector<std::uint8_t>& out);

}  // namespace plat
