// The simulated machine behind the platform headers in every build without
// Windows. Tests configure it (registry, devices answering I/O controls byte
// for byte, WMI namespaces, run-time libraries, clock, screen) and inspect
// what the program did to it (windows, tray entry, drawn fills and texts,
// clipboard, live GDI objects and icons, call logs).
//
// Conventions of the simulation:
// - Registry string data are stored as native wchar_t units with their
//   terminating zero; sizes are in bytes (units x sizeof(wchar_t)), so a
//   buffer of N wide characters holds the same texts as on Windows.
// - Everything is single-threaded, like the program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/dxgi.h"
#include "platform/registry.h"
#include "platform/tray.h"
#include "platform/types.h"
#include "platform/window.h"

namespace sim {

// Forgets everything: a fresh machine with an empty registry, no devices, no
// WMI namespaces, no libraries, clock at 0, a 1920 x 1080 primary screen, no
// count of calls running.
// Live-object counters are not reset: tests compare before and after.
void reset();

// ---- Registry ----------------------------------------------------------
// Value types, the platform's numbers: a value of any type and size can be
// planted, as a real registry may hold one.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;
constexpr std::uint32_t kRegQword = 11;
struct RegistryValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;
};
void createRegistryKey(plat::RegRoot root, const std::wstring& path);
bool registryKeyExists(plat::RegRoot root, const std::wstring& path);
void setRegistryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t type,
                      std::vector<std::uint8_t> data);  // creates the key
void setRegistryDword(plat::RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t value);
// Stores the text and its terminating zero as wchar_t units.
void setRegistryString(plat::RegRoot root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
                       std::uint32_t type = kRegSz);
void deleteRegistryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name);
std::optional<RegistryValue> registryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name);
// The value when it is a REG_DWORD of exactly 4 bytes.
std::optional<std::uint32_t> registryDword(plat::RegRoot root, const std::wstring& path, const std::wstring& name);
// Writing to the key, or deleting from it, fails while set.
void denyRegistryWrites(plat::RegRoot root, const std::wstring& path, bool deny);

// ---- Devices -----------------------------------------------------------
struct IoctlAnswer {
    bool ok = true;
    std::vector<std::uint8_t> out;  // copied to the caller's buffer, cut to its size
};
using IoctlHandler = std::function<IoctlAnswer(const std::vector<std::uint8_t>& in, std::uint32_t outSize)>;
struct Device {
    bool opensReadWrite = true;                    // GENERIC_READ | GENERIC_WRITE succeeds
    bool opensReadOnly = true;                     // GENERIC_READ alone succeeds
    std::map<std::uint32_t, IoctlHandler> ioctls;  // unlisted codes fail
    // What GetDevicePowerState answers: on (D0) or in a low-power state;
    // unset, the call fails.
    std::optional<bool> poweredOn = true;
};
// Paths compare case-insensitively. A device added at the path of another
// replaces it: a disk unplugged and another taking its number.
void addDevice(const std::wstring& path, Device device);
Device* device(const std::wstring& path);
// The device is unplugged: opening it fails, and a handle still open reaches
// nothing any more.
void removeDevice(const std::wstring& path);
// Every GetDevicePowerState call, by the path of the handle asked.
const std::vector<std::wstring>& powerStateLog();
// Shorthands: the code always answers these bytes, or always fails.
void answerIoctl(const std::wstring& path, std::uint32_t code, std::vector<std::uint8_t> out);
void failIoctl(const std::wstring& path, std::uint32_t code);
struct OpenCall {
    std::wstring path;
    std::uint32_t access = 0;
    bool ok = false;
};
struct IoctlCall {
    std::wstring path;
    std::uint32_t code = 0;
    std::vector<std::uint8_t> in;
    std::uint32_t outSize = 0;
};
const std::vector<OpenCall>& deviceOpenLog();
const std::vector<IoctlCall>& ioctlLog();
// Forgets the opens, I/O controls, power state calls and the PnP power data
// log (powerDataLog).
void clearDeviceLogs();
int openDeviceHandles();

