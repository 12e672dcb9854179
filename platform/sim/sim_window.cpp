// Window classes and windows: creation, geometry, destruction, text and the
// default window procedure.
//
// Geometry: Window::rect is in screen coordinates. A window with a caption
// has a nominal frame of 16 x 39 pixels (8 left, 8 right, 31 top including
// the caption, 8 bottom); a client edge takes 2 pixels on each side. A child
// is placed in its parent's client coordinates and moves with its parent.
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/sim/sim_state.h"
#include "platform/win_constants.h"
#include "platform/window.h"

namespace {

using sim::detail::findWindow;
using sim::detail::folded;
using sim::detail::WindowRecord;

// Nominal frame of a captioned window: the client area starts 8 right and 31 down from the window
// corner and is 16 narrower and 39 shorter, so an 800 x 600 window has a 784 x 561 client area.
constexpr std::int32_t kFrameLeft = 8;
constexpr std::int32_t kFrameTop = 31;
constexpr std::int32_t kFrameWidth = 16;
constexpr std::int32_t kFrameHeight = 39;
constexpr std::int32_t kClientEdge = 2;
// Used for a top-level window given kCwUseDefault; a child given it gets 0 for position or size
// instead.
constexpr std::int32_t kDefaultX = 100;
constexpr std::int32_t kDefaultY = 100;
constexpr std::int32_t kDefaultWidth = 800;
constexpr std::int32_t kDefaultHeight = 600;

// Registered classes in registration order; every lookup compares names case-folded.
std::vector<sim::WindowClassRecord> g_classes;
// Records stay after destruction, marked destroyed, and are freed only by resetWindows.
std::map<plat::WindowHandle, std::unique_ptr<WindowRecord>> g_windows;
// Creation order, which childrenOf, topLevelWindows and windowsOfClass follow; g_windows itself is
// ordered by handle value.
std::vector<plat::WindowHandle> g_creationOrder;
// Offset the next caption drag moves the window by; the first WM_NCLBUTTONDOWN on a caption uses
// it and sets it back to zero.
plat::Point g_dragOffset;

// Edit and button count as classes that already exist: they cannot be registered, and windows of
// them are created with no procedure.
bool isSystemClass(const std::wstring& name) {
    const std::wstring f = folded(name);
    return f == L"edit" || f == L"button";
}

const plat::WindowClass* findClass(const std::wstring& name) {
    const std::wstring f = folded(name);
    for (const auto& record : g_classes)
        if (folded(record.windowClass.name) == f) return &record.windowClass;
    return nullptr;
}

// Unlike findWindow, hides destroyed windows, so every plat call treats a destroyed window as an
// unknown one.
WindowRecord* liveWindow(plat::WindowHandle handle) {
    WindowRecord* record = findWindow(handle);
    return record != nullptr && !record->window.destroyed ? record : nullptr;
}

// The window corner, plus the frame when all of kWsCaption's bits are set, plus the client edge; a
// captioned window at (100, 100) with a client edge has its client origin at (110, 133).
plat::Point clientOrigin(const sim::Window& w) {
    plat::Point origin{w.rect.left, w.rect.top};
    if ((w.style & win::kWsCaption) == win::kWsCaption) {
        origin.x += kFrameLeft;
        origin.y += kFrameTop;
    }
    if ((w.exStyle & win::kWsExClientEdge) != 0) {
        origin.x += kClientEdge;
        origin.y += kClientEdge;
    }
    return origin;
}

// Where (x, y) given to CreateWindowEx lies on the screen.
plat::Point screenPoint(const sim::Window& w, std::int32_t x, std::int32_t y) {
    if ((w.style & win::kWsChild) != 0) {
        // A child whose parent has no record falls back to taking (x, y) as screen coordinates.
        if (WindowRecord* parent = findWindow(w.parent)) {
            const plat::Point origin = clientOrigin(parent->window);
            return {origin.x + x, origin.y + y};
        }
    }
    return {x, y};
}

std::vector<plat::WindowHandle> childrenOf(plat::WindowHandle parent) {
    std::vector<plat::WindowHandle> out;
    for (plat::WindowHandle h : g_creationOrder) {
        WindowRecord* r = findWindow(h);
        if (r != nullptr && !r->window.destroyed && r->window.parent == parent) out.push_back(h);
    }
    return out;
}

// Shifts the window and every live descendant by the same amount, so children keep their place in
// their parents; a zero shift returns at once.
void moveTree(plat::WindowHandle handle, std::int32_t dx, std::int32_t dy) {
    WindowRecord* r = findWindow(handle);
    if (r == nullptr || (dx == 0 && dy == 0)) return;
    r->window.rect.left += dx;
    r->window.rect.right += dx;
    r->window.rect.top += dy;
    r->window.rect.bottom += dy;
    for (plat::WindowHandle child : childrenOf(handle)) moveTree(child, dx, dy);
}

// WM_DESTROY reaches the window before its children, as on Windows; all are
// marked destroyed once every message has been delivered.
void destroyTree(plat::WindowHandle handle) {
    WindowRecord* r = findWindow(handle);
    // The destroying flag stops a second pass when a procedure destroys the window again during
    // WM_DESTROY, and makes destroyWindow refuse that call.
    if (r == nullptr || r->destroying || r->window.destroyed) return;
    r->destroying = true;
    r->window.visible = false;
    r->window.foreground = false;
    if (r->window.proc != nullptr) r->window.proc(handle, win::kWmDestroy, 0, 0);
    for (plat::WindowHandle child : childrenOf(handle)) destroyTree(child);
    // Set only after the children's WM_DESTROY, so while those messages run the parent still
    // counts as live.
    r->window.destroyed = true;
    r->window.timers.clear();
    if (r->region != nullptr) {
        sim::detail::freeWindowRegion(r->region);
        r->region = nullptr;
        r->window.hasRegion = false;
    }
}

}  // namespace

