// Process services (kernel32): the single-instance mutex and the path of the
// running executable.
#pragma once

#include <string>

#include "platform/unique_handle.h"

namespace plat {

// What a mutex handle reaches: the kernel's object on Windows, never looked
// into there; the simulated machine's record of our handle.
struct MutexObject;

// A named mutex, created initially owned. Released (ReleaseMutex) by
// release(); its handle is closed when the object goes away.
class NamedMutex {
public:
    NamedMutex() = default;

    // CreateMutexW(no security, initially owned, name). `alreadyExisted` is
    // true when GetLastError reported ERROR_ALREADY_EXISTS.
    static NamedMutex create(const std::wstring& name, bool& alreadyExisted);
    explicit operator bool() const { return static_cast<bool>(handle_); }
    void release();

private:
    static void close(MutexObject* mutex);
    explicit NamedMutex(MutexObject* created) : handle_(created) {}

    UniqueHandle<MutexObject*, &NamedMutex::close> handle_;
};

// The full path of the running executable (GetModuleFileNameW), however long.
// Empty when the platform cannot tell.
std::wstring executablePath();

}  // namespace plat
