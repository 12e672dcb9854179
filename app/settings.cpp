#include "app/settings.h"

#include <algorithm>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/user.h"

std::uint32_t loadSetting(const std::wstring& name, std::uint32_t fallback) {
    std::uint32_t value = 0;
    return plat::readRegistryDword(plat::RegRoot::CurrentUser, kSettingsKey, name, value) ? value : fallback;
}

void saveSetting(const std::wstring& name, std::uint32_t value) {
    plat::writeRegistryDword(plat::RegRoot::CurrentUser, kSettingsKey, name, value);
}

namespace {

// A task counts as this user's only when it runs as the user and starts at
// the user's logon alone: the task folder is shared by everyone on the PC.
bool taskIsForUser(const std::wstring& name, const std::wstring& sid) {
    plat::LogonTaskUsers users;
    if (sid.empty() || !plat::findLogonTask(name, users)) return false;
    return users.principal == sid && !users.logonTriggers.empty() &&
           std::all_of(users.logonTriggers.begin(), users.logonTriggers.end(),
                       [&](const std::wstring& user) { return user == sid; });
}

// What registers the current user, looked up afresh.
struct Registration {
    std::wstring sid;
    bool userTask = false;   // the task named for the user
    bool olderTask = false;  // a task of the plain name, when it is the user's
    bool runValue = false;
    bool any() const { return userTask || olderTask || runValue; }
};

Registration currentRegistration() {
    Registration r;
    r.sid = plat::currentUserSid();
    r.userTask = taskIsForUser(startupTaskName(r.sid), r.sid);
    r.olderTask = taskIsForUser(kStartupName, r.sid);
    r.runValue = plat::registryValueExists(plat::RegRoot::CurrentUser, kRunKey, kStartupName);
    return r;
}

}  // namespace

std::wstring startupTaskName(const std::wstring& userSid) {
    return std::wstring(kStartupName) + L" (" + userSid + L")";
}

// An elevated program is not started from the Run key at logon, so the
// registration is a logon task, one per user. A task of the plain name (only
// when it is this user's) and a Run value, left by older registrations, still
// show as registered and are removed with the user's task.
bool startupEnabled() { return currentRegistration().any(); }

void toggleStartup() {
    const Registration r = currentRegistration();
    if (r.any()) {
        // Another user's task is never touched, whatever its name.
        if (r.userTask) plat::deleteScheduledTask(startupTaskName(r.sid));
        if (r.olderTask) plat::deleteScheduledTask(kStartupName);
        plat::deleteRegistryValue(plat::RegRoot::CurrentUser, kRunKey, kStartupName);
        return;
    }
    const std::wstring path = plat::executablePath();
    if (path.empty() || r.sid.empty()) return;
    plat::registerLogonTask(startupTaskName(r.sid), L"\"" + path + L"\"");
}
