#include "base/security_descriptor.h"

namespace {

constexpr std::size_t kHeaderBytes = 20;  // revision, padding, control, four offsets
constexpr std::uint16_t kDaclPresent = 0x0004;
constexpr std::uint16_t kSelfRelative = 0x8000;
constexpr std::size_t kAclHeaderBytes = 8;
constexpr std::size_t kAceHeaderBytes = 4;  // type, flags, size
constexpr std::size_t kSidFixedBytes = 8;   // revision, count, 6-byte authority
constexpr std::uint8_t kSidRevision = 1;
constexpr std::uint8_t kMaxSubAuthorities = 15;
// Object entries: after the mask, flags saying which of two GUIDs follow.
constexpr std::uint32_t kObjectTypePresent = 0x1;
constexpr std::uint32_t kInheritedObjectTypePresent = 0x2;
constexpr std::size_t kGuidBytes = 16;

std::uint16_t u16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool isObjectEntry(std::uint8_t type) {
    return type == kAccessAllowedObjectAce || type == kAccessDeniedObjectAce ||
           type == kAccessAllowedCallbackObjectAce || type == kAccessDeniedCallbackObjectAce;
}

bool isPlainEntry(std::uint8_t type) {
    return type == kAccessAllowedAce || type == kAccessDeniedAce || type == kAccessAllowedCallbackAce ||
           type == kAccessDeniedCallbackAce;
}

// Where the trustee's SID starts inside an entry of `size` bytes, or nothing
// for a type whose layout is not read here or an entry too short for it.
std::optional<std::size_t> sidOffsetIn(const std::uint8_t* entry, std::size_t size) {
    const std::uint8_t type = entry[0];
    if (isPlainEntry(type)) return size >= 8 ? std::optional<std::size_t>(8) : std::nullopt;
    if (!isObjectEntry(type) || size < 12) return std::nullopt;
    const std::uint32_t present = u32At(entry + 8);
    std::size_t at = 12;
    if (present & kObjectTypePresent) at += kGuidBytes;
    if (present & kInheritedObjectTypePresent) at += kGuidBytes;
    return at;
}

// One entry of `size` bytes; nothing when a type that names a trustee holds
// no whole SID.
std::optional<AccessEntry> readEntry(const std::uint8_t* entry, std::size_t size) {
    AccessEntry out;
    out.type = entry[0];
    out.flags = entry[1];
    if (size >= 8) out.mask = u32At(entry + 4);
    if (!isPlainEntry(out.type) && !isObjectEntry(out.type)) return out;
    const std::optional<std::size_t> sidAt = sidOffsetIn(entry, size);
    if (!sidAt || *sidAt >= size) return std::nullopt;
    std::size_t used = 0;
    std::optional<std::wstring> sid = sidTextAt(entry + *sidAt, size - *sidAt, used);
    if (!sid) return std::nullopt;
    out.sid = std::move(*sid);
    return out;
}

// The entries of the list at `acl` (`available` bytes from there to the end
// of the descriptor); nothing when the list or an entry does not fit.
std::optional<std::vector<AccessEntry>> readAcl(const std::uint8_t* acl, std::size_t available) {
    if (available < kAclHeaderBytes) return std::nullopt;
    const std::size_t aclSize = u16At(acl + 2);
    const std::size_t count = u16At(acl + 4);
    if (aclSize < kAclHeaderBytes || aclSize > available) return std::nullopt;
    std::vector<AccessEntry> entries;
    std::size_t at = kAclHeaderBytes;
    for (std::size_t i = 0; i < count; ++i) {
        if (aclSize - at < kAceHeaderBytes) return std::nullopt;
        const std::size_t entrySize = u16At(acl + at + 2);
        if (entrySize < kAceHeaderBytes || entrySize > aclSize - at) return std::nullopt;
        std::optional<AccessEntry> entry = readEntry(acl + at, entrySize);
        if (!entry) return std::nullopt;
        entries.push_back(std::move(*entry));
        at += entrySize;
    }
    return entries;
}

// The decimal digits of a number. The standard library's to_wstring would
// bring the MinGW-w64 runtime's own wide printf into the program, some 20
// KiB for a few digits.
void appendDecimal(std::wstring& text, std::uint64_t value) {
    wchar_t digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count != 0) text += digits[--count];
}

}  // namespace

std::optional<std::wstring> sidTextAt(const std::uint8_t* bytes, std::size_t size, std::size_t& used) {
    used = 0;
    if (size < kSidFixedBytes || bytes[0] != kSidRevision || bytes[1] > kMaxSubAuthorities) return std::nullopt;
    const std::size_t count = bytes[1];
    const std::size_t length = kSidFixedBytes + 4 * count;
    if (length > size) return std::nullopt;
    // The authority is a 48-bit big-endian number: decimal below 2^32, else
    // twelve lower-case hexadecimal digits, as Windows writes it.
    std::uint64_t authority = 0;
    for (std::size_t i = 2; i < 8; ++i) authority = (authority << 8) | bytes[i];
    std::wstring text = L"S-1-";
    if (authority < (std::uint64_t{1} << 32)) {
        appendDecimal(text, authority);
    } else {
        static const wchar_t kHex[] = L"0123456789abcdef";
        text += L"0x";
        for (int shift = 44; shift >= 0; shift -= 4) text += kHex[(authority >> shift) & 0xF];
    }
    for (std::size_t i = 0; i < count; ++i) {
        text += L'-';
        appendDecimal(text, u32At(bytes + kSidFixedBytes + 4 * i));
    }
    used = length;
    return text;
}

std::optional<SecurityDescriptor> parseSecurityDescriptor(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size < kHeaderBytes || bytes[0] != 1) return std::nullopt;
    const std::uint16_t control = u16At(bytes + 2);
    if ((control & kSelfRelative) == 0) return std::nullopt;
    // An offset of 0 means the part is absent; any other must point past the
    // header and inside the bytes.
    const auto inside = [&](std::uint32_t offset) { return offset >= kHeaderBytes && offset < size; };

    SecurityDescriptor out;
    if (const std::uint32_t ownerAt = u32At(bytes + 4); ownerAt != 0) {
        if (!inside(ownerAt)) return std::nullopt;
        std::size_t used = 0;
        std::optional<std::wstring> owner = sidTextAt(bytes + ownerAt, size - ownerAt, used);
        if (!owner) return std::nullopt;
        out.owner = std::move(*owner);
    }
    const std::uint32_t daclAt = u32At(bytes + 16);
    if ((control & kDaclPresent) != 0 && daclAt != 0) {
        if (!inside(daclAt)) return std::nullopt;
        std::optional<std::vector<AccessEntry>> entries = readAcl(bytes + daclAt, size - daclAt);
        if (!entries) return std::nullopt;
        out.nullDacl = false;
        out.dacl = std::move(*entries);
    }
    return out;
}
