// The Task Scheduler's root folder as a map from task name to task. A task
// registered here runs as the current user and starts at that user's logon.
//
// Every COM call the Win32 layer makes is counted here in its order, so that
// each one can fail on its own: the service, its connection and the root
// folder; the task and each read of its definition; the new definition and
// each of its settings; the account looked up for the trigger.
#include <initializer_list>

#include "platform/scheduler.h"
#include "platform/sim/sim_state.h"
#include "platform/user.h"

namespace {

std::map<std::wstring, sim::ScheduledTask> g_tasks;
bool g_fails = false;

using sim::detail::failsNow;

struct Call {
    const char* name;
    const wchar_t* about = L"";
};

// Every call made in turn, and none of them failed.
bool allSucceed(std::initializer_list<Call> calls) {
    for (const Call& call : calls)
        if (failsNow(call.name, call.about)) return false;
    return true;
}

// The service made and connected, and its root folder opened.
bool rootFolderOpened() {
    return !g_fails &&
           allSucceed({{"CoCreateInstance", L"TaskScheduler"}, {"ITaskService::Connect"}, {"ITaskService::GetFolder"}});
}

// A user the task stores (a SID here), read by `getter` and converted to the
// text of its SID; empty when either fails, and for a trigger of any user.
std::wstring storedUserSid(const char* getter, const std::wstring& stored) {
    if (failsNow(getter) || stored.empty()) return {};
    return failsNow("ConvertStringSidToSidW", stored) ? std::wstring() : stored;
}

}  // namespace

namespace plat {

bool scheduledTaskExists(const std::wstring& name) {
    return rootFolderOpened() && g_tasks.count(name) != 0 && !failsNow("ITaskFolder::GetTask", name);
}

bool registerLogonTask(const std::wstring& name, const std::wstring& command) {
    if (!rootFolderOpened() || failsNow("ITaskService::NewTask")) return false;
    if (!allSucceed({{"ITaskDefinition::get_Principal"}, {"IPrincipal::put_LogonType"}, {"IPrincipal::put_RunLevel"}}))
        return false;
    if (!allSucceed({{"ITaskDefinition::get_Settings"},
                     {"ITaskSettings::put_DisallowStartIfOnBatteries"},
                     {"ITaskSettings::put_StopIfGoingOnBatteries"},
                     {"ITaskSettings::put_ExecutionTimeLimit"},
                     {"ITaskSettings::put_StartWhenAvailable"}}))
        return false;
    // The trigger names the token's user by account; without one there is no
    // task.
    const std::wstring user = currentUserSid();
    if (user.empty() || failsNow("LookupAccountSidW", user)) return false;
    if (!allSucceed({{"ITaskDefinition::get_Triggers"},
                     {"ITriggerCollection::Create"},
                     {"QueryInterface", L"ILogonTrigger"},
                     {"ILogonTrigger::put_UserId"},
                     {"ILogonTrigger::put_Delay"}}))
        return false;
    if (!allSucceed({{"ITaskDefinition::get_Actions"},
                     {"IActionCollection::Create"},
                     {"QueryInterface", L"IExecAction"},
                     {"IExecAction::put_Path"}}))
        return false;
    if (failsNow("ITaskFolder::RegisterTaskDefinition", name)) return false;
    g_tasks[name] = sim::ScheduledTask{command, user, {user}};
    return true;
}

bool deleteScheduledTask(const std::wstring& name) {
    if (!rootFolderOpened() || g_tasks.count(name) == 0 || failsNow("ITaskFolder::DeleteTask", name)) return false;
    return g_tasks.erase(name) != 0;
}

bool findLogonTask(const std::wstring& name, LogonTaskUsers& out) {
    out = LogonTaskUsers{};
    if (!rootFolderOpened()) return false;
    const auto it = g_tasks.find(name);
    if (it == g_tasks.end() || failsNow("ITaskFolder::GetTask", name)) return false;
    // Found; a definition that cannot be read names no user.
    if (failsNow("IRegisteredTask::get_Definition")) return true;
    const sim::ScheduledTask& task = it->second;
    if (!failsNow("ITaskDefinition::get_Principal"))
        out.principal = storedUserSid("IPrincipal::get_UserId", task.principal);
    if (!allSucceed({{"ITaskDefinition::get_Triggers"}, {"ITriggerCollection::get_Count"}})) return true;
    for (const std::wstring& user : task.logonTriggers) {
        if (!allSucceed({{"ITriggerCollection::get_Item"}, {"ITrigger::get_Type"}})) continue;
        const bool asLogonTrigger = !failsNow("QueryInterface", L"ILogonTrigger");
        out.logonTriggers.push_back(asLogonTrigger ? storedUserSid("ILogonTrigger::get_UserId", user) : std::wstring());
    }
    return true;
}

}  // namespace plat

namespace sim {

namespace detail {
void resetScheduler() {
    g_tasks.clear();
    g_fails = false;
}
}  // namespace detail

std::map<std::wstring, ScheduledTask>& scheduledTasks() { return g_tasks; }
void setSchedulerFails(bool fails) { g_fails = fails; }

}  // namespace sim
