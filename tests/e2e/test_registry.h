// The current user's registry as the program and the stand-in GPU library
// see it: the program's settings key and the library's test key. Shared by
// the end-to-end driver, the stand-in library itself and the process bench.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace e2e {

inline constexpr wchar_t kSettingsKey[] = L"Software\\Ondravel";
inline constexpr wchar_t kTestKey[] = L"Software\\OndravelTest";

// The stand-in library's REG_DWORD values under kTestKey.
inline constexpr wchar_t kGpuTempValue[] = L"GpuTemp";              // read on every temperature request
inline constexpr wchar_t kShutdownCallsValue[] = L"ShutdownCalls";  // counts nvmlShutdown calls
inline constexpr wchar_t kInitCallsValue[] = L"InitCalls";          // counts nvmlInit_v2 calls
// Counts nvmlDeviceGetTemperature calls.
inline constexpr wchar_t kTemperatureCallsValue[] = L"TemperatureCalls";
// While non-zero the GPU is lost, as after a driver reset: device calls answer
// NVML_ERROR_GPU_IS_LOST and the library cannot be initialised. Afterwards a
// handle taken before the loss is refused; only one taken after a new
// nvmlInit_v2 reads.
inline constexpr wchar_t kGpuLostValue[] = L"GpuLost";

// The REG_DWORD value under kTestKey that the planted library leaves when it
// is loaded under the file name `file` (lower case, e.g. "dxgi.dll").
inline std::wstring plantedMark(const std::wstring& file) { return L"Loaded " + file; }

// Removes a key under HKEY_CURRENT_USER with everything below it; true when
// it is gone afterwards.
bool deleteUserKey(const wchar_t* subkey);

// Creates the key when needed. True on success.
bool writeUserDword(const wchar_t* subkey, const wchar_t* name, std::uint32_t value);

// The value when it exists as a REG_DWORD, else nothing.
std::optional<std::uint32_t> readUserDword(const wchar_t* subkey, const wchar_t* name);

}  // namespace e2e