// ---- COM and WMI -------------------------------------------------------
// VT_NULL, VT_I4, VT_BSTR, VT_R8, VT_BOOL, VT_I2, VT_UI1.
using WmiValue = std::variant<std::monostate, std::int32_t, std::wstring, double, bool, std::int16_t, std::uint8_t>;
using WmiObjectData = std::map<std::wstring, WmiValue>;  // a missing name: Get fails
struct WmiQueryAnswer {
    long hr = 0;                  // ExecQuery's result; negative fails
    bool nullEnumerator = false;  // success without an enumerator
    std::vector<WmiObjectData> objects;
    int timeOutAt = -1;  // Next for this index (0-based; the count of objects: the end) times out once
    int failAt = -1;     // Next for this index (as above) fails with `failResult`
    long failResult = 0;
};
struct WmiNamespace {
    bool connectFails = false;
    std::map<std::wstring, WmiQueryAnswer> queries;  // exact query texts; others fail
};
void setComInitResult(long hr);  // default S_OK
bool comSecurityInitialized();
void setWmiLocatorFails(bool fails);
void addWmiNamespace(const std::wstring& ns, WmiNamespace data);  // exact name
WmiNamespace* wmiNamespace(const std::wstring& ns);
void setWmiQuery(const std::wstring& ns, const std::wstring& wql, WmiQueryAnswer answer);
// The WMI service stops (an update, a crash): every connection and enumerator
// made so far answers RPC_E_DISCONNECTED from now on, even once the service
// runs again, and ConnectServer fails (RPC_S_SERVER_UNAVAILABLE) until it is
// started again; connections made after the start work.
void stopWmiService();
void startWmiService();
struct WmiQueryCall {
    std::wstring ns;
    std::wstring wql;
    long flags = 0;
};
const std::vector<WmiQueryCall>& wmiQueryLog();
const std::vector<std::uint32_t>& wmiNextTimeouts();  // the timeout of every Next call
const std::vector<std::wstring>& wmiConnectLog();     // namespaces asked for
void clearWmiLogs();
int liveWmiObjects();  // locators, services, enumerators and objects not yet released

// ---- Run-time libraries ------------------------------------------------
struct Library {
    std::map<std::string, void*> exports;
};
// A library found under this path: a full path is matched exactly
// (case-insensitively); a plain name is what the platform's search order
// finds for loadLibrary(name).
void addLibrary(const std::wstring& path, Library library);
void setSystemDirectory(std::optional<std::wstring> dir);          // default C:\Windows\system32
void setProgramFiles64Directory(std::optional<std::wstring> dir);  // default C:\Program Files
struct LoadCall {
    std::wstring path;
    bool fullPathOnly = false;  // loadLibraryByFullPath
    bool ok = false;
};
const std::vector<LoadCall>& libraryLoadLog();

// ---- Plug and Play: devices of the PCI bus --------------------------------
struct PciDevice {
    std::wstring instanceId;
    std::optional<std::uint32_t> bus;                    // unset: the property cannot be read
    std::optional<std::uint32_t> address;                // device << 16 | function
    std::optional<std::vector<std::uint8_t>> powerData;  // CM_POWER_DATA; unset: cannot be read
};
// A present device (instance ids compare case-insensitively); the list
// enumerates them in the order they were added.
void addPciDevice(PciDevice device);
PciDevice* pciDevice(const std::wstring& instanceId);
void removePciDevice(const std::wstring& instanceId);
// Every instance id whose power data was asked for, in order.
const std::vector<std::wstring>& powerDataLog();

// ---- Clock -------------------------------------------------------------
void setTickCount(std::uint64_t ms);
void advanceTickCount(std::uint64_t ms);
int tickCountReads();
void setLocalTime(const plat::LocalTime& time);

// ---- Process -----------------------------------------------------------
void addNamedMutex(const std::wstring& name);  // another copy holds it
bool namedMutexExists(const std::wstring& name);
bool namedMutexOwned(const std::wstring& name);
void setExecutablePath(const std::wstring& path);  // default C:\Program Files\Ondravel\ondravel.exe

