// Device files and their I/O controls through kernel32.
#include "platform/devices.h"

#include <windows.h>

#include <climits>

namespace plat {

void DeviceFile::close(DeviceObject* device) { CloseHandle(device); }

DeviceFile DeviceFile::open(const std::wstring& path, std::uint32_t access) {
    const HANDLE h =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return DeviceFile(h != INVALID_HANDLE_VALUE ? static_cast<DeviceObject*>(h) : nullptr);
}

bool DeviceFile::ioctl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                       std::uint32_t* returned) const {
    DWORD written = 0;
    const BOOL ok =
        handle_ && DeviceIoControl(handle_.get(), code, const_cast<void*>(in), inSize, out, outSize, &written, nullptr);
    // A driver cannot report more than the buffer it was given; never pass on
    // a count that would lead a caller past its buffer.
    if (returned) *returned = ok ? (written <= outSize ? written : outSize) : 0;
    return ok != FALSE;
}

bool DeviceFile::powerState(bool& on) const {
    BOOL fOn = FALSE;
    if (!handle_ || !GetDevicePowerState(handle_.get(), &fOn)) return false;
    on = fOn != FALSE;
    return true;
}

std::wstring wideFromSystemCodePage(const std::uint8_t* bytes, std::size_t size, std::size_t maxChars) {
    if (!bytes || size == 0 || maxChars == 0 || size > INT_MAX || maxChars > INT_MAX) return {};
    std::wstring text(maxChars, L'\0');
    const int made = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(size),
                                         text.data(), static_cast<int>(maxChars));
    text.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
    return text;
}

}  // namespace plat
