// Plug and Play device nodes through cfgmgr32, loaded from the system
// directory: it is not one of the system's known libraries, so an import
// would be looked for in the program's folder first.
#include "platform/pnp.h"

#include <windows.h>
#include <cfgmgr32.h>
#include <devpropdef.h>

#include <algorithm>

#include "platform/win32/system_library.h"

namespace plat {
namespace {

// The keys of devpkey.h, spelt out here: defining them from the header
// would need INITGUID in this file.
constexpr GUID kDevicePropertyGroup = {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}};
const DEVPROPKEY kBusNumberKey = {kDevicePropertyGroup, 23};  // DEVPKEY_Device_BusNumber
const DEVPROPKEY kAddressKey = {kDevicePropertyGroup, 30};    // DEVPKEY_Device_Address
const DEVPROPKEY kPowerDataKey = {kDevicePropertyGroup, 32};  // DEVPKEY_Device_PowerData

// CM_POWER_DATA is 56 bytes; room for a larger one of a later system.
constexpr ULONG kPowerDataBytes = 256;
constexpr ULONG kListFlags = CM_GETIDLIST_FILTER_ENUMERATOR | CM_GETIDLIST_FILTER_PRESENT;

constexpr wchar_t kLibrary[] = L"cfgmgr32.dll";

using ListSizeFn = CONFIGRET(WINAPI*)(PULONG, PCWSTR, ULONG);
using ListFn = CONFIGRET(WINAPI*)(PCWSTR, PZZWSTR, ULONG, ULONG);
using LocateFn = CONFIGRET(WINAPI*)(PDEVINST, DEVINSTID_W, ULONG);
using PropertyFn = CONFIGRET(WINAPI*)(DEVINST, const DEVPROPKEY*, DEVPROPTYPE*, PBYTE, PULONG, ULONG);

template <class Fn>
Fn entry(const win32::SystemLibrary& library, const char* name) {
    return reinterpret_cast<Fn>(library.entry(name));
}

// The library, loaded for one call, and the entry points the calls here use:
// null when the library or the export is missing, valid while this lives.
struct Cfgmgr32 {
    win32::SystemLibrary library{kLibrary};
    ListSizeFn listSize = entry<ListSizeFn>(library, "CM_Get_Device_ID_List_SizeW");
    ListFn list = entry<ListFn>(library, "CM_Get_Device_ID_ListW");
    LocateFn locate = entry<LocateFn>(library, "CM_Locate_DevNodeW");
    PropertyFn property = entry<PropertyFn>(library, "CM_Get_DevNode_PropertyW");
};

bool locate(const Cfgmgr32& cm, const std::wstring& instanceId, DEVINST& node) {
    if (cm.locate == nullptr) return false;
    std::vector<wchar_t> id(instanceId.begin(), instanceId.end());
    id.push_back(L'\0');
    return cm.locate(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS;
}

bool uint32Property(const Cfgmgr32& cm, DEVINST node, const DEVPROPKEY& key, std::uint32_t& out) {
    DEVPROPTYPE type = 0;
    ULONG value = 0;
    ULONG size = sizeof value;
    if (cm.property(node, &key, &type, reinterpret_cast<PBYTE>(&value), &size, 0) != CR_SUCCESS) return false;
    if (type != DEVPROP_TYPE_UINT32 || size != sizeof value) return false;
    out = value;
    return true;
}

// The instance ids of the list, read within its bounds: each ends at its NUL,
// the list at an empty one or at the end of the buffer.
std::vector<std::wstring> splitIds(const std::vector<wchar_t>& list) {
    std::vector<std::wstring> ids;
    auto at = list.begin();
    while (at != list.end() && *at != L'\0') {
        const auto end = std::find(at, list.end(), L'\0');
        ids.emplace_back(at, end);
        at = end == list.end() ? end : end + 1;
    }
    return ids;
}

}  // namespace

bool presentPciDevices(std::vector<PciDeviceNode>& out) {
    out.clear();
    const Cfgmgr32 cm;
    if (cm.listSize == nullptr || cm.list == nullptr || cm.locate == nullptr || cm.property == nullptr) return false;
    std::vector<wchar_t> list;
    // Devices may come between the two calls; the list is asked for again
    // when it has grown past the size just given.
    CONFIGRET result = CR_BUFFER_SMALL;
    for (int attempt = 0; attempt < 3 && result == CR_BUFFER_SMALL; ++attempt) {
        ULONG length = 0;
        if (cm.listSize(&length, L"PCI", kListFlags) != CR_SUCCESS) return false;
        list.assign(length + 1, L'\0');
        result = cm.list(L"PCI", list.data(), length, kListFlags);
    }
    if (result != CR_SUCCESS) return false;
    for (const std::wstring& id : splitIds(list)) {
        DEVINST node = 0;
        PciDeviceNode device;
        device.instanceId = id;
        if (locate(cm, id, node) && uint32Property(cm, node, kBusNumberKey, device.bus) &&
            uint32Property(cm, node, kAddressKey, device.address)) {
            out.push_back(std::move(device));
        }
    }
    return true;
}

bool devicePowerData(const std::wstring& instanceId, std::vector<std::uint8_t>& out) {
    out.clear();
    const Cfgmgr32 cm;
    DEVINST node = 0;
    if (cm.property == nullptr || !locate(cm, instanceId, node)) return false;
    std::uint8_t data[kPowerDataBytes] = {};
    DEVPROPTYPE type = 0;
    ULONG size = sizeof data;
    if (cm.property(node, &kPowerDataKey, &type, data, &size, 0) != CR_SUCCESS) return false;
    if (type != DEVPROP_TYPE_BINARY) return false;
    out.assign(data, data + std::min<ULONG>(size, sizeof data));
    return true;
}

}  // namespace plat
