// The process token's user and the desktop's user, as SIDs, through advapi32
// and user32.
#include "platform/user.h"
#include "platform/win32/user_sid.h"

#include <sddl.h>

#include <vector>

#include "platform/unique_handle.h"

namespace plat {
namespace win32 {
namespace {

void freeLocal(void* memory) { LocalFree(memory); }
// What the SID conversions allocate, freed with LocalFree.
using LocalSid = UniqueHandle<PSID, freeLocal>;
using LocalText = UniqueHandle<LPWSTR, freeLocal>;
using KernelHandle = UniqueHandle<HANDLE, CloseHandle>;

// The user a token names, as the text of its SID.
std::wstring tokenUserSid(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER)) return {};
    std::vector<BYTE> tokenUser(size, 0);
    if (!GetTokenInformation(token, TokenUser, tokenUser.data(), size, &size)) return {};
    return sidText(reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid);
}

}  // namespace

std::wstring sidText(PSID sid) {
    LocalText text;
    if (sid == nullptr || !IsValidSid(sid) || !ConvertSidToStringSidW(sid, text.put()) || !text) return {};
    return std::wstring(text.get());
}

std::wstring userSid(const std::wstring& user) {
    LocalSid sid;
    if (user.empty() || !ConvertStringSidToSidW(user.c_str(), sid.put()) || !sid) return {};
    return sidText(sid.get());
}

}  // namespace win32

std::wstring currentUserSid() {
    win32::KernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
    return win32::tokenUserSid(token.get());
}

std::wstring desktopUserSid() {
    // The shell window of this desktop belongs to the session's shell
    // (Explorer), which runs unelevated as the user who signed in; so does
    // its taskbar, the one window of the shell that some shells (Wine's)
    // have without naming a shell window. An elevated process may query that
    // process and read the user from its token; no account name is involved.
    HWND shell = GetShellWindow();
    if (shell == nullptr) shell = FindWindowW(L"Shell_TrayWnd", nullptr);
    DWORD processId = 0;
    if (shell == nullptr || GetWindowThreadProcessId(shell, &processId) == 0 || processId == 0) return {};
    const win32::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    win32::KernelHandle token;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, token.put())) return {};
    return win32::tokenUserSid(token.get());
}

}  // namespace plat
