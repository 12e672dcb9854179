// System libraries loaded from the system directory only.
#include "platform/win32/system_library.h"

#include <windows.h>

namespace plat::win32 {

void* systemLibraryEntry(const wchar_t* file, const char* name) {
    const HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace plat::win32
