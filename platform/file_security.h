// Who may change a file or folder, as the file system records it, and the
// path by which a file is really reached (advapi32, kernel32).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The owner and DACL of the existing file or folder at `path`
// (GetNamedSecurityInfoW), as a self-relative security descriptor. False
// when they cannot be read: no such object, access denied.
bool readFileSecurity(const std::wstring& path, std::vector<std::uint8_t>& descriptor);

// The full path of the existing file at `path` with every link, junction and
// short name resolved (GetFinalPathNameByHandleW): "X:\..." on a volume with
// a drive letter, "\\server\share\..." on the network. Empty when the file
// cannot be opened or its path not told.
std::wstring finalPathOf(const std::wstring& path);

// True when the volume whose root is `root` ("C:\") is a fixed disk of this
// machine (GetDriveTypeW): not removable, not on the network.
bool isLocalFixedVolume(const std::wstring& root);

// True when two paths name the same file as the file system compares names:
// letters of either case are equal (CompareStringOrdinal, ignoring case).
bool samePath(const std::wstring& a, const std::wstring& b);

}  // namespace plat
