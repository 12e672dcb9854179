// The floor: the least that any tray temperature monitor with these sources
// must do, as a plain Win32 program with none of Ondravel's code, to hold the
// real program's per-tick cost against.
//
// It connects the two WMI namespaces and loads the GPU library once; then
// every 1000 ms it reads the GPU temperature, runs the thermal zone query,
// draws a 32 x 32 icon with the same GDI calls as the tray icon, hands it to
// the shell with NIM_MODIFY and repaints a 176-pixel-wide widget of the given
// number of lines. Nothing more: the line texts are formatted once per tick,
// the paint brush is made once, and the repaint erases nothing.
//
//   ondravel_floor.exe [--lines=N]     (1 to 4, default 1)
//
// The window is of the class "ODVFloor"; WM_CLOSE ends the program.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <wbemcli.h>

#include <cstdio>
#include <cwchar>
#include <iterator>

#include "bench/wine/floor_paint.h"

namespace {

constexpr wchar_t kClass[] = L"ODVFloor";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTickMs = 1000;
// Set as the tray entry's callback message; widgetProc has no case for it, so it goes to
// DefWindowProcW.
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr int kWidth = 176;
constexpr int kLineHeight = 22;
// Window height is kLineHeight per line plus kMargin above and below: one line gives 36 pixels,
// four give 102.
constexpr int kMargin = 7;
constexpr int kMaxLines = 4;
constexpr COLORREF kBackground = RGB(24, 26, 33);
constexpr COLORREF kText = RGB(235, 238, 245);
constexpr COLORREF kIconBack = RGB(28, 30, 38);
// Milliseconds that each IEnumWbemClassObject::Next call may wait for one zone object.
constexpr long kNextTimeoutMs = 4000;

// ---- the sources, connected and loaded once ---------------------------------

IWbemServices* g_zones = nullptr;    // ROOT\WMI
IWbemServices* g_storage = nullptr;  // ROOT\Microsoft\Windows\Storage, connected as a monitor would

using NvmlInit = int (*)();
using NvmlGetCount = int (*)(unsigned int*);
using NvmlGetHandle = int (*)(unsigned int, void**);
using NvmlGetTemperature = int (*)(void*, int, unsigned int*);
// Stays set even when a later step of start-up fails; gpuTemperature checks g_gpu first, so this
// is called only with a found device.
NvmlGetTemperature g_gpuTemperature = nullptr;
void* g_gpu = nullptr;

// Returns null when the connection fails; the proxy blanket is set only on a connected service,
// and the path string is freed either way.
IWbemServices* connect(IWbemLocator* locator, const wchar_t* ns) {
    IWbemServices* service = nullptr;
    BSTR path = SysAllocString(ns);
    if (SUCCEEDED(locator->ConnectServer(path, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &service))) {
        CoSetProxyBlanket(service, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    }
    SysFreeString(path);
    return service;
}

void connectWmi() {
    // COM and its process-wide security are set up once here, before the locator is created.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                         EOAC_NONE, nullptr);
    IWbemLocator* locator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(&locator)))) {
        // Both services stay null, so firstZone returns -1 on every tick.
        return;
    }
    g_zones = connect(locator, L"ROOT\\WMI");
    g_storage = connect(locator, L"ROOT\\Microsoft\\Windows\\Storage");
    // Each service holds its own reference, so the locator is released once both connections are
    // made.
    locator->Release();
}