// ---- The users: the process token's, and the one at the desktop -----------
// Two users of one machine, for tests that play them in turn.
inline constexpr wchar_t kFirstUserSid[] = L"S-1-5-21-3623811015-3361044348-30300820-1001";
inline constexpr wchar_t kSecondUserSid[] = L"S-1-5-21-3623811015-3361044348-30300820-1002";
// Default kFirstUserSid; nothing: the token cannot be read. Only the token
// changes: the registry's current-user hive stays the one hive.
void setCurrentUserSid(std::optional<std::wstring> sid);
// The user signed in to the session, whose shell runs on the desktop. Default
// kFirstUserSid; nothing: there is no shell, or its token cannot be read.
// Set apart from the token's user, it plays a program started with another
// user's password.
void setDesktopUserSid(std::optional<std::wstring> sid);

// ---- Task Scheduler ----------------------------------------------------
struct ScheduledTask {
    std::vector<std::wstring> commands;       // one program path per action, as stored
    std::wstring principal;                   // the user it runs as (SID text)
    std::vector<std::wstring> logonTriggers;  // one user per logon trigger; empty: any user
    friend bool operator==(const ScheduledTask&, const ScheduledTask&) = default;
};
// name -> task. A registration makes the task it is given: that user as the
// principal and as the user of its one logon trigger, one action.
std::map<std::wstring, ScheduledTask>& scheduledTasks();
void setSchedulerFails(bool fails);
// The task a registration for `user` makes.
inline ScheduledTask logonTaskOf(const std::wstring& user, const std::wstring& command) {
    return ScheduledTask{{command}, user, {user}};
}

// ---- Files and folders: who may change them -----------------------------
// The file system holds only the files and folders given a security
// descriptor here (paths compare case-insensitively); any other path does not
// exist. A fresh machine holds a standard installation: "C:\", "C:\Program
// Files", "C:\Program Files\Ondravel" and the default executable in it, with
// the descriptors below.
void setFileSecurity(const std::wstring& path, std::vector<std::uint8_t> descriptor);
// The object exists, but reading its descriptor is denied.
void denyFileSecurity(const std::wstring& path);
void removeFile(const std::wstring& path);
// The path an existing file is really reached by once links and junctions
// are followed; by default the path itself.
void setFinalPath(const std::wstring& path, const std::wstring& finalPath);
// GetDriveTypeW's answer for a volume root; every root is a fixed disk unless
// set otherwise.
constexpr std::uint32_t kDriveRemovable = 2;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kDriveRemote = 4;
void setDriveType(const std::wstring& root, std::uint32_t type);

// A self-relative security descriptor (owner, group, DACL) from its text in
// the security descriptor definition language, as `icacls` and PowerShell
// show one: "O:BAD:PAI(A;OICI;FA;;;SY)...". Entry types A, D, OA, OD, XA, XD;
// flags OI CI NP IO ID; rights as two-letter tokens or one 0x number; SIDs as
// the usual two-letter aliases or in full; "D:NO_ACCESS_CONTROL" for a null
// DACL. Anything else stops the test.
std::vector<std::uint8_t> sddlDescriptor(const std::wstring& sddl);
#define ODV_SDDL_TRUSTED_INSTALLER L"S-1-5-80-956008885-3418522649-1831038044-1858115334-1727468045"
// The system volume's root as Windows 10 and 11 set it up: every signed-in
// user may create folders in it (LC on the root itself), and what they
// create there inherits a modify grant for them (the inherit-only entry).
inline constexpr wchar_t kSddlVolumeRoot[] =
    L"O:" ODV_SDDL_TRUSTED_INSTALLER L"G:" ODV_SDDL_TRUSTED_INSTALLER
    L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)";
// "C:\Program Files".
inline constexpr wchar_t kSddlProgramFiles[] =
    L"O:" ODV_SDDL_TRUSTED_INSTALLER L"G:" ODV_SDDL_TRUSTED_INSTALLER
    L"D:PAI(A;;FA;;;" ODV_SDDL_TRUSTED_INSTALLER L")(A;CIIO;GA;;;" ODV_SDDL_TRUSTED_INSTALLER
    L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
    L"(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)";
