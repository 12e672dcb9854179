#include "app/admin_only_place.h"

#include <algorithm>
#include <optional>

#include "base/security_descriptor.h"

namespace {

// Whoever holds one of these on any step can put another file where the task
// looks: take the object over, or remove it so that a new one can take its
// name. Generic and maximum rights in an entry count as everything.
constexpr std::uint32_t kAnyStep =
    kRightDelete | kRightWriteDac | kRightWriteOwner | kRightMaximumAllowed | kRightGenericAll | kRightGenericWrite;

// Adding files or subfolders to a folder above the program's own does not
// reach the path: the entry on the way down exists and cannot be replaced
// without deleting it. The volume root lets every user create folders, so
// counting that would refuse every installation.
std::uint32_t harmfulRights(PlaceRole role) {
    switch (role) {
    case PlaceRole::Program:
        return kAnyStep | kRightWriteData | kRightAppendData | kRightWriteEa | kRightWriteAttributes;
    case PlaceRole::ProgramFolder:
        // A file added beside the program (a library the loader looks for
        // there first, a "<name>.local" redirection folder) runs as the program.
        return kAnyStep | kRightWriteData | kRightAppendData | kRightDeleteChild | kRightWriteEa |
               kRightWriteAttributes;
    case PlaceRole::Ancestor: return kAnyStep | kRightDeleteChild;
    }
    return ~std::uint32_t{0};
}

constexpr wchar_t kAdministrators[] = L"S-1-5-32-544";
constexpr wchar_t kSystem[] = L"S-1-5-18";
constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1858115334-1727468045";
// Stands for whoever creates an object below; on the object itself it grants
// nothing, as no token holds it.
constexpr wchar_t kCreatorOwner[] = L"S-1-3-0";
// Stands for the object's owner, which must be one of the trusted anyway.
constexpr wchar_t kOwnerRights[] = L"S-1-3-4";

bool trusted(const std::wstring& sid) { return sid == kAdministrators || sid == kSystem || sid == kTrustedInstaller; }

bool isAllowEntry(std::uint8_t type) {
    return type == kAccessAllowedAce || type == kAccessAllowedObjectAce || type == kAccessAllowedCallbackAce ||
           type == kAccessAllowedCallbackObjectAce;
}

bool isDenyEntry(std::uint8_t type) {
    return type == kAccessDeniedAce || type == kAccessDeniedObjectAce || type == kAccessDeniedCallbackAce ||
           type == kAccessDeniedCallbackObjectAce;
}

// True when the entry lets someone other than the trusted make a harmful
// change to this very object.
bool grantsHarm(const AccessEntry& entry, std::uint32_t harmful) {
    // Deny entries are not weighed: they can only take rights away, and
    // whether they do depends on their order and on every group of a token.
    // Leaving them out can refuse a safe place, never accept an unsafe one.
    if (isDenyEntry(entry.type)) return false;
    // A type not known here might grant anything.
    if (!isAllowEntry(entry.type)) return true;
    // Inherit-only entries apply to what is created below, not to this
    // object; what a child inherited is in the child's own list.
    if ((entry.flags & kInheritOnlyAce) != 0) return false;
    if ((entry.mask & harmful) == 0) return false;
    // A conditional (callback) entry is weighed as if its condition held.
    return !(trusted(entry.sid) || entry.sid == kCreatorOwner || entry.sid == kOwnerRights);
}

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The names after "X:\", or nothing when the path is not a plain local one.
std::optional<std::vector<std::wstring>> namesBelowRoot(const std::wstring& path) {
    if (path.size() < 4 || !isDriveLetter(path[0]) || path[1] != L':' || path[2] != L'\\') return std::nullopt;
    if (path.find(L'/') != std::wstring::npos) return std::nullopt;
    std::vector<std::wstring> names;
    std::size_t start = 3;
    for (;;) {
        const std::size_t end = path.find(L'\\', start);
        std::wstring name = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (name.empty() || name == L"." || name == L"..") return std::nullopt;
        names.push_back(std::move(name));
        if (end == std::wstring::npos) return names;
        start = end + 1;
    }
}

}  // namespace

std::wstring volumeRootOf(const std::wstring& executable) {
    return namesBelowRoot(executable) ? executable.substr(0, 3) : std::wstring();
}

std::vector<PlaceStep> placeSteps(const std::wstring& executable) {
    const std::optional<std::vector<std::wstring>> names = namesBelowRoot(executable);
    if (!names) return {};
    std::vector<PlaceStep> steps;
    std::wstring path = executable;
    steps.push_back({path, PlaceRole::Program});
    for (std::size_t i = 1; i < names->size(); ++i) {
        path.resize(path.rfind(L'\\'));
        steps.push_back({path, i == 1 ? PlaceRole::ProgramFolder : PlaceRole::Ancestor});
    }
    steps.push_back({executable.substr(0, 3), names->size() == 1 ? PlaceRole::ProgramFolder : PlaceRole::Ancestor});
    return steps;
}

bool onlyAdministratorsCanChange(const std::uint8_t* descriptor, std::size_t size, PlaceRole role) {
    const std::optional<SecurityDescriptor> parsed = parseSecurityDescriptor(descriptor, size);
    // A null DACL grants everyone everything. The owner may always change the
    // permissions, whatever the list says.
    if (!parsed || parsed->nullDacl || !trusted(parsed->owner)) return false;
    const std::uint32_t harmful = harmfulRights(role);
    return std::none_of(parsed->dacl.begin(), parsed->dacl.end(),
                        [&](const AccessEntry& entry) { return grantsHarm(entry, harmful); });
}