namespace sim::detail {

WindowRecord* findWindow(plat::WindowHandle handle) {
    auto it = g_windows.find(handle);
    return it == g_windows.end() ? nullptr : it->second.get();
}

std::vector<plat::WindowHandle> topLevelWindows() {
    std::vector<plat::WindowHandle> out;
    for (plat::WindowHandle h : g_creationOrder) {
        WindowRecord* r = findWindow(h);
        if (r != nullptr && !r->window.destroyed && (r->window.style & win::kWsChild) == 0) out.push_back(h);
    }
    return out;
}

bool isForeground(plat::WindowHandle handle) {
    WindowRecord* r = liveWindow(handle);
    return r != nullptr && r->window.foreground;
}

void resetWindows() {
    // Frees the regions of windows never destroyed too; no WM_DESTROY is sent to any window.
    for (auto& [handle, record] : g_windows)
        if (record->region != nullptr) freeWindowRegion(record->region);
    g_windows.clear();
    g_creationOrder.clear();
    g_classes.clear();
    g_dragOffset = {};
    resetMessages();
    resetScreen();
}

}  // namespace sim::detail

namespace plat {

ModuleHandle currentModule() {
    static char module;
    return reinterpret_cast<ModuleHandle>(&module);
}

// Fails before fault injection on an empty name, a null procedure, a name already registered (in
// any case) or a system class name.
bool registerWindowClass(const WindowClass& windowClass) {
    if (windowClass.name.empty() || windowClass.proc == nullptr) return false;
    if (findClass(windowClass.name) != nullptr || isSystemClass(windowClass.name)) return false;
    if (sim::detail::failsNow("RegisterClassW", windowClass.name)) return false;
    g_classes.push_back({windowClass});
    return true;
}

WindowHandle createWindow(const WindowSpec& spec) {
    const WindowClass* windowClass = findClass(spec.className);
    // Checks run in order: a known class, a live parent, a parent for a child style, then fault
    // injection; nothing is stored until all pass.
    if (windowClass == nullptr && !isSystemClass(spec.className)) return nullptr;
    if (spec.parent != nullptr && liveWindow(spec.parent) == nullptr) return nullptr;
    if ((spec.style & win::kWsChild) != 0 && spec.parent == nullptr) return nullptr;
    if (sim::detail::failsNow("CreateWindowExW", spec.className)) return nullptr;

    auto record = std::make_unique<WindowRecord>();
    sim::Window& w = record->window;
    w.className = windowClass != nullptr ? windowClass->name : spec.className;
    w.title = spec.title;
    w.style = spec.style;
    w.exStyle = spec.exStyle;
    w.parent = spec.parent;
    w.controlId = spec.controlId;
    w.proc = windowClass != nullptr ? windowClass->proc : nullptr;
    w.topmost = (spec.exStyle & win::kWsExTopmost) != 0;

    const bool child = (spec.style & win::kWsChild) != 0;
    const bool defaultPos = spec.x == win::kCwUseDefault;
    const bool defaultSize = spec.width == win::kCwUseDefault;
    // kCwUseDefault in x decides both coordinates, and in width both dimensions; explicit sizes
    // below zero become 0. A top-level window with default position and size gets the rect (100,
    // 100, 900, 700).
    const std::int32_t x = defaultPos ? (child ? 0 : kDefaultX) : spec.x;
    const std::int32_t y = defaultPos ? (child ? 0 : kDefaultY) : spec.y;
    const std::int32_t width = defaultSize ? (child ? 0 : kDefaultWidth) : std::max(spec.width, 0);
    const std::int32_t height = defaultSize ? (child ? 0 : kDefaultHeight) : std::max(spec.height, 0);
    const Point at = screenPoint(w, x, y);
    w.rect = {at.x, at.y, at.x + width, at.y + height};

    // Stored and ordered before WM_CREATE, so the procedure can already pass its handle to every
    // other call.
    const auto handle = sim::detail::newHandle<WindowHandle>();
    const WindowProc proc = w.proc;
    g_windows.emplace(handle, std::move(record));
    g_creationOrder.push_back(handle);

    // A -1 from WM_CREATE sends WM_DESTROY to the window and its children and fails the call; the
    // record stays, marked destroyed.
    if (proc != nullptr && proc(handle, win::kWmCreate, 0, 0) == -1) {
        destroyTree(handle);
        return nullptr;
    }
    WindowRecord* created = liveWindow(handle);
    if (created == nullptr) return nullptr;  // destroyed while it was being created
    // Made visible only after WM_CREATE, so the window is hidden while WM_CREATE runs.
    if ((spec.style & win::kWsVisible) != 0) created->window.visible = true;
    return handle;
}

bool destroyWindow(WindowHandle window) {
    WindowRecord* r = liveWindow(window);
    // Refuses an unknown or destroyed window and one whose destruction is under way.
    if (r == nullptr || r->destroying) return false;
    destroyTree(window);
    return true;
}

void setWindowVisible(WindowHandle window, bool visible) {
    if (WindowRecord* r = liveWindow(window)) r->window.visible = visible;
}

bool setWindowTopmost(WindowHandle window, bool topmost) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr || sim::detail::failsNow("SetWindowPos", L"topmost")) return false;
    r->window.topmost = topmost;
    r->window.exStyle = topmost ? r->window.exStyle | win::kWsExTopmost : r->window.exStyle & ~win::kWsExTopmost;
    return true;
}

