# Cross-compiling the Windows build on Linux with MinGW-w64, in the win32
# thread model: the program has one thread and nothing of ours uses POSIX
# threads, yet with the posix-threads runtime the exception support alone
# (its locks and thread-local storage) links 26 KB of winpthread into it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ONDRAVEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDRAVEL_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${ONDRAVEL_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${ONDRAVEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ONDRAVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test binaries run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
