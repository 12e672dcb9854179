// The process token's user, and users as SIDs and names, through advapi32.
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

// A SID in text form as a SID; null when the text is not one.
LocalSid sidOfText(const std::wstring& text) {
    LocalSid sid;
    if (text.empty() || !ConvertStringSidToSidW(text.c_str(), sid.put())) sid.reset();
    return sid;
}

}  // namespace

std::wstring sidText(PSID sid) {
    LocalText text;
    if (sid == nullptr || !IsValidSid(sid) || !ConvertSidToStringSidW(sid, text.put()) || !text) return {};
    return std::wstring(text.get());
}

std::wstring userSid(const std::wstring& user) {
    if (user.empty()) return {};
    // Given as a SID already: the same text in its canonical form.
    if (const LocalSid sid = sidOfText(user)) return sidText(sid.get());
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use = SidTypeUnknown;
    LookupAccountNameW(nullptr, user.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0) return {};
    std::vector<BYTE> sid(sidSize, 0);
    std::vector<wchar_t> domain(domainSize + 1, L'\0');
    DWORD domainCapacity = static_cast<DWORD>(domain.size());
    if (!LookupAccountNameW(nullptr, user.c_str(), sid.data(), &sidSize, domain.data(), &domainCapacity, &use)) {
        return {};
    }
    return sidText(sid.data());
}

std::wstring accountOfSid(const std::wstring& sidTextForm) {
    const LocalSid sid = sidOfText(sidTextForm);
    if (!sid) return {};
    DWORD nameLength = 0;
    DWORD domainLength = 0;
    SID_NAME_USE use = SidTypeUnknown;
    LookupAccountSidW(nullptr, sid.get(), nullptr, &nameLength, nullptr, &domainLength, &use);
    if (nameLength == 0) return {};
    std::vector<wchar_t> name(nameLength, L'\0');
    std::vector<wchar_t> domain(domainLength + 1, L'\0');
    DWORD domainCapacity = static_cast<DWORD>(domain.size());
    if (!LookupAccountSidW(nullptr, sid.get(), name.data(), &nameLength, domain.data(), &domainCapacity, &use)) {
        return {};
    }
    const std::wstring user(name.data());
    const std::wstring domainName(domain.data());
    return domainName.empty() ? user : domainName + L"\\" + user;
}

}  // namespace win32

std::wstring currentUserSid() {
    UniqueHandle<HANDLE, CloseHandle> token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER)) return {};
    std::vector<BYTE> tokenUser(size, 0);
    if (!GetTokenInformation(token.get(), TokenUser, tokenUser.data(), size, &size)) return {};
    return win32::sidText(reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid);
}

}  // namespace plat