// A folder an installer running as administrator made in Program Files: owned
// by the Administrators group, everything inherited.
inline constexpr wchar_t kSddlInstalledFolder[] =
    L"O:BAG:SYD:AI(A;ID;FA;;;" ODV_SDDL_TRUSTED_INSTALLER L")(A;CIIOID;GA;;;" ODV_SDDL_TRUSTED_INSTALLER
    L")(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)"
    L"(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)(A;ID;0x1200a9;;;AC)(A;OICIIOID;GXGR;;;AC)";
// A file the same installer put in that folder.
inline constexpr wchar_t kSddlInstalledProgram[] =
    L"O:BAG:SYD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)(A;ID;0x1200a9;;;AC)";
#undef ODV_SDDL_TRUSTED_INSTALLER

// ---- Screen, windows, menus --------------------------------------------
void setScreenWidth(std::int32_t width);
// Each monitor's work area is the whole monitor until setWorkArea.
void setMonitors(std::vector<plat::Rect> monitors);  // default: the primary screen 1920 x 1080
// The monitor's work area, as a taskbar or a docked bar leaves it.
void setWorkArea(std::size_t monitor, plat::Rect area);
void setCursorPos(plat::Point point);
// The next system move loop (WM_NCLBUTTONDOWN with HTCAPTION reaching the
// default window procedure) moves the window by this offset.
void setDragOffset(std::int32_t dx, std::int32_t dy);

struct Timer {
    std::uintptr_t id = 0;
    std::uint32_t periodMs = 0;
};
struct Window {
    std::wstring className;
    std::wstring title;  // also the text of a control
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    plat::Rect rect;  // screen rectangle
    plat::WindowHandle parent = nullptr;
    std::uintptr_t controlId = 0;
    plat::WindowProc proc = nullptr;  // null for system classes (EDIT, BUTTON)
    bool visible = false;
    bool topmost = false;
    bool destroyed = false;
    bool foreground = false;
    int invalidations = 0;
    int resizes = 0;      // resizeWindow calls that changed the size
    int resizeCalls = 0;  // all resizeWindow calls
    bool hasRegion = false;
    plat::Rect regionRect;
    std::int32_t regionEllipseWidth = 0;
    std::int32_t regionEllipseHeight = 0;
    plat::FontHandle font = nullptr;  // WM_SETFONT
    std::vector<Timer> timers;
};
struct WindowClassRecord {
    plat::WindowClass windowClass;
};
const std::vector<WindowClassRecord>& registeredClasses();
Window* window(plat::WindowHandle handle);                                      // null for an unknown handle
std::vector<plat::WindowHandle> windowsOfClass(const std::wstring& className);  // live ones
// Dispatches posted messages (menu commands, the quit message is recorded).
void pumpMessages();
// runMessageLoop dispatches posted messages until the quit message. When the
// queue runs dry it calls this hook (a test's way to act as the user); if the
// queue is still empty afterwards, or there is no hook, the loop returns -1
// instead of blocking.
void setMessageLoopIdle(std::function<void()> hook);
bool quitPosted();
int quitCode();

