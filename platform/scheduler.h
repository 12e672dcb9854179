// The Task Scheduler (taskschd, through COM): the logon task that starts the
// program with Windows.
//
// A program that requires elevation is not started from the Run key at
// logon, so start-up registration is a scheduled task that runs at logon with
// the highest run level instead.
#pragma once

#include <string>
#include <vector>

namespace plat {

// True when a task of this name exists in the root task folder.
bool scheduledTaskExists(const std::wstring& name);
// Registers (or replaces) the task `name`: a logon trigger for the current
// user with a short delay, highest run level, interactive token, no battery
// conditions, no execution time limit, one action running `command` with no
// arguments. False on any failure.
bool registerLogonTask(const std::wstring& name, const std::wstring& command);
// Deletes the task. False when it could not be deleted (or did not exist).
bool deleteScheduledTask(const std::wstring& name);

// ---- Whose a task is --------------------------------------------------------
// The task folder is shared by every user of the machine; these tell whom a
// registered task belongs to.

// Users as SIDs in text form ("S-1-5-21-..."): the principal the task runs
// as, and the user of each of its logon triggers. Empty for a trigger that
// fires at any user's logon, and for a user the system does not know.
struct LogonTaskUsers {
    std::wstring principal;
    std::vector<std::wstring> logonTriggers;
};
// False when no task of this name exists in the root task folder; a task
// whose definition cannot be read is found with no users.
bool findLogonTask(const std::wstring& name, LogonTaskUsers& out);

}  // namespace plat
