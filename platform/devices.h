// Device files and their I/O controls (kernel32): CreateFileW on
// "\\.\PhysicalDriveN" and DeviceIoControl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unique_handle.h"

namespace plat {

// An open device, as the system numbers it. A failed CreateFileW answers
// INVALID_HANDLE_VALUE, all bits set, not null: that is the value an owner
// holds when it holds nothing, and never closes.
enum class DeviceHandle : std::uintptr_t { Invalid = ~std::uintptr_t{0} };

// An open device handle, closed (CloseHandle) when the object goes away.
class DeviceFile {
public:
    DeviceFile() = default;

    // CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, no
    // security, OPEN_EXISTING, no flags). Check the result with operator bool.
    // With access 0 (kNoAccess) the handle reaches the device's attributes and
    // the requests that need no access right only.
    static DeviceFile open(const std::wstring& path, std::uint32_t access);

    explicit operator bool() const { return static_cast<bool>(handle_); }

    // DeviceIoControl without an overlapped structure. `in` may be null with
    // inSize 0. True when the call succeeds; `returned` (optional) receives the
    // number of bytes the driver wrote to `out`.
    bool ioctl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
               std::uint32_t* returned = nullptr) const;

    // GetDevicePowerState: whether the device is in its working state (D0).
    // It asks the power manager, not the device: on a handle opened without
    // access rights (access 0) it wakes nothing, a spun-down disk included.
    // False when the call fails.
    bool powerState(bool& on) const;

private:
    static void close(DeviceHandle device);
    explicit DeviceFile(DeviceHandle opened) : handle_(opened) {}

    UniqueHandle<DeviceHandle, &DeviceFile::close, DeviceHandle::Invalid> handle_;
};

// MultiByteToWideChar(CP_ACP, 0) of the `size` bytes (no terminator among
// them) into at most `maxChars` wide characters: text a device stored in the
// system's code page. Empty when the conversion fails.
std::wstring wideFromSystemCodePage(const std::uint8_t* bytes, std::size_t size, std::size_t maxChars);

}  // namespace plat

// The numbers these calls take, under names of our own; the values are the
// platform's, checked against its headers by the Windows-side tests.
namespace win {

// Device access.
constexpr std::uint32_t kNoAccess = 0;
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;

// Device I/O control codes.
constexpr std::uint32_t kIoctlStorageQueryProperty = 0x2D1400;
constexpr std::uint32_t kIoctlDiskGetLengthInfo = 0x7405C;
constexpr std::uint32_t kSmartRcvDriveData = 0x7C088;

}  // namespace win
