// The floor's paint of its widget, in plain Win32: the background from a
// brush kept for the whole run, the lines in one colour in their 22-pixel
// bands. Shared by the floor and by the timing of the program's extra paint
// work, which is measured against it.
#pragma once

#include <windows.h>

inline void paintPlainWidget(HWND window, HBRUSH background, HFONT font, COLORREF text, const wchar_t* const* lines,
                             int lineCount) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, background);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, text);
    for (int i = 0; i < lineCount; ++i) {
        RECT band{12, 7 + 22 * i, client.right - 8, 7 + 22 * (i + 1)};
        DrawTextW(dc, lines[i], -1, &band, DT_SINGLELINE | DT_VCENTER);
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}
