// The tray entry in the shell: added at start-up, and added again whenever the
// shell has lost it (a restarted shell, a shell that was not there yet). The
// entry, its picture and what the shell last told about it are kept in
// tray_entry.cpp alone; the rest of the program goes through these functions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/types.h"

// Registers "TaskbarCreated" and lets it through the widget's message filter:
// the program runs elevated and the shell does not, so without the filter the
// system would drop the shell's message on its way here.
void watchForShellRestart(plat::WindowHandle widget);

// True for the registered "TaskbarCreated"; never for a message when the
// registration failed.
bool isTaskbarCreated(std::uint32_t message);

// Fills g_nid for `widget` with the no-reading picture and the tip
// "Ondravel", and adds it.
void addTrayEntry(plat::WindowHandle widget);

// The entry shows `picture` and `tip` (cut to the shell's 127 characters) from
// now on: a modification while the shell holds the entry, else the entry is
// added again. A failed modification counts as the entry gone: the next call
// adds it. The picture shown before is destroyed once the shell has been
// handed the new one.
void updateTrayEntry(plat::UniqueIcon picture, const std::wstring& tip);

// "TaskbarCreated": the shell is new and holds no entry of ours.
void onTaskbarCreated();

// The widget's end: the entry leaves the shell and its last picture is
// destroyed.
void removeTrayEntry();

// The one event by which the shell reports a right-click on the entry:
// WM_CONTEXTMENU when it took version 4, else WM_RBUTTONUP.
std::uint32_t trayRightClickEvent();

// The picture the entry shows, owned here; null before the entry is added
// and after it is removed.
plat::IconHandle trayPicture();

// Back to no entry and no registered shell message, the picture destroyed.
// For tests.
void resetTrayEntry();
