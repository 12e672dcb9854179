// The tray icon's picture: the temperature as a number on a warning colour.
#pragma once

#include "platform/gdi.h"

plat::UniqueIcon makeTempIcon(double t);
