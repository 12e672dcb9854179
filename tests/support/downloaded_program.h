// The program as a user downloaded it, on the simulated machine: the file and
// the folders it lies in belong to the user, who may change them all.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace downloaded_program {

inline const std::wstring kUsers = L"C:\\Users";
inline const std::wstring kProfile = L"C:\\Users\\alice";
inline const std::wstring kDownloads = L"C:\\Users\\alice\\Downloads";
inline const std::wstring kExecutable = kDownloads + L"\\ondravel.exe";

// What the user makes in their profile: owned by them, full control for
// them, SYSTEM and Administrators, all inherited.
inline std::vector<std::uint8_t> ownedBy(const std::wstring& user) {
    return sim::sddlDescriptor(L"O:" + user + L"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" + user + L")");
}

// Puts the program into the first user's Downloads and starts it from there.
inline void install() {
    const std::wstring user = sim::kFirstUserSid;
    sim::setFileSecurity(kUsers, sim::sddlDescriptor(L"O:SYD:PAI(A;OICIIO;GA;;;CO)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
                                                     L"(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;WD)"));
    sim::setFileSecurity(kProfile,
                         sim::sddlDescriptor(L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + L")"));
    sim::setFileSecurity(kDownloads, ownedBy(user));
    sim::setFileSecurity(kExecutable, ownedBy(user));
    sim::setExecutablePath(kExecutable);
}

}  // namespace downloaded_program
