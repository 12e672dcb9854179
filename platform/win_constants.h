// The numeric Windows constants the logic uses, under names of our own so
// that they never collide with the macros of <windows.h> in the Win32 build.
// The values are the platform's; the Win32 implementation passes them through
// unchanged.
#pragma once

#include <cstdint>

namespace win {

// Window messages.
constexpr std::uint32_t kWmCreate = 0x0001;
constexpr std::uint32_t kWmDestroy = 0x0002;
constexpr std::uint32_t kWmPaint = 0x000F;
constexpr std::uint32_t kWmClose = 0x0010;
constexpr std::uint32_t kWmSetFont = 0x0030;
constexpr std::uint32_t kWmContextMenu = 0x007B;
constexpr std::uint32_t kWmNcLButtonDown = 0x00A1;
constexpr std::uint32_t kWmCommand = 0x0111;
constexpr std::uint32_t kWmTimer = 0x0113;
constexpr std::uint32_t kWmLButtonDown = 0x0201;
constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
constexpr std::uint32_t kWmRButtonUp = 0x0205;
constexpr std::uint32_t kWmApp = 0x8000;
constexpr std::uint32_t kTrayCallbackMessage = kWmApp + 1;  // 0x8001

constexpr std::uintptr_t kHtCaption = 2;

// Window styles.
constexpr std::uint32_t kWsPopup = 0x80000000u;
constexpr std::uint32_t kWsChild = 0x40000000u;
constexpr std::uint32_t kWsVisible = 0x10000000u;
constexpr std::uint32_t kWsCaption = 0x00C00000u;
constexpr std::uint32_t kWsVScroll = 0x00200000u;
constexpr std::uint32_t kWsSysMenu = 0x00080000u;
constexpr std::uint32_t kWsExTopmost = 0x00000008u;
constexpr std::uint32_t kWsExToolWindow = 0x00000080u;
constexpr std::uint32_t kWsExClientEdge = 0x00000200u;
constexpr std::uint32_t kEsMultiline = 0x0004u;
constexpr std::uint32_t kEsReadOnly = 0x0800u;
constexpr std::uint32_t kCsDblClks = 0x0008u;
constexpr std::int32_t kCwUseDefault = static_cast<std::int32_t>(0x80000000u);

// DrawText.
constexpr std::uint32_t kDtCenter = 0x0001;
constexpr std::uint32_t kDtVCenter = 0x0004;
constexpr std::uint32_t kDtSingleLine = 0x0020;

// Fonts.
constexpr int kFwBold = 700;
constexpr std::uint32_t kDefaultCharset = 1;

// System colours.
constexpr int kColorBtnFace = 15;

// Device access.
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;

// Device I/O control codes.
constexpr std::uint32_t kIoctlStorageQueryProperty = 0x2D1400;
constexpr std::uint32_t kIoctlDiskGetLengthInfo = 0x7405C;
constexpr std::uint32_t kSmartRcvDriveData = 0x7C088;

// COM results. HRESULTs are 32-bit; failures must stay negative where long is
// 64 bits wide too.
constexpr long hresult(std::uint32_t bits) { return static_cast<long>(static_cast<std::int32_t>(bits)); }
constexpr long kSOk = 0;
constexpr long kSFalse = 1;
constexpr long kRpcEChangedMode = hresult(0x80010106u);
constexpr long kEFail = hresult(0x80004005u);
constexpr long kWbemSTimedOut = 0x40004;
constexpr long kWbemFlagForwardOnlyReturnImmediately = 0x30;
constexpr std::uint32_t kWbemInfinite = 0xFFFFFFFFu;

// Shell notification area.
constexpr std::uint32_t kNimAdd = 0;
constexpr std::uint32_t kNimModify = 1;
constexpr std::uint32_t kNimDelete = 2;
constexpr std::uint32_t kNimSetVersion = 4;
constexpr std::uint32_t kNifMessage = 0x01;
constexpr std::uint32_t kNifIcon = 0x02;
constexpr std::uint32_t kNifTip = 0x04;
constexpr std::uint32_t kNifShowTip = 0x80;
constexpr std::uint32_t kNotifyIconVersion4 = 4;

}  // namespace win
