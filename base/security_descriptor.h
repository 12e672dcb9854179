// A self-relative security descriptor (the layout Windows stores and returns
// for files and folders) read from its bytes: its owner and the entries of its
// discretionary access control list. Every offset and size in it is checked
// against the bytes given, so any bytes at all can be handed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One access control entry. `sid` is the trustee in text form ("S-1-5-32-544"),
// empty for an entry type whose trustee is not read here (object entries,
// types this reader does not know).
struct AccessEntry {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint32_t mask = 0;
    std::wstring sid;
};

struct SecurityDescriptor {
    std::wstring owner;  // empty when the descriptor names none
    // No DACL at all, or a null one: the object grants everyone everything.
    bool nullDacl = true;
    std::vector<AccessEntry> dacl;  // in their stored order
};

// Entry types and flags as Windows numbers them.
inline constexpr std::uint8_t kAccessAllowedAce = 0x00;
inline constexpr std::uint8_t kAccessDeniedAce = 0x01;
inline constexpr std::uint8_t kAccessAllowedObjectAce = 0x05;
inline constexpr std::uint8_t kAccessDeniedObjectAce = 0x06;
inline constexpr std::uint8_t kAccessAllowedCallbackAce = 0x09;
inline constexpr std::uint8_t kAccessDeniedCallbackAce = 0x0A;
inline constexpr std::uint8_t kAccessAllowedCallbackObjectAce = 0x0B;
inline constexpr std::uint8_t kAccessDeniedCallbackObjectAce = 0x0C;
inline constexpr std::uint8_t kInheritOnlyAce = 0x08;

// Access rights of files and folders as Windows numbers them.
inline constexpr std::uint32_t kRightWriteData = 0x0002;    // file: write data; folder: add a file
inline constexpr std::uint32_t kRightAppendData = 0x0004;   // file: append data; folder: add a subfolder
inline constexpr std::uint32_t kRightWriteEa = 0x0010;      // extended attributes
inline constexpr std::uint32_t kRightDeleteChild = 0x0040;  // folder: delete or rename any entry in it
inline constexpr std::uint32_t kRightWriteAttributes = 0x0100;
inline constexpr std::uint32_t kRightDelete = 0x00010000;      // delete or rename the object itself
inline constexpr std::uint32_t kRightWriteDac = 0x00040000;    // change its permissions
inline constexpr std::uint32_t kRightWriteOwner = 0x00080000;  // take ownership
inline constexpr std::uint32_t kRightMaximumAllowed = 0x02000000;
inline constexpr std::uint32_t kRightGenericAll = 0x10000000;
inline constexpr std::uint32_t kRightGenericWrite = 0x40000000;

// The descriptor, or nothing when the bytes are not a whole self-relative
// descriptor: too short, not marked self-relative, an owner or list that
// reaches past the end, an entry that does not fit its list, a SID whose
// stated length does not fit where it stands.
std::optional<SecurityDescriptor> parseSecurityDescriptor(const std::uint8_t* bytes, std::size_t size);

// The text form of a SID stored at `bytes` ("S-1-5-21-..."), as Windows
// writes it; nothing when the SID is not whole within `size` bytes. `used`
// receives the SID's length.
std::optional<std::wstring> sidTextAt(const std::uint8_t* bytes, std::size_t size, std::size_t& used);
