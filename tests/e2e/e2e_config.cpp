/*
 * Resolves the driver's paths once, each from a --flag on its command line, else an environment
 * variable, else a default relative to the driver's own directory. Given values are turned into
 * Windows paths; defaults are used as built. Also locates the system directory's nvml.dll and the
 * 64-bit Program Files folder.
 */
#include "e2e_config.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <optional>

namespace e2e {
namespace {

std::optional<std::wstring> fromEnvironment(const wchar_t* name) {
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    // A length of 0 means unset or empty. A length of at least the buffer size is the size the
    // variable needs, so the variable is too long and is treated as absent.
    if (length == 0 || length >= std::size(buffer)) return std::nullopt;
    return std::wstring(buffer, length);
}

std::wstring driverDirectory() {
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // If the module path fills the buffer it is dropped, leaving no separator and so a directory
    // of ".".
    std::wstring path(buffer, length < std::size(buffer) ? length : 0);
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring choose(const wchar_t* flag, const wchar_t* variable, const std::wstring& fallback) {
    // The command line wins over the environment; only given values are converted, never the
    // fallback.
    if (auto value = commandLineValue(flag)) return toWindowsPath(*value);
    if (auto value = fromEnvironment(variable)) return toWindowsPath(*value);
    return fallback;
}

}  // namespace

std::optional<std::wstring> commandLineValue(const std::wstring& flag) {
    int argc = 0;
    const auto freeArgs = [](wchar_t** args) { LocalFree(args); };
    // The argument array is freed with LocalFree whichever way this returns.
    const std::unique_ptr<wchar_t*, decltype(freeArgs)> argv(CommandLineToArgvW(GetCommandLineW(), &argc), freeArgs);
    if (!argv) return std::nullopt;
    const std::wstring prefix = L"--" + flag + L"=";
    // Starts at 1 to skip the program name, and the first match wins: "--nvml=/tmp/n.dll" gives
    // "/tmp/n.dll".
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv.get()[i];
        if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
    }
    return std::nullopt;
}

std::wstring toWindowsPath(std::wstring path) {
    // For example, "/opt/x/nvml.dll" becomes "Z:\opt\x\nvml.dll".
    if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

std::wstring systemNvmlPath() {
    wchar_t directory[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    // If the call fails the length is 0, giving just "\nvml.dll".
    return std::wstring(directory, length < MAX_PATH ? length : 0) + L"\\nvml.dll";
}

std::wstring programFilesPath() {
    // The 64-bit folder, whatever the driver itself was built as.
    return fromEnvironment(L"ProgramW6432").value_or(fromEnvironment(L"ProgramFiles").value_or(L""));
}

const Paths& paths() {
    // A function-local static, so it is built once, on the first call, and the initialisation is
    // thread-safe.
    static const Paths resolved = [] {
        const std::wstring here = driverDirectory();
        return Paths{
            choose(L"ondravel", L"ONDRAVEL_E2E_EXE", here + L"\\..\\ondravel.exe"),
            choose(L"nvml", L"ONDRAVEL_E2E_NVML", here + L"\\nvml.dll"),
            choose(L"artifacts", L"ONDRAVEL_E2E_ARTIFACTS", here + L"\\..\\e2e-artifacts"),
            choose(L"planted", L"ONDRAVEL_E2E_PLANTED", here + L"\\ondravel_planted.dll"),
            choose(L"installed", L"ONDRAVEL_E2E_INSTALLED", programFilesPath() + L"\\Ondravel\\ondravel.exe"),
        };
    }();
    return resolved;
}

}  // namespace e2e
