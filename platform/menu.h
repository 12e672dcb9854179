// Pop-up menus (user32): built item by item, tracked at a point, destroyed by
// their owner.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/unique_handle.h"

namespace plat {

void destroyMenu(MenuHandle menu);
using UniqueMenu = UniqueHandle<MenuHandle, destroyMenu>;

UniqueMenu createPopupMenu();
// An enabled text item, with a check mark or without.
bool appendMenuItem(MenuHandle menu, std::uintptr_t id, const std::wstring& text, bool checked = false);
bool appendMenuSeparator(MenuHandle menu);
// Shows the menu with its top-left corner at `at`, its items chosen with
// either mouse button, and returns once it has closed; the chosen command
// reaches `owner` afterwards as WM_COMMAND.
void trackPopupMenu(MenuHandle menu, Point at, WindowHandle owner);

}  // namespace plat
