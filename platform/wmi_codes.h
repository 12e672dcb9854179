// The numbers of COM and WMI (platform/wmi.h): the results the program tells
// apart and the query flags and timeouts it passes. The values are the
// platform's, checked against its headers by the Windows-side tests.
#pragma once

#include <cstdint>

namespace win {

// HRESULTs are 32-bit; failures must stay negative where long is 64 bits wide
// too.
constexpr long hresult(std::uint32_t bits) { return static_cast<long>(static_cast<std::int32_t>(bits)); }
constexpr long kSOk = 0;
constexpr long kSFalse = 1;
constexpr long kRpcEChangedMode = hresult(0x80010106u);
constexpr long kEFail = hresult(0x80004005u);
constexpr long kWbemSTimedOut = 0x40004;
constexpr long kWbemFlagForwardOnlyReturnImmediately = 0x30;
constexpr std::uint32_t kWbemInfinite = 0xFFFFFFFFu;

}  // namespace win
