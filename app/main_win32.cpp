// The process entry of the Windows build.
#include <windows.h>

#include "app/startup.h"

#if defined(__GLIBCXX__)
// Two parts of the GNU C++ runtime that a GUI program has no use for, defined
// here so that the linker, which finds ours first, never takes the library's
// own out of the static archive. Without the library's two the program is
// about 125 KiB smaller.
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>

namespace {

// What the containers and strings throw on a length or index fault. The
// library throws std::length_error and its kin, whose message strings pull in
// two string implementations and, through them, a random-number module.
// Nothing in the program catches by type: the window procedures' catch-all
// only needs something to be thrown, and anywhere else the program ends.
struct ContainerFault final : std::exception {};

}  // namespace

// The library's default terminate handler prints the uncaught exception's
// demangled type to a standard error stream that a GUI program does not have,
// and brings the name demangler and a printf implementation with it; after
// printing it aborts, as this one does at once.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char*) { throw ContainerFault(); }
void __throw_logic_error(const char*) { throw ContainerFault(); }
void __throw_out_of_range_fmt(const char*, ...) { throw ContainerFault(); }
}  // namespace std
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The program runs elevated, at every logon without a prompt: a library
    // planted in its own folder must never be loaded. From here on every load
    // by name, ours and the system's, searches the system directory only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return runOndravel();
}
