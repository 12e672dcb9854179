// The tray entry in the shell: added at start-up, and added again whenever the
// shell has lost it (a restarted shell, a shell that was not there yet).
#pragma once

#include <cstdint>

#include "platform/types.h"

// Registers "TaskbarCreated" and lets it through the widget's message filter:
// the program runs elevated and the shell does not, so without the filter the
// system would drop the shell's message on its way here.
void watchForShellRestart(plat::WindowHandle widget);

// True for the registered "TaskbarCreated"; never for a message when the
// registration failed.
bool isTaskbarCreated(std::uint32_t message);

// Fills g_nid for the widget with the no-reading picture and the tip
// "Ondravel", and adds it.
void addTrayEntry();

// Hands g_nid, with its current picture and tip, to the shell: a modification
// while the shell holds the entry, else the entry is added again. A failed
// modification counts as the entry gone: the next call adds it.
void publishTrayEntry();

// "TaskbarCreated": the shell is new and holds no entry of ours.
void onTaskbarCreated();
