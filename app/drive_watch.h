// The drive list follows the disks: a disk that arrives or goes asks for the
// drives to be discovered again.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Registers the widget for disk arrivals and removals. Top-level windows hear
// of every change of the device tree (DBT_DEVNODES_CHANGED) and of volumes
// unasked; a disk's own arrival or removal (a disk without a volume, one taken
// offline) comes only to a window that registered for the disk interface.
void hearDiskChanges(plat::WindowHandle widget);

// Ends the registration, which must not outlive the widget.
void stopHearingDiskChanges();

// WM_DEVICECHANGE: a changed device tree, or a device (a disk or a volume)
// that arrived or is gone, requests a new discovery. A burst of messages is
// one request. The message's data are not read: the events the widget hears
// concern disks, volumes, or the device tree at large, and a request too many
// costs one discovery at the next drive pass.
void onDeviceChange(std::uintptr_t event);
