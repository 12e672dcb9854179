// Entry points of system libraries that the program does not import.
//
// The program runs elevated. A library it imports that is not one of the
// system's known libraries is looked for first in the program's own folder
// (Downloads, the Desktop), where any program of the user can plant a copy
// that would then run as administrator. Such libraries are loaded at run time
// from the system directory only.
#pragma once

namespace plat::win32 {

// LoadLibraryExW(file, LOAD_LIBRARY_SEARCH_SYSTEM32), then GetProcAddress.
// `file` is a plain file name. Null when the library is not in the system
// directory or does not export `name`. The library stays loaded.
void* systemLibraryEntry(const wchar_t* file, const char* name);

}  // namespace plat::win32
