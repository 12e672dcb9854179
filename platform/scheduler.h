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
// Registers (or replaces) the task `name`: the user with this SID (text form)
// as its principal, with an interactive token and the highest run level; a
// logon trigger for that user alone with a short delay; normal priority, no
// battery conditions, no execution time limit; one action running `command`
// with no arguments. Users are written as SIDs, so reading them back needs no
// account look-up. False on any failure.
bool registerLogonTask(const std::wstring& name, const std::wstring& userSid, const std::wstring& command);
// Deletes the task. False when it could not be deleted (or did not exist).
bool deleteScheduledTask(const std::wstring& name);

// ---- What a registered task does ---------------------------------------------
// The task folder is shared by every user of the machine; this tells whom a
// registered task belongs to and what it starts.
//
// Users are SIDs in text form ("S-1-5-21-..."): the principal the task runs
// as, and the user of each of its logon triggers. A user stored as an account
// name is not looked up and reads as empty, as does a trigger that fires at
// any user's logon. `commands` holds each action's program path as stored
// (quotes included), empty for an action that starts no program.
struct LogonTask {
    std::wstring principal;
    std::vector<std::wstring> logonTriggers;
    std::vector<std::wstring> commands;
};
// False when no task of this name exists in the root task folder; a task
// whose definition cannot be read is found empty.
bool findLogonTask(const std::wstring& name, LogonTask& out);

}  // namespace plat
