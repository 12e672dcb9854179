// Whether only administrators can change the program's file and the folders
// above it: the test a logon task that starts the program elevated must pass,
// since at every logon it runs whatever file is then at that path, without a
// prompt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What an object on the path is to the program: each is open to different
// changes that would put another file where the task looks.
enum class PlaceRole {
    Program,        // the executable: its bytes
    ProgramFolder,  // the folder holding it: its entries, and libraries or
                    // redirection folders planted beside the program
    Ancestor,       // a folder further up: the one entry on the way down
};

struct PlaceStep {
    std::wstring path;
    PlaceRole role = PlaceRole::Program;
    friend bool operator==(const PlaceStep&, const PlaceStep&) = default;
};

// The executable and every folder above it up to the volume root, from the
// file up: "C:\A\b.exe" gives "C:\A\b.exe", "C:\A" and "C:\". Empty for a
// path that is not a plain local one ("X:\" followed by names), such as a
// network path, a path with "." or ".." or an empty name, or one using "/".
std::vector<PlaceStep> placeSteps(const std::wstring& executable);

// The volume root of a path placeSteps accepts ("C:\"); empty otherwise.
std::wstring volumeRootOf(const std::wstring& executable);

// True when the owner and the DACL in this self-relative security descriptor
// leave every change that matters for `role` to Administrators, SYSTEM and
// TrustedInstaller. Anything that cannot be read, and every entry type not
// understood here, counts against it.
bool onlyAdministratorsCanChange(const std::uint8_t* descriptor, std::size_t size, PlaceRole role);
