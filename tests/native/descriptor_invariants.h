// What must hold for every byte string read as a security descriptor, for the
// robustness test and the fuzz target alike. Each check returns what it
// found wrong, empty when all holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/admin_only_place.h"
#include "base/security_descriptor.h"

namespace invariants {

inline std::string securityDescriptor(const std::uint8_t* bytes, std::size_t size) {
    const std::optional<SecurityDescriptor> parsed = parseSecurityDescriptor(bytes, size);
    const bool program = onlyAdministratorsCanChange(bytes, size, PlaceRole::Program);
    const bool folder = onlyAdministratorsCanChange(bytes, size, PlaceRole::ProgramFolder);
    const bool ancestor = onlyAdministratorsCanChange(bytes, size, PlaceRole::Ancestor);
    // A folder further up is open to fewer harmful changes than the
    // program's own folder: whatever passes for that passes for it.
    if (folder && !ancestor) return "a place passes as the program's folder but not further up";
    if (!program && !ancestor) return {};
    if (!parsed) return "unreadable bytes pass";
    if (parsed->nullDacl) return "a null DACL passes";
    if (parsed->owner != L"S-1-5-32-544" && parsed->owner != L"S-1-5-18" &&
        parsed->owner != L"S-1-5-80-956008885-3418522649-1831038044-1858115334-1727468045") {
        return "an owner other than the trusted passes";
    }
    for (const AccessEntry& entry : parsed->dacl) {
        if (entry.sid.rfind(L"S-1-", 0) != 0) return "an entry without a readable trustee passes";
    }
    return {};
}

}  // namespace invariants
