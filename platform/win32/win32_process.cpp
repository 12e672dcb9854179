// The single-instance mutex and the executable's path through kernel32.
#include "platform/process.h"

#include <windows.h>

#include <vector>

namespace plat {

void NamedMutex::close(MutexObject* mutex) { CloseHandle(mutex); }

NamedMutex NamedMutex::create(const std::wstring& name, bool& alreadyExisted) {
    const HANDLE h = CreateMutexW(nullptr, TRUE, name.c_str());
    const DWORD error = GetLastError();  // read at once: nothing may overwrite it
    // Access denied means the mutex exists but was made with rights we lack
    // (another copy of another account or integrity level): a copy runs.
    alreadyExisted = (h != nullptr && error == ERROR_ALREADY_EXISTS) || (h == nullptr && error == ERROR_ACCESS_DENIED);
    return NamedMutex(static_cast<MutexObject*>(h));
}

void NamedMutex::release() {
    if (handle_) ReleaseMutex(handle_.get());
}

std::wstring executablePath() {
    // Long-path-aware systems allow paths of up to 32767 characters; grow the
    // buffer until the whole path fits instead of accepting a cut one.
    constexpr DWORD kLargestBuffer = 65536;
    for (DWORD capacity = MAX_PATH; capacity <= kLargestBuffer; capacity *= 2) {
        std::vector<wchar_t> buffer(capacity, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
        if (length == 0) return {};
        if (length < capacity) return std::wstring(buffer.data(), length);
    }
    return {};
}

}  // namespace plat
