// System libraries that the program does not import.
//
// The program runs elevated. A library it imports that is not one of the
// system's known libraries is looked for first in the program's own folder
// (Downloads, the Desktop), where any program of the user can plant a copy
// that would then run as administrator. Such libraries are loaded at run time
// from the system directory only.
#pragma once

#include <windows.h>

#include "platform/unique_handle.h"

namespace plat::win32 {

// A system library loaded for one use and unloaded again when the holder goes
// away, so that every use takes one reference and gives it back.
class SystemLibrary {
public:
    // LoadLibraryExW(file, LOAD_LIBRARY_SEARCH_SYSTEM32); `file` is a plain
    // file name. Empty when the library is not in the system directory.
    explicit SystemLibrary(const wchar_t* file);
    explicit operator bool() const { return static_cast<bool>(module_); }

    // GetProcAddress: null when the library is not loaded or does not export
    // `name`. Valid only while the holder lives.
    void* entry(const char* name) const;

private:
    UniqueHandle<HMODULE, FreeLibrary> module_;
};

}  // namespace plat::win32