void loadGpuLibrary() {
    wchar_t path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // The ten characters kept free are the nine of the appended file name and its terminating NUL.
    if (length == 0 || length + 10 >= MAX_PATH) return;
    std::wcscat(path, L"\\nvml.dll");
    // The load searches only the library's own folder and System32.
    HMODULE library = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return;
    const auto symbol = [library](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    const auto init = reinterpret_cast<NvmlInit>(symbol("nvmlInit_v2"));
    const auto count = reinterpret_cast<NvmlGetCount>(symbol("nvmlDeviceGetCount_v2"));
    const auto handle = reinterpret_cast<NvmlGetHandle>(symbol("nvmlDeviceGetHandleByIndex_v2"));
    g_gpuTemperature = reinterpret_cast<NvmlGetTemperature>(symbol("nvmlDeviceGetTemperature"));
    unsigned int devices = 0;
    // Any missing entry point, failed call or zero device count leaves g_gpu null, and only device
    // 0 is ever read. The library stays loaded for the rest of the process.
    if (init == nullptr || count == nullptr || handle == nullptr || g_gpuTemperature == nullptr || init() != 0 ||
        count(&devices) != 0 || devices == 0 || handle(0, &g_gpu) != 0) {
        g_gpu = nullptr;
    }
}

// ---- one reading ------------------------------------------------------------------

int gpuTemperature() {
    unsigned int t = 0;
    // A result of -1 stands for no reading; the tick prints it as it is, and makeIcon draws "--"
    // for it.
    if (g_gpu == nullptr || g_gpuTemperature(g_gpu, 0, &t) != 0) return -1;
    return static_cast<int>(t);
}

// The first zone's temperature in tenths of a kelvin, or -1.
int firstZone() {
    if (g_zones == nullptr) return -1;
    int first = -1;
    BSTR language = SysAllocString(L"WQL");
    BSTR query = SysAllocString(L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature");
    IEnumWbemClassObject* zones = nullptr;
    if (SUCCEEDED(g_zones->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                     &zones))) {
        IWbemClassObject* zone = nullptr;
        ULONG got = 0;
        // Objects come one at a time; the loop ends on anything but S_OK with exactly one object,
        // a timeout included.
        while (zones->Next(kNextTimeoutMs, 1, &zone, &got) == S_OK && got == 1) {
            VARIANT value;
            VariantInit(&value);
            // Every zone has both properties fetched, but only the first VT_I4 CurrentTemperature
            // is kept.
            if (zone->Get(L"CurrentTemperature", 0, &value, nullptr, nullptr) == S_OK && value.vt == VT_I4 &&
                first < 0) {
                first = value.lVal;
            }
            VariantClear(&value);
            // InstanceName is fetched and freed unread, so each zone costs both property reads.
            if (zone->Get(L"InstanceName", 0, &value, nullptr, nullptr) == S_OK) VariantClear(&value);
            zone->Release();
        }
        zones->Release();
    }
    SysFreeString(query);
    SysFreeString(language);
    return first;
}

// ---- what the user sees -------------------------------------------------------------

HWND g_widget = nullptr;
HFONT g_font = nullptr;
HBRUSH g_background = nullptr;
NOTIFYICONDATAW g_tray{};
int g_lineCount = 1;
wchar_t g_lines[kMaxLines][32] = {};

// The tray icon's drawing, call for call.
HICON makeIcon(int celsius) {
    constexpr RECT kSquare{0, 0, 32, 32};
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 32;
    // A negative height makes the section top-down; it has 32 bits per pixel with BI_RGB.
    info.bmiHeader.biHeight = -32;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    // The old bitmap and font are selected back before their handles are deleted and the memory DC
    // is freed.
    HGDIOBJ oldBitmap = SelectObject(memory, colour);
    HBRUSH brush = CreateSolidBrush(kIconBack);
    FillRect(memory, &kSquare, brush);
    // The brush and the font are created and deleted on every icon.
    DeleteObject(brush);
    HFONT font = CreateFontW(19, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Segoe UI");
    HGDIOBJ oldFont = SelectObject(memory, font);
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, RGB(255, 255, 255));
    wchar_t text[8] = L"--";
    if (celsius >= 0) std::swprintf(text, std::size(text), L"%d", celsius);
    RECT square = kSquare;
    DrawTextW(memory, text, -1, &square, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SelectObject(memory, oldFont);
    DeleteObject(font);
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    // The mask is 32 rows of 4 bytes, one bit per pixel; with every bit zero, the colour bitmap
    // shows everywhere.
    static const BYTE kNoMask[32 * 4] = {};
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, kNoMask);
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = mask;
    icon.hbmColor = colour;
    HICON result = CreateIconIndirect(&icon);
    // CreateIconIndirect copies both bitmaps, so they are deleted right after.
    DeleteObject(colour);
    DeleteObject(mask);
    ReleaseDC(nullptr, screen);
    return result;
}

void tick() {
    const int gpu = gpuTemperature();
    const int zone = firstZone();
    // The GPU line, then the board's, then as many more as the widget shows.
    std::swprintf(g_lines[0], std::size(g_lines[0]), L"GPU   %d\u2103", gpu);
    for (int i = 1; i < g_lineCount; ++i) {
        // Every line after the GPU's shows the first zone: 3132 tenths of a kelvin gives 313 - 273
        // = 40 by integer division, and with no zone the line shows -1.
        std::swprintf(g_lines[i], std::size(g_lines[i]), L"MB    %d\u2103", zone >= 0 ? zone / 10 - 273 : -1);
    }
    HICON old = g_tray.hIcon;
    g_tray.hIcon = makeIcon(gpu);
    g_tray.szTip[0] = L'\0';
    for (int i = 0; i < g_lineCount; ++i) {
        // Each append is bounded by the room left in szTip, so a long joined tip is cut short
        // rather than written past the array.
        if (i > 0) std::wcsncat(g_tray.szTip, L" / ", std::size(g_tray.szTip) - std::wcslen(g_tray.szTip) - 1);
        std::wcsncat(g_tray.szTip, g_lines[i], std::size(g_tray.szTip) - std::wcslen(g_tray.szTip) - 1);
    }
    Shell_NotifyIconW(NIM_MODIFY, &g_tray);
    // The old icon is destroyed only after the shell holds the new one.
    if (old != nullptr) DestroyIcon(old);
    // FALSE asks for no background erase.
    InvalidateRect(g_widget, nullptr, FALSE);
}

void paint(HWND window) {
    const wchar_t* lines[kMaxLines];
    // Only the first g_lineCount pointers are set, and paintPlainWidget is given that same count.
    for (int i = 0; i < g_lineCount; ++i) lines[i] = g_lines[i];
    paintPlainWidget(window, g_background, g_font, kText, lines, g_lineCount);
}

LRESULT CALLBACK widgetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Each timer message reads both sources and refreshes the icon, the tip and the widget.
    case WM_TIMER: tick(); return 0;
    case WM_PAINT: paint(window); return 0;
    // WM_CLOSE reaches DefWindowProcW, which destroys the window; this case then removes the tray
    // entry and ends the message loop.
    case WM_DESTROY:
        Shell_NotifyIconW(NIM_DELETE, &g_tray);
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

int linesFromCommandLine() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int lines = 1;
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        // The last --lines= argument wins, and text that is not a number gives 0.
        if (std::wcsncmp(argv[i], L"--lines=", 8) == 0) lines = _wtoi(argv[i] + 8);
    }
    LocalFree(argv);
    // The count is clamped to 1 to 4: --lines=0 gives 1 and --lines=9 gives 4.
    return lines < 1 ? 1 : lines > kMaxLines ? kMaxLines : lines;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    g_lineCount = linesFromCommandLine();
    connectWmi();
    loadGpuLibrary();

    g_font = CreateFontW(15, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Yu Gothic UI");
    g_background = CreateSolidBrush(kBackground);
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = widgetProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    // Placed 200 pixels in from the screen's right edge; 176 pixels wide and tall enough for the
    // chosen lines.
    g_widget = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClass, L"Floor", WS_POPUP,
                               GetSystemMetrics(SM_CXSCREEN) - 200, 40, kWidth, kLineHeight * g_lineCount + 2 * kMargin,
                               nullptr, nullptr, instance, nullptr);
    if (g_widget == nullptr) return 1;
    // The region is 200 pixels tall, taller than any window here (at most 102), so only the top
    // corners are rounded; the window owns the region afterwards.
    SetWindowRgn(g_widget, CreateRoundRectRgn(0, 0, kWidth + 1, 200, 14, 14), TRUE);
    ShowWindow(g_widget, SW_SHOW);

    g_tray.cbSize = sizeof g_tray;
    g_tray.hWnd = g_widget;
    g_tray.uID = 1;
    g_tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    g_tray.uCallbackMessage = kTrayMessage;
    // The first icon shows "--"; the tick right after replaces it.
    g_tray.hIcon = makeIcon(-1);
    Shell_NotifyIconW(NIM_ADD, &g_tray);
    // Set after NIM_ADD, since NIM_SETVERSION reads uVersion from the same structure.
    g_tray.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &g_tray);

    tick();  // the first reading is on screen before the first timer tick
    SetTimer(g_widget, kTimerId, kTickMs, nullptr);
    MSG msg;
    // GetMessageW returns 0 on the WM_QUIT posted from WM_DESTROY and -1 on error; either ends the
    // loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The icon and both services are released before COM is shut down.
    if (g_tray.hIcon != nullptr) DestroyIcon(g_tray.hIcon);
    if (g_storage != nullptr) g_storage->Release();
    if (g_zones != nullptr) g_zones->Release();
    CoUninitialize();
    return 0;
}