bool resizeWindow(WindowHandle window, std::int32_t width, std::int32_t height) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr || sim::detail::failsNow("SetWindowPos", L"size")) return false;
    sim::Window& w = r->window;
    // resizeCalls counts every successful call and resizes only those that change the size; the
    // top-left corner stays and children do not move.
    ++w.resizeCalls;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != w.rect.width() || height != w.rect.height()) ++w.resizes;
    w.rect.right = w.rect.left + width;
    w.rect.bottom = w.rect.top + height;
    return true;
}

bool moveWindow(WindowHandle window, std::int32_t x, std::int32_t y) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr || sim::detail::failsNow("SetWindowPos", L"move")) return false;
    // Turns the absolute screen position into a shift of the whole tree: moving from left 100 to x
    // 150 moves every descendant 50 to the right too.
    moveTree(window, x - r->window.rect.left, y - r->window.rect.top);
    return true;
}

bool getWindowRect(WindowHandle window, Rect& out) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr || sim::detail::failsNow("GetWindowRect")) return false;
    out = r->window.rect;
    return true;
}

bool getClientRect(WindowHandle window, Rect& out) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr || sim::detail::failsNow("GetClientRect")) return false;
    const sim::Window& w = r->window;
    // The frame and the client edge are taken off and the result clamped at 0, with the origin
    // always at (0, 0); a captioned 800 x 600 window with a client edge gives 780 x 557.
    std::int32_t width = w.rect.width();
    std::int32_t height = w.rect.height();
    if ((w.style & win::kWsCaption) == win::kWsCaption) {
        width -= kFrameWidth;
        height -= kFrameHeight;
    }
    if ((w.exStyle & win::kWsExClientEdge) != 0) {
        width -= 2 * kClientEdge;
        height -= 2 * kClientEdge;
    }
    out = {0, 0, std::max(width, 0), std::max(height, 0)};
    return true;
}

void invalidateWindow(WindowHandle window, bool) {
    // Only counts the call, for tests to read.
    if (WindowRecord* r = liveWindow(window)) ++r->window.invalidations;
}

