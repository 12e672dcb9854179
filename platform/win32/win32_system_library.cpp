// System libraries loaded from the system directory only.
#include "platform/win32/system_library.h"

namespace plat::win32 {

SystemLibrary::SystemLibrary(const wchar_t* file)
    : module_(LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

void* SystemLibrary::entry(const char* name) const {
    if (!module_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module_.get(), name));
}

}  // namespace plat::win32
