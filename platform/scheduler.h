// The Task Scheduler (taskschd, through COM): the logon task that starts the
// program with Windows.
//
// A program that requires elevation is not started from the Run key at
// logon, so start-up registration is a scheduled task that runs at logon with
// the highest run level instead.
#pragma once

#include <string>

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

}  // namespace plat
