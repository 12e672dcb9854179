// Notices of disks that arrive or go away (user32's device notifications).
#pragma once

#include "platform/types.h"
#include "platform/unique_handle.h"

namespace plat {

struct DeviceNoticeTag;
using DeviceNoticeHandle = DeviceNoticeTag*;  // HDEVNOTIFY

// UnregisterDeviceNotification.
void stopDeviceNotices(DeviceNoticeHandle registration);
using DeviceNotices = UniqueHandle<DeviceNoticeHandle, &stopDeviceNotices>;

// RegisterDeviceNotificationW for the disk device interface
// (GUID_DEVINTERFACE_DISK): the window receives WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL and DBT_DEVICEREMOVECOMPLETE as disks come and go, which
// the system does not broadcast to top-level windows unasked. Empty on
// failure.
DeviceNotices startDiskNotices(WindowHandle window);

}  // namespace plat
