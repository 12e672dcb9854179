// Where the end-to-end driver finds the program under test, the stand-in GPU
// library, the library it plants beside the program and the directory for
// screenshots.
//
// Each path comes from the driver's command line, else from the environment,
// else from the build layout (the driver lives in <build>/tests):
//   --ondravel=PATH   ONDRAVEL_E2E_EXE        default <driver dir>\..\ondravel.exe
//   --nvml=PATH       ONDRAVEL_E2E_NVML       default <driver dir>\nvml.dll
//   --planted=PATH    ONDRAVEL_E2E_PLANTED    default <driver dir>\ondravel_planted.dll
//   --artifacts=DIR   ONDRAVEL_E2E_ARTIFACTS  default <driver dir>\..\e2e-artifacts
//   --installed=PATH  ONDRAVEL_E2E_INSTALLED  default <Program Files>\Ondravel\ondravel.exe
//                     (where scripts/e2e.sh unpacks the release package)
// Unix paths (starting with '/') are taken as paths on Wine's Z: drive.
#pragma once

#include <optional>
#include <string>

namespace e2e {

struct Paths {
    std::wstring ondravelExe;
    std::wstring nvmlDll;
    std::wstring artifactsDir;
    std::wstring plantedDll;
    std::wstring installedExe;
};

// Read once, on first use.
const Paths& paths();

// A path as given on the command line or in the environment, made a Windows
// path (Unix paths on Wine's Z: drive, forward slashes turned round).
std::wstring toWindowsPath(std::wstring path);

// Where the program looks for the GPU library: nvml.dll in the system
// directory.
std::wstring systemNvmlPath();

// The 64-bit Program Files folder, without a trailing backslash; empty when
// the system does not say.
std::wstring programFilesPath();

// The value of "--flag=VALUE" on this process's command line, as given.
std::optional<std::wstring> commandLineValue(const std::wstring& flag);

}  // namespace e2e
