// The logon task's definition, part by part, and what a registered
// definition holds. Apart from registration so that each part can be read
// back on a definition that a Task Scheduler builds but cannot register.
#pragma once

#include <windows.h>
#include <taskschd.h>

#include <string>
#include <vector>

namespace plat::win32 {

// The principal: the user with this SID, an interactive token (no password
// is stored), the highest run level.
bool setLogonTaskPrincipal(ITaskDefinition& definition, const std::wstring& userSid);
// Normal priority (4, that of a program started by hand, where the default 7
// runs below normal with low I/O priority), no battery conditions, no
// execution time limit, started when available.
bool setLogonTaskSettings(ITaskDefinition& definition);
// A logon trigger for the user with this SID alone, 10 seconds after logon.
bool addLogonTrigger(ITaskDefinition& definition, const std::wstring& userSid);
// An action that runs `command` with no arguments.
bool addExecAction(ITaskDefinition& definition, const std::wstring& command);

// The principal's user as the canonical text of its SID; empty when the
// principal is missing or names the user by account name.
std::wstring principalUser(ITaskDefinition& definition);
// The user of each logon trigger, read the same way; empty for a trigger
// that fires at any user's logon.
std::vector<std::wstring> logonTriggerUsers(ITaskDefinition& definition);
// Each action's program path as stored; empty for an action that runs none.
std::vector<std::wstring> actionCommands(ITaskDefinition& definition);

}  // namespace plat::win32