void setWindowRegion(WindowHandle window, UniqueRegion region, bool) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr || sim::detail::failsNow("SetWindowRgn")) return;  // the caller's owner deletes the region
    // Past the checks, any old region is freed first, and a null region just leaves the window
    // without one.
    if (r->region != nullptr) sim::detail::freeWindowRegion(r->region);
    r->region = nullptr;
    r->window.hasRegion = false;
    if (!region) return;
    const sim::detail::RegionShape shape = sim::detail::adoptRegion(region.get());
    // Released from the caller's owner only after adoptRegion, so the window becomes the one
    // owner; destroyTree, resetWindows or the next setWindowRegion frees it.
    r->region = region.release();
    r->window.hasRegion = true;
    r->window.regionRect = shape.rect;
    r->window.regionEllipseWidth = shape.ellipseWidth;
    r->window.regionEllipseHeight = shape.ellipseHeight;
}

void setWindowText(WindowHandle window, const std::wstring& text) {
    WindowRecord* r = liveWindow(window);
    if (r != nullptr && !sim::detail::failsNow("SetWindowTextW")) r->window.title = text;
}

std::wstring getWindowText(WindowHandle window) {
    WindowRecord* r = liveWindow(window);
    return r != nullptr && !sim::detail::failsNow("GetWindowTextW") ? r->window.title : std::wstring();
}

void setForegroundWindow(WindowHandle window) {
    if (liveWindow(window) == nullptr || sim::detail::failsNow("SetForegroundWindow")) return;
    // Afterwards exactly this window is foreground; every other record, destroyed ones included,
    // is cleared.
    for (auto& [handle, record] : g_windows) record->window.foreground = handle == window;
}

std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr) return 0;
    // Calls the procedure at once on the caller's stack; a window with no procedure goes to
    // defWindowProc, and a destroyed one returns 0.
    if (r->window.proc != nullptr) return r->window.proc(window, message, wParam, lParam);
    return defWindowProc(window, message, wParam, lParam);
}

std::intptr_t defWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr) return 0;
    // Only close, a caption click and set-font do anything here; every message returns 0.
    switch (message) {
    case win::kWmClose: destroyWindow(window); break;
    case win::kWmNcLButtonDown:
        if (wParam == win::kHtCaption) {
            // The system move loop: the user drags by the offset the test set.
            const plat::Point offset = std::exchange(g_dragOffset, plat::Point{});
            moveTree(window, offset.x, offset.y);
        }
        break;
    case win::kWmSetFont: r->window.font = reinterpret_cast<FontHandle>(wParam); break;
    default: break;
    }
    return 0;
}

bool setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs) {
    WindowRecord* r = liveWindow(window);
    if (r == nullptr || sim::detail::failsNow("SetTimer")) return false;
    auto& timers = r->window.timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const sim::Timer& t) { return t.id == id; });
    // An id already set gets the new period instead of a second timer; destroyTree clears all
    // timers.
    if (it != timers.end())
        it->periodMs = periodMs;
    else
        timers.push_back({id, periodMs});
    return true;
}

}  // namespace plat

namespace sim {

// Only the next caption click uses it, and defWindowProc then sets it back to zero.
void setDragOffset(std::int32_t dx, std::int32_t dy) { g_dragOffset = {dx, dy}; }

const std::vector<WindowClassRecord>& registeredClasses() { return g_classes; }

// Finds destroyed windows too, unlike the plat calls.
Window* window(plat::WindowHandle handle) {
    WindowRecord* r = detail::findWindow(handle);
    return r != nullptr ? &r->window : nullptr;
}

std::vector<plat::WindowHandle> windowsOfClass(const std::wstring& className) {
    const std::wstring f = detail::folded(className);
    std::vector<plat::WindowHandle> out;
    for (plat::WindowHandle h : g_creationOrder) {
        WindowRecord* r = detail::findWindow(h);
        if (r != nullptr && !r->window.destroyed && detail::folded(r->window.className) == f) out.push_back(h);
    }
    return out;
}

int liveWindows() {
    int count = 0;
    // Counts every record not marked destroyed, child windows included.
    for (const auto& [handle, record] : g_windows) count += record->window.destroyed ? 0 : 1;
    return count;
}

const PaintRecord* lastPaint(plat::WindowHandle window) {
    WindowRecord* r = detail::findWindow(window);
    // Null when the window is unknown or has no recorded paint yet.
    return r != nullptr && r->lastPaint ? &*r->lastPaint : nullptr;
}

}  // namespace sim
