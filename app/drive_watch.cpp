/*
 * Holds the widget's one disk-interface registration and turns the device-change events it brings
 * into a request for a new drive discovery.
 */
#include "app/drive_watch.h"

#include "platform/device_notices.h"
#include "platform/win_constants.h"
#include "sensors/drive_discovery.h"

namespace {

plat::DeviceNotices g_diskNotices;

}  // namespace

void hearDiskChanges(plat::WindowHandle widget) { g_diskNotices = plat::startDiskNotices(widget); }

void stopHearingDiskChanges() { g_diskNotices.reset(); }

void onDeviceChange(std::uintptr_t event) {
    // Any other event, such as a query or a pending removal, requests nothing.
    if (event == win::kDbtDevNodesChanged || event == win::kDbtDeviceArrival || event == win::kDbtDeviceRemoveComplete)
        requestDriveRediscovery();
}
