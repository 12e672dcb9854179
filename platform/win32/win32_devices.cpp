// Device files and their I/O controls through kernel32.
#include "platform/devices.h"

#include <windows.h>

#include <climits>
#include <cstdint>

#include "platform/outside_bytes.h"

namespace plat {
namespace {

HANDLE asHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(device)); }

}  // namespace

void DeviceFile::close(DeviceHandle device) { CloseHandle(asHandle(device)); }

DeviceFile DeviceFile::open(const std::wstring& path, std::uint32_t access) {
    // Taken as it comes: INVALID_HANDLE_VALUE is the owner's empty value.
    const HANDLE h =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return DeviceFile(static_cast<DeviceHandle>(reinterpret_cast<std::uintptr_t>(h)));
}

bool DeviceFile::ioctl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                       std::uint32_t* returned) const {
    DWORD written = 0;
    const BOOL ok = handle_ && DeviceIoControl(asHandle(handle_.get()), code, const_cast<void*>(in), inSize, out,
                                               outSize, &written, nullptr);
    // A driver cannot report more than the buffer it was given; never pass on
    // a count that would lead a caller past its buffer.
    if (returned) *returned = ok ? countWithin(written, outSize) : 0;
    return ok != FALSE;
}

bool DeviceFile::powerState(bool& on) const {
    BOOL fOn = FALSE;
    if (!handle_ || !GetDevicePowerState(asHandle(handle_.get()), &fOn)) return false;
    on = fOn != FALSE;
    return true;
}

std::wstring wideFromSystemCodePage(const std::uint8_t* bytes, std::size_t size, std::size_t maxChars) {
    return wideFromCodePage(bytes, size, maxChars, [](const char* text, int count, wchar_t* out, int capacity) {
        return MultiByteToWideChar(CP_ACP, 0, text, count, out, capacity);
    });
}

}  // namespace plat
