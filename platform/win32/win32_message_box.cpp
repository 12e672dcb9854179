// Message boxes through user32.
#include "platform/message_box.h"

#include <windows.h>

namespace plat {

bool messageBox(WindowHandle owner, const std::wstring& text, const std::wstring& title, std::uint32_t style) {
    return MessageBoxW(reinterpret_cast<HWND>(owner), text.c_str(), title.c_str(), style) != 0;
}

}  // namespace plat
