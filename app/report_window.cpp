#include "app/report_window.h"

#include "app/shell_state.h"
#include "platform/clipboard.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "reports/reports.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"

namespace {

plat::WindowHandle g_dialog = nullptr;  // the report window; null while none is open
plat::WindowHandle g_edit = nullptr;    // its text box
// The report of the last openDialog, kept after the window closes; any mode
// but the temperature detail shows the hardware report.
ReportMode g_dialogMode = ReportMode::Temperature;
// The window class as start-up registered it, and whether that succeeded: a
// registration that failed is tried again when a report is asked for, so
// that one failure at start-up does not keep the reports shut for the run.
plat::WindowClass g_reportClass;
bool g_reportClassRegistered = false;

constexpr std::int32_t kDialogWidth = 540;
constexpr std::int32_t kDialogHeight = 440;

constexpr std::uintptr_t kRefreshId = 201;
constexpr std::uintptr_t kCopyId = 202;
constexpr std::uintptr_t kCloseId = 203;

constexpr std::int32_t kButtonTop = 360;
constexpr std::int32_t kButtonWidth = 90;
constexpr std::int32_t kButtonHeight = 28;

plat::WindowHandle createChild(plat::WindowHandle parent, const wchar_t* className, const wchar_t* text,
                               std::uint32_t style, std::uint32_t exStyle, plat::Rect place, std::uintptr_t id) {
    plat::WindowSpec spec;
    spec.exStyle = exStyle;
    spec.className = className;
    spec.title = text;
    spec.style = style;
    spec.x = place.left;
    spec.y = place.top;
    spec.width = place.width();
    spec.height = place.height();
    spec.parent = parent;
    spec.controlId = id;
    spec.instance = plat::currentModule();
    return plat::createWindow(spec);
}

void createButton(plat::WindowHandle parent, const wchar_t* text, std::int32_t x, std::uintptr_t id) {
    createChild(parent, L"BUTTON", text, win::kWsChild | win::kWsVisible, 0,
                plat::Rect{x, kButtonTop, x + kButtonWidth, kButtonTop + kButtonHeight}, id);
}

void createControls(plat::WindowHandle dialog) {
    // No ES_AUTOHSCROLL: long lines wrap at the box's width.
    g_edit = createChild(dialog, L"EDIT", L"",
                         win::kWsChild | win::kWsVisible | win::kWsVScroll | win::kEsMultiline | win::kEsReadOnly,
                         win::kWsExClientEdge, plat::Rect{10, 10, 510, 350}, 0);
    if (g_edit) plat::sendMessage(g_edit, win::kWmSetFont, reinterpret_cast<std::uintptr_t>(g_font.get()), 1);
    createButton(dialog, L"更新", 10, kRefreshId);
    createButton(dialog, L"コピー", 110, kCopyId);
    createButton(dialog, L"閉じる", 420, kCloseId);
}

void copyReportText(plat::WindowHandle dialog) {
    if (!g_edit) return;
    const std::wstring text = plat::getWindowText(g_edit);
    // The text and its terminating zero; a busy clipboard is left alone.
    plat::copyTextToClipboard(dialog, text.c_str(), text.size() + 1);
}

}  // namespace

void registerReportClass(plat::ModuleHandle module, plat::IconHandle appIcon) {
    g_reportClass = plat::WindowClass{kReportClass, 0, DialogProc, module, appIcon, win::kColorBtnFace + 1};
    g_reportClassRegistered = plat::registerWindowClass(g_reportClass);
}

void openDialog(ReportMode mode, const std::wstring& title) {
    g_dialogMode = mode;
    if (g_dialog) {
        plat::setWindowText(g_dialog, title);
        fillDialog();
        plat::setForegroundWindow(g_dialog);
        return;
    }
    if (!g_reportClassRegistered && g_reportClass.proc != nullptr)
        g_reportClassRegistered = plat::registerWindowClass(g_reportClass);
    plat::WindowSpec spec;
    spec.exStyle = win::kWsExTopmost;
    spec.className = kReportClass;
    spec.title = title;
    spec.style = win::kWsCaption | win::kWsSysMenu;
    spec.x = win::kCwUseDefault;
    spec.y = win::kCwUseDefault;
    spec.width = kDialogWidth;
    spec.height = kDialogHeight;
    spec.instance = plat::currentModule();
    // WM_CREATE builds the controls and the first text before this returns,
    // so the window never shows up empty.
    g_dialog = plat::createWindow(spec);
    if (g_dialog) plat::setWindowVisible(g_dialog, true);
}

void fillDialog() {
    if (!g_edit) return;
    refreshSensors(true);
    const std::wstring text = g_dialogMode == ReportMode::Temperature ? buildTempReport() : buildSpecReport();
    plat::setWindowText(g_edit, text);
}

std::intptr_t DialogProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    switch (message) {
    case win::kWmCreate:
        createControls(window);
        fillDialog();
        return 0;
    case win::kWmClose: plat::destroyWindow(window); return 0;
    case win::kWmDestroy:
        g_dialog = nullptr;
        g_edit = nullptr;
        return 0;
    case win::kWmCommand:
        switch (wParam & 0xFFFF) {
        case kRefreshId: fillDialog(); break;
        case kCopyId: copyReportText(window); break;
        case kCloseId: plat::destroyWindow(window); break;
        default: break;
        }
        return 0;
    default: return plat::defWindowProc(window, message, wParam, lParam);
    }
}

void resetReportWindowState() {
    if (g_dialog) plat::destroyWindow(g_dialog);
    g_dialog = nullptr;
    g_edit = nullptr;
    g_dialogMode = ReportMode::Temperature;
    g_reportClass = plat::WindowClass{};
    g_reportClassRegistered = false;
}
