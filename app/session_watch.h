// Nothing is read while nobody can look: the session's lock and connection,
// as the system reports them to the widget.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Registers the widget for this session's changes.
void hearSessionChanges(plat::WindowHandle widget);

// Called by every tick. A registration that failed is tried again once a
// minute: at logon the session service may not have started yet, and without
// it the program would read all night behind a locked screen, for the rest of
// its run.
void retrySessionChanges(plat::WindowHandle widget, std::int32_t tick);

// Ends the registration, which must not outlive the widget.
void stopHearingSessionChanges();

// WM_WTSSESSION_CHANGE. A lock or a disconnection (console or remote) sets
// the session away; while it is, ticks read nothing and draw nothing. The
// first unlock or connection after it brings the session back, with one full
// refresh at once, drives included, and the tray and the widget redrawn.
// Any of the three counts, whichever comes first: a return missed would cost
// the readings for the rest of the run, a return taken a little early (a
// connection before the unlock) only the reads of today.
void onSessionChange(std::uintptr_t event);

bool sessionAway();

// Back to the state before start-up, the registration ended. For tests.
void resetSessionWatch();
