// Process services (kernel32): the single-instance mutex and the path of the
// running executable.
#pragma once

#include <string>

namespace plat {

// A named mutex, created initially owned. Released (ReleaseMutex) by
// release(); its handle is closed when the object goes away.
class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // CreateMutexW(no security, initially owned, name). `alreadyExisted` is
    // true when GetLastError reported ERROR_ALREADY_EXISTS.
    static NamedMutex create(const std::wstring& name, bool& alreadyExisted);
    explicit operator bool() const { return handle_ != nullptr; }
    void release();

private:
    void* handle_ = nullptr;
};

// The full path of the running executable (GetModuleFileNameW), however long.
// Empty when the platform cannot tell.
std::wstring executablePath();

}  // namespace plat
