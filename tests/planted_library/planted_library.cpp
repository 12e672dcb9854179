// A library of the tests' own making, copied beside the program under the
// names of libraries that the program or the system loads by name. Wherever
// it is loaded it leaves a mark in the current user's registry (see
// plantedMark in tests/e2e/test_registry.h), so a test can prove from outside
// that no such copy was loaded.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "tests/e2e/test_registry.h"

extern "C" {

// Planted as dxgi.dll beside a program that imports DXGI, a copy without this
// entry point would stop the program from starting before the mark is left.
__declspec(dllexport) HRESULT WINAPI CreateDXGIFactory(REFIID, void** factory) {
    if (factory != nullptr) *factory = nullptr;
    return E_NOTIMPL;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    std::wstring file = slash != nullptr ? slash + 1 : path;
    for (wchar_t& c : file) c = static_cast<wchar_t>(std::towlower(c));
    e2e::writeUserDword(e2e::kTestKey, e2e::plantedMark(file).c_str(), 1);
    return TRUE;
}