struct MenuItem {
    std::uintptr_t id = 0;  // 0 for a separator
    std::wstring text;
    bool checked = false;
    bool separator = false;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
struct TrackedMenu {
    std::vector<MenuItem> items;
    plat::Point at;
    plat::WindowHandle owner = nullptr;
    bool ownerWasForeground = false;
};
// The command chosen in the next tracked menu (0: dismissed); it is posted to
// the owner as WM_COMMAND, as the real menu does.
void setMenuChoice(std::uintptr_t id);
const std::vector<TrackedMenu>& trackedMenus();
int liveMenus();

// Message boxes as shown, each dismissed at once.
struct MessageBoxRecord {
    plat::WindowHandle owner = nullptr;
    std::wstring text;
    std::wstring title;
    std::uint32_t style = 0;
    friend bool operator==(const MessageBoxRecord&, const MessageBoxRecord&) = default;
};
const std::vector<MessageBoxRecord>& messageBoxes();

// ---- GDI -----------------------------------------------------------------
struct FillOp {
    plat::Rect rect;
    plat::Color color = 0;
};
struct TextOp {
    std::wstring text;
    plat::Rect rect;
    std::uint32_t flags = 0;
    plat::Color color = 0;
    bool transparent = false;
    plat::FontSpec font;  // the font selected when the text was drawn
};
struct PaintRecord {
    std::vector<FillOp> fills;
    std::vector<TextOp> texts;
    bool fontRestored = false;  // the DC's original font was selected back
};
// What the last BeginPaint..EndPaint of this window drew.
const PaintRecord* lastPaint(plat::WindowHandle window);
struct IconRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top-down, from the colour bitmap
    std::vector<TextOp> texts;          // texts drawn into the colour bitmap
    bool colorIsTopDownDib32 = false;
    std::int32_t maskWidth = 0;
    std::int32_t maskHeight = 0;
    bool maskIsMonochrome = false;
};
const IconRecord* icon(plat::IconHandle handle);  // null once destroyed
struct GdiCounts {
    int brushes = 0;
    int fonts = 0;
    int bitmaps = 0;
    int regions = 0;
    int dcs = 0;  // memory and screen DCs not yet deleted or released
    int total() const { return brushes + fonts + bitmaps + regions + dcs; }
    friend bool operator==(const GdiCounts&, const GdiCounts&) = default;
};
GdiCounts liveGdiObjects();  // regions owned by a window are not counted
int liveIcons();             // icons made by createIcon, not the shared app icon

// ---- Tray ----------------------------------------------------------------
struct TrayCall {
    std::uint32_t message = 0;
    plat::TrayEntry entry;
    bool iconLive = false;  // the entry's icon was alive at the call
    int liveIconsAtCall = 0;
};
struct TrayState {
    bool exists = false;
    int entries = 0;        // how many entries the shell holds, of any window and id
    plat::TrayEntry entry;  // as last added or modified
    std::vector<TrayCall> calls;
};
const TrayState& tray();
void setTrayFails(bool fails);
// Calls with this one message fail while set, as an older shell rejects
// NIM_SETVERSION; the call is still logged.
void setTrayRejects(std::uint32_t message, bool rejects);

// ---- The shell and registered messages -----------------------------------
// The shell runs at a lower integrity than the program, whose manifest asks
// for administrator rights: a message it sends reaches only the windows whose
// message filter lets that message through.
//
// The shell goes down (a crash, an update, a user ending it): every tray entry
// is gone and nothing is announced.
void dropTrayEntries();
// The shell goes down and comes back: every tray entry is gone, then the new
// shell posts its registered "TaskbarCreated" to every live top-level window
// that lets it through. Tests dispatch it with pumpMessages().
void restartShell();
// The number registerWindowMessage gave the name (compared case-insensitively),
// 0 when it was never registered.
std::uint32_t registeredMessage(const std::wstring& name);
// registerWindowMessage answers 0 while set.
void setRegisterMessageFails(bool fails);
// The window let the message through its filter.
bool messageAllowed(plat::WindowHandle window, std::uint32_t message);
int trayEntryCount();  // of every window, not only the last one touched
void clearTrayLog();   // forgets the calls, keeps the entries

// ---- Changes of the machine: displays, disks, the session -----------------
// The display layout changed (a monitor came or went, a mode was set): the
// system posts WM_DISPLAYCHANGE to every top-level window.
void announceDisplayChange();
// The shell changed the work area (the taskbar moved or grew): it broadcasts
// WM_SETTINGCHANGE with SPI_SETWORKAREA, which, as the shell runs at a lower
// integrity than the program, reaches only the windows whose message filter
// lets it through.
void announceWorkAreaChange();
// A device node came or went, or a volume arrived or went: the system posts
// WM_DEVICECHANGE with the event to every top-level window.
void broadcastDeviceChange(std::uintptr_t event);
// A disk arrived or went: the event reaches only the windows registered for
// disk notices (startDiskNotices).
void announceDiskChange(std::uintptr_t event);
void setDiskNoticesFail(bool fails);
int liveDiskNotices();  // registrations not yet ended
// The session changed (locked, unlocked, disconnected, connected): the event
// reaches only the windows registered for session notices.
void changeSession(std::uintptr_t event);
void setSessionNoticesFail(bool fails);
bool hearsSessionChanges(plat::WindowHandle window);
// Registrations not yet ended, destroyed windows' included.
int liveSessionNotices();

