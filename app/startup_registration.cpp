#include "app/startup_registration.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/admin_only_place.h"
#include "platform/file_security.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/user.h"

namespace {

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// A stored program path without the one pair of quotes around it.
std::wstring unquoted(const std::wstring& command) {
    if (command.size() >= 2 && command.front() == L'"' && command.back() == L'"')
        return command.substr(1, command.size() - 2);
    return command;
}

// The paths this executable goes by: the one the process was started from,
// and the one that reaches it with every link resolved, which is what a
// registration stores and checks.
struct Executable {
    std::wstring started;
    std::wstring resolved;
};

Executable thisExecutable() {
    Executable exe;
    exe.started = plat::executablePath();
    if (!exe.started.empty()) exe.resolved = plat::finalPathOf(exe.started);
    return exe;
}

bool namesThisExecutable(const std::wstring& path, const Executable& exe) {
    const auto same = [&](const std::wstring& known) { return !known.empty() && plat::samePath(path, known); };
    return same(exe.started) || same(exe.resolved);
}

// A registered task as the user sees it. The task folder is shared by
// everyone on the PC: a task is the user's only when it runs as the user and
// starts at the user's logon alone, and it starts the program only when its
// one action runs this executable (not one that was moved or replaced).
struct TaskState {
    bool usersOwn = false;
    bool startsThisProgram = false;
};

TaskState taskState(const std::wstring& name, const std::wstring& sid, const Executable& exe) {
    plat::LogonTask task;
    if (sid.empty() || !plat::findLogonTask(name, task)) return {};
    TaskState state;
    state.usersOwn = task.principal == sid && !task.logonTriggers.empty() &&
                     std::all_of(task.logonTriggers.begin(), task.logonTriggers.end(),
                                 [&](const std::wstring& user) { return user == sid; });
    state.startsThisProgram =
        state.usersOwn && task.commands.size() == 1 && namesThisExecutable(unquoted(task.commands.front()), exe);
    return state;
}

// What registers the current user, looked up afresh.
struct Registration {
    std::wstring sid;
    Executable exe;
    TaskState userTask;   // the task named for the user
    TaskState olderTask;  // a task of the plain name
    bool enabled() const { return userTask.startsThisProgram || olderTask.startsThisProgram; }
};

Registration currentRegistration() {
    Registration r;
    r.sid = plat::currentUserSid();
    r.exe = thisExecutable();
    r.userTask = taskState(startupTaskName(r.sid), r.sid, r.exe);
    r.olderTask = taskState(kStartupName, r.sid, r.exe);
    return r;
}

// The executable and every folder above it leave every change that could
// put another file in its place to administrators, on a disk of this
// machine. Whatever cannot be read counts against it.
bool onlyAdministratorsCanChangeProgram(const std::wstring& path) {
    const std::vector<PlaceStep> steps = placeSteps(path);
    if (steps.empty() || !plat::isLocalFixedVolume(volumeRootOf(path))) return false;
    std::vector<std::uint8_t> descriptor;
    return std::all_of(steps.begin(), steps.end(), [&](const PlaceStep& step) {
        return plat::readFileSecurity(step.path, descriptor) &&
               onlyAdministratorsCanChange(descriptor.data(), descriptor.size(), step.role);
    });
}

// Why the program must not be registered now; null when it may be.
const wchar_t* refusalOf(const Registration& r) {
    // Started with another user's password, the program runs as that user:
    // the task would start at that user's logon, not at the logon of the
    // person at the desktop who asked for it.
    if (r.sid.empty() || plat::desktopUserSid() != r.sid) return kRefusedUserText;
    if (!onlyAdministratorsCanChangeProgram(r.exe.resolved)) return kRefusedPlaceText;
    return nullptr;
}

void unregister(const Registration& r) {
    // Another user's task is never touched, whatever its name.
    if (r.userTask.usersOwn) plat::deleteScheduledTask(startupTaskName(r.sid));
    if (r.olderTask.usersOwn) plat::deleteScheduledTask(kStartupName);
    plat::deleteRegistryValue(plat::RegRoot::CurrentUser, kRunKey, kStartupName);
}

}  // namespace

std::wstring startupTaskName(const std::wstring& userSid) {
    return std::wstring(kStartupName) + L" (" + userSid + L")";
}

bool startupEnabled() { return currentRegistration().enabled(); }

void toggleStartup(plat::WindowHandle owner) {
    const Registration r = currentRegistration();
    if (r.enabled()) {
        unregister(r);
        return;
    }
    if (const wchar_t* refusal = refusalOf(r)) {
        plat::messageBox(owner, refusal, kStartupRefusalTitle, plat::kMbIconWarning);
        return;
    }
    // Replaces the user's task when it starts something else.
    if (!plat::registerLogonTask(startupTaskName(r.sid), r.sid, quoted(r.exe.resolved))) return;
    // What older registrations left starts nothing now: an elevated program
    // is not started from the Run key, and the older task is superseded.
    if (r.olderTask.usersOwn) plat::deleteScheduledTask(kStartupName);
    plat::deleteRegistryValue(plat::RegRoot::CurrentUser, kRunKey, kStartupName);
}
