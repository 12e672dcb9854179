// The logic spells the Windows numbers it needs itself, so that it builds
// without <windows.h>: the messages in platform/win_constants.h, the numbers
// one platform call takes next to that call (window.h, tray.h, gdi.h,
// devices.h, wmi.h, outside_bytes.h), the registry value types in the simulated
// machine's sim.h. The simulated machine takes them on trust. Here every one
// is held against the platform's own headers, so a wrong number fails the
// Windows build instead of misbehaving on a real machine only.
#include <windows.h>
#include <dbt.h>
#include <shellapi.h>
#include <wbemcli.h>
#include <winioctl.h>
#include <wtsapi32.h>

#include <cstddef>
#include <cstdint>

#include "base/security_descriptor.h"
#include "platform/devices.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/outside_bytes.h"
#include "platform/sim/sim.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "platform/wmi.h"
#include "sensors/gpu_power.h"

namespace {

// Our value against the header's, the header's converted to our type (the
// headers mix int, long and unsigned long for these).
template <class Ours, class Theirs>
constexpr bool sameAs(Ours ours, Theirs theirs) {
    return ours == static_cast<Ours>(theirs);
}

static_assert(sameAs(win::kWmCreate, WM_CREATE) && sameAs(win::kWmDestroy, WM_DESTROY) &&
              sameAs(win::kWmPaint, WM_PAINT) && sameAs(win::kWmClose, WM_CLOSE) &&
              sameAs(win::kWmSetFont, WM_SETFONT) && sameAs(win::kWmContextMenu, WM_CONTEXTMENU) &&
              sameAs(win::kWmNcLButtonDown, WM_NCLBUTTONDOWN) && sameAs(win::kWmCommand, WM_COMMAND) &&
              sameAs(win::kWmTimer, WM_TIMER) && sameAs(win::kWmLButtonDown, WM_LBUTTONDOWN) &&
              sameAs(win::kWmLButtonDblClk, WM_LBUTTONDBLCLK) && sameAs(win::kWmRButtonUp, WM_RBUTTONUP) &&
              sameAs(win::kWmApp, WM_APP) && sameAs(win::kHtCaption, HTCAPTION));
static_assert(sameAs(win::kWmSettingChange, WM_SETTINGCHANGE) && sameAs(win::kWmDisplayChange, WM_DISPLAYCHANGE) &&
              sameAs(win::kWmDeviceChange, WM_DEVICECHANGE) && sameAs(win::kWmWtsSessionChange, WM_WTSSESSION_CHANGE) &&
              sameAs(win::kSpiSetWorkArea, SPI_SETWORKAREA) && sameAs(win::kDbtDevNodesChanged, DBT_DEVNODES_CHANGED) &&
              sameAs(win::kDbtDeviceArrival, DBT_DEVICEARRIVAL) &&
              sameAs(win::kDbtDeviceRemoveComplete, DBT_DEVICEREMOVECOMPLETE));
static_assert(sameAs(win::kWtsConsoleConnect, WTS_CONSOLE_CONNECT) &&
              sameAs(win::kWtsConsoleDisconnect, WTS_CONSOLE_DISCONNECT) &&
              sameAs(win::kWtsRemoteConnect, WTS_REMOTE_CONNECT) &&
              sameAs(win::kWtsRemoteDisconnect, WTS_REMOTE_DISCONNECT) &&
              sameAs(win::kWtsSessionLock, WTS_SESSION_LOCK) && sameAs(win::kWtsSessionUnlock, WTS_SESSION_UNLOCK));
static_assert(sameAs(win::kWsPopup, WS_POPUP) && sameAs(win::kWsChild, WS_CHILD) &&
              sameAs(win::kWsVisible, WS_VISIBLE) && sameAs(win::kWsCaption, WS_CAPTION) &&
              sameAs(win::kWsVScroll, WS_VSCROLL) && sameAs(win::kWsSysMenu, WS_SYSMENU) &&
              sameAs(win::kWsExTopmost, WS_EX_TOPMOST) && sameAs(win::kWsExToolWindow, WS_EX_TOOLWINDOW) &&
              sameAs(win::kWsExClientEdge, WS_EX_CLIENTEDGE) && sameAs(win::kEsMultiline, ES_MULTILINE) &&
              sameAs(win::kEsReadOnly, ES_READONLY) && sameAs(win::kCsDblClks, CS_DBLCLKS) &&
              sameAs(win::kCwUseDefault, CW_USEDEFAULT));
static_assert(sameAs(win::kDtCenter, DT_CENTER) && sameAs(win::kDtVCenter, DT_VCENTER) &&
              sameAs(win::kDtSingleLine, DT_SINGLELINE) && sameAs(win::kFwBold, FW_BOLD) &&
              sameAs(win::kDefaultCharset, DEFAULT_CHARSET) && sameAs(win::kColorBtnFace, COLOR_BTNFACE));
static_assert(sameAs(sim::kRegNone, REG_NONE) && sameAs(sim::kRegSz, REG_SZ) &&
              sameAs(sim::kRegExpandSz, REG_EXPAND_SZ) && sameAs(sim::kRegBinary, REG_BINARY) &&
              sameAs(sim::kRegDword, REG_DWORD) && sameAs(sim::kRegMultiSz, REG_MULTI_SZ) &&
              sameAs(sim::kRegQword, REG_QWORD));
static_assert(sameAs(kAccessAllowedAce, ACCESS_ALLOWED_ACE_TYPE) && sameAs(kAccessDeniedAce, ACCESS_DENIED_ACE_TYPE) &&
              sameAs(kAccessAllowedObjectAce, ACCESS_ALLOWED_OBJECT_ACE_TYPE) &&
              sameAs(kAccessDeniedObjectAce, ACCESS_DENIED_OBJECT_ACE_TYPE) &&
              sameAs(kAccessAllowedCallbackAce, ACCESS_ALLOWED_CALLBACK_ACE_TYPE) &&
              sameAs(kAccessDeniedCallbackAce, ACCESS_DENIED_CALLBACK_ACE_TYPE) &&
              sameAs(kAccessAllowedCallbackObjectAce, ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE) &&
              sameAs(kAccessDeniedCallbackObjectAce, ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE) &&
              sameAs(kInheritOnlyAce, INHERIT_ONLY_ACE));
static_assert(sameAs(kRightWriteData, FILE_WRITE_DATA) && sameAs(kRightWriteData, FILE_ADD_FILE) &&
              sameAs(kRightAppendData, FILE_APPEND_DATA) && sameAs(kRightAppendData, FILE_ADD_SUBDIRECTORY) &&
              sameAs(kRightWriteEa, FILE_WRITE_EA) && sameAs(kRightDeleteChild, FILE_DELETE_CHILD) &&
              sameAs(kRightWriteAttributes, FILE_WRITE_ATTRIBUTES) && sameAs(kRightDelete, DELETE) &&
              sameAs(kRightWriteDac, WRITE_DAC) && sameAs(kRightWriteOwner, WRITE_OWNER) &&
              sameAs(kRightMaximumAllowed, MAXIMUM_ALLOWED) && sameAs(kRightGenericAll, GENERIC_ALL) &&
              sameAs(kRightGenericWrite, GENERIC_WRITE));
static_assert(sameAs(plat::kMbIconWarning, MB_ICONWARNING) && sameAs(sim::kDriveRemovable, DRIVE_REMOVABLE) &&
              sameAs(sim::kDriveFixed, DRIVE_FIXED) && sameAs(sim::kDriveRemote, DRIVE_REMOTE));
static_assert(sameAs(win::kRegSz, REG_SZ) && sameAs(win::kRegDword, REG_DWORD));
static_assert(sameAs(win::kGenericRead, GENERIC_READ) && sameAs(win::kGenericWrite, GENERIC_WRITE) &&
              sameAs(win::kIoctlDiskGetLengthInfo, IOCTL_DISK_GET_LENGTH_INFO));
static_assert(sameAs(win::kSOk, S_OK) && sameAs(win::kSFalse, S_FALSE) &&
              sameAs(win::kRpcEChangedMode, RPC_E_CHANGED_MODE) && sameAs(win::kEFail, E_FAIL) &&
              sameAs(win::kWbemSTimedOut, WBEM_S_TIMEDOUT) &&
              sameAs(win::kWbemFlagForwardOnlyReturnImmediately,
                     WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY) &&
              sameAs(win::kWbemInfinite, WBEM_INFINITE));
static_assert(sameAs(win::kNimAdd, NIM_ADD) && sameAs(win::kNimModify, NIM_MODIFY) &&
              sameAs(win::kNimDelete, NIM_DELETE) && sameAs(win::kNimSetVersion, NIM_SETVERSION) &&
              sameAs(win::kNifMessage, NIF_MESSAGE) && sameAs(win::kNifIcon, NIF_ICON) &&
              sameAs(win::kNifTip, NIF_TIP) && sameAs(win::kNifShowTip, NIF_SHOWTIP) &&
              sameAs(win::kNotifyIconVersion4, NOTIFYICON_VERSION_4));

// The codes of a WMI connection whose service has gone away.
static_assert(sameAs(win::kRpcEDisconnected, RPC_E_DISCONNECTED) && sameAs(win::kRpcEServerDied, RPC_E_SERVER_DIED) &&
              sameAs(win::kRpcEServerDiedDne, RPC_E_SERVER_DIED_DNE) &&
              sameAs(win::kWbemETransportFailure, WBEM_E_TRANSPORT_FAILURE) &&
              sameAs(win::kWbemEShuttingDown, WBEM_E_SHUTTING_DOWN));
static_assert(sameAs(win::kRpcSServerUnavailable, 0x80070000u | RPC_S_SERVER_UNAVAILABLE) &&
              sameAs(win::kRpcSCallFailed, 0x80070000u | RPC_S_CALL_FAILED) &&
              sameAs(win::kRpcSCallFailedDne, 0x80070000u | RPC_S_CALL_FAILED_DNE));

// Where the most recent device power state stands in the PnP manager's
// CM_POWER_DATA.
static_assert(kMostRecentPowerStateAt == offsetof(CM_POWER_DATA, PD_MostRecentPowerState));
static_assert(PowerDeviceD0 == 1 && PowerDeviceD3 == 4);

// The tray record the shell is given is the full 64-bit one, and the tip the
// logic fills is exactly the shell's.
static_assert(sizeof(NOTIFYICONDATAW) == 976);
static_assert(sizeof(plat::TrayEntry::tip) == sizeof(NOTIFYICONDATAW::szTip));

}  // namespace