// ---- Clipboard -----------------------------------------------------------
void setClipboardBusy(bool busy);  // OpenClipboard fails while set
// The characters handed over as CF_UNICODETEXT, terminating zero included.
std::optional<std::vector<wchar_t>> clipboardText();

// ---- System information and DXGI ----------------------------------------
void setComputerName(std::optional<std::wstring> name);
void setLogicalProcessorCount(std::uint32_t count);  // all in one processor group
// Logical processors per processor group: a machine with more than 64 has
// several, and a process runs in one of them.
void setProcessorGroups(std::vector<std::uint32_t> logicalPerGroup);
void setProcessorCoreRecords(std::optional<std::vector<std::uint8_t>> records);
void setTotalPhysicalMemory(std::optional<std::uint64_t> bytes);
// nullopt: no factory. A description is handed out as GetDesc's 128-unit
// field holds it: cut to 128 units, with no NUL when it fills them all.
void setAdapters(std::optional<std::vector<plat::AdapterDesc>> adapters);

// ---- Live objects, all at once -----------------------------------------------
// Everything a program can leave behind on the machine. Tests take one
// snapshot before and compare another after with ==.
int liveWindows();  // created and not yet destroyed
struct LiveObjects {
    GdiCounts gdi;
    int icons = 0;
    int menus = 0;
    int deviceHandles = 0;
    int comObjects = 0;    // WMI's, the Task Scheduler's and DXGI's
    int bstrs = 0;         // strings handed to or received from COM calls
    int globalBlocks = 0;  // global memory not handed over to the clipboard
    int registryKeys = 0;  // open keys
    int modules = 0;       // library references taken and not given back
    int windows = 0;
    friend bool operator==(const LiveObjects&, const LiveObjects&) = default;
    LiveObjects operator-(const LiveObjects& other) const;
    // "GDI 1 (fonts 1), icons 2, ...": every kind that is not zero, or "none".
    std::string text() const;
};
LiveObjects liveObjects();
// The system unloads a library that the program kept to its end, as when its
// process exits: for tests that end the program's life and go on in the same
// process.
void unloadAtExit(plat::ModuleHandle module);

// ---- Fault injection -----------------------------------------------------
// While a count runs, every call of the machine that can fail on Windows and
// would succeed here counts itself under the platform's name for it; the
// planned one fails instead, the way that call fails there (a null handle,
// an error code, false, an empty answer). Calls with more than one way:
//   DeviceIoControl             1 fails; 2 succeeds with half the answer's bytes
//   IEnumWbemClassObject::Next  1 ends the enumeration early; 2 times out;
//                               3 fails with the connection gone
//                               (RPC_E_DISCONNECTED) (the one that finds no
//                               more objects is counted too, about "the end")
//   IWbemServices::ExecQuery    1 fails (WBEM_E_FAILED); 2 fails with the
//                               connection gone (RPC_E_DISCONNECTED)
//   CreateMutexW                1 no handle; 2 access denied (reported as
//                               another copy running, as the Win32 layer does)
struct CountedCall {
    std::string name;
    std::wstring about;  // where calls of one name differ: value name, path, message, class
    int ways = 1;
};
struct FaultPlan {
    std::size_t failCall = 0;  // 1-based number of the call to fail; 0 fails none
    int way = 1;
};
// Starts a count from zero under this plan.
void startCounting(FaultPlan plan = {});
// Ends the count: calls go on normally and are no longer recorded.
void stopCounting();
const std::vector<CountedCall>& countedCalls();
// The call the plan failed; null until it was made.
const CountedCall* failedCall();
// For the exports of simulated libraries, which tests write: counted like the
// machine's own calls; true when this one is to fail.
bool callFails(const char* name);

}  // namespace sim
