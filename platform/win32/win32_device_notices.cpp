// Disk arrival and removal notices through user32.
#include "platform/device_notices.h"

#include <windows.h>
#include <dbt.h>
// The disk interface's GUID defined here, not only declared.
#include <initguid.h>
#include <winioctl.h>

namespace plat {

DeviceNotices startDiskNotices(WindowHandle window) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_DISK;
    const HDEVNOTIFY registration =
        RegisterDeviceNotificationW(reinterpret_cast<HWND>(window), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    return DeviceNotices(static_cast<DeviceNoticeHandle>(registration));
}

void stopDeviceNotices(DeviceNoticeHandle registration) {
    UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(registration));
}

}  // namespace plat
