// Libraries loaded at run time (kernel32: LoadLibrary, GetProcAddress) and the
// folders they are looked for in.
//
// Loaded libraries are never unloaded: the program keeps what it loads for its
// whole life, so a module handle here is a plain, non-owning value.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// LoadLibraryW(path): the platform's search order applies to a plain name.
ModuleHandle loadLibrary(const std::wstring& path);
// LoadLibraryExW(fullPath, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
// LOAD_LIBRARY_SEARCH_SYSTEM32): a library given by full path whose own
// dependencies are looked for only beside it and in the system directory.
ModuleHandle loadLibraryByFullPath(const std::wstring& fullPath);
// GetProcAddress; null when the name is not exported.
void* procAddress(ModuleHandle module, const char* name);

// GetSystemDirectoryW. False when the call fails.
bool systemDirectory(std::wstring& out);
// The 64-bit "Program Files" folder (FOLDERID_ProgramFilesX64). False when the
// platform cannot tell.
bool programFiles64Directory(std::wstring& out);

}  // namespace plat
