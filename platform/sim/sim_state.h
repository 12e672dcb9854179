// Internals shared by the files of the simulated machine. Each file keeps its
// own part of the machine in file-scope state; only what another part needs
// (windows for painting and regions, GDI regions for windows, posted messages
// for menus) is reachable through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim.h"

namespace sim::detail {

// A misuse the real platform would punish unpredictably (a handle used after
// it was freed, an object deleted twice): stop at once so the test fails at
// the fault instead of passing over it.
[[noreturn]] void misuse(const std::string& what);

// Case-folded copy for the names Windows compares case-insensitively.
std::wstring folded(const std::wstring& text);

// Bumped by reset(): handles opened on an earlier machine no longer reach
// anything on the new one.
std::uint64_t machineGeneration();

// Handle values for windows, DCs, GDI objects, icons and menus: never reused,
// so a stale handle can never reach a newer object, and a freed one is told
// apart from one that never existed.
std::uintptr_t newHandleValue();
bool wasEverIssued(std::uintptr_t value);
template <class Handle>
Handle newHandle() {
    return reinterpret_cast<Handle>(newHandleValue());
}

// Per-part resets, called by sim::reset().
void resetRegistry();
void resetDevices();
void resetPnp();
void clearPnpLog();  // part of clearDeviceLogs()
void resetWmi();
void resetLibraries();
void resetClock();
void resetProcess();
void resetScheduler();
void resetUser();
void resetFiles();
void resetMessageBoxes();
void resetWindows();  // also resets messages and the screen
void resetMessages();
void resetScreen();
void resetMenus();
void resetTray();
void resetShell();
void resetClipboard();
void resetSystemInfo();  // also resets the DXGI adapters
void resetAdapters();
void resetFaults();
void resetNotices();

// ---- fault injection ----
// Every call of the machine that can fail on Windows passes here, most of
// them once it is clear that they would succeed: counted while a count runs,
// and failed when it is the planned call. 0: the call goes on; else the way (1 .. ways) it fails.
// `about` tells calls of one name apart in the count (a value name, a path).
int injectedFault(const char* call, int ways = 1, std::wstring_view about = {});
inline bool failsNow(const char* call, std::wstring_view about = {}) { return injectedFault(call, 1, about) != 0; }

// ---- objects made and given back inside the Win32 layer's calls ----
// What the Win32 layer holds in an owner for the length of one call (or
// hands to the program), beyond the kinds with handles of their own here:
// each is counted from its making to its release, so that a path that would
// leave one behind shows in sim::liveObjects().
enum class Kind { ComObject, Bstr, GlobalBlock, RegistryKey, Module };
void made(Kind kind);
void released(Kind kind);  // misuse when none of the kind is live
int live(Kind kind);
// One object of the kind for as long as this lives: the counterpart of an
// owner in the Win32 layer.
template <Kind K>
struct Counted {
    Counted() { made(K); }
    ~Counted() { released(K); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

// ---- windows ----
struct WindowRecord {
    Window window;
    std::optional<PaintRecord> currentPaint;  // between BeginPaint and EndPaint
    std::optional<PaintRecord> lastPaint;
    plat::RegionHandle region = nullptr;  // owned by the window
    bool destroying = false;
};
// The record of a window of the current machine (destroyed ones included),
// or null.
WindowRecord* findWindow(plat::WindowHandle handle);
bool isForeground(plat::WindowHandle handle);
void postMessage(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Live windows that are not child windows (owned pop-ups are top-level too),
// in the order they were created.
std::vector<plat::WindowHandle> topLevelWindows();

// ---- tray ----
// Every entry gone at once, as when the shell ends.
void dropTrayEntries();

// ---- GDI regions handed to windows ----
struct RegionShape {
    plat::Rect rect;
    std::int32_t ellipseWidth = 0;
    std::int32_t ellipseHeight = 0;
};
// The window takes the region over: it stops counting as a live object.
RegionShape adoptRegion(plat::RegionHandle region);
// The owning window frees it (destroyed or given another region).
void freeWindowRegion(plat::RegionHandle region);

// ---- GDI bitmaps read by icons ----
struct BitmapContents {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDownDib32 = false;
    bool monochrome = false;
    std::vector<std::uint32_t> pixels;
    std::vector<TextOp> texts;
};
// The contents of a live bitmap; a deleted or foreign handle is misuse.
BitmapContents bitmapContents(plat::BitmapHandle bitmap, const char* use);

}  // namespace sim::detail
