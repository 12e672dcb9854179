// Bringing the tray icon, its tooltip and the widget into line with the
// readings, once per tick.
#pragma once

void updateTrayAndWidget();
