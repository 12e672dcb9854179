// The process entry of the Windows build.
#include <windows.h>

#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The program runs elevated, at every logon without a prompt: a library
    // planted in its own folder must never be loaded. From here on every load
    // by name, ours and the system's, searches the system directory only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return runOndravel();
}
