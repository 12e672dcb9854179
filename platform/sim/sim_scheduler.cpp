// The Task Scheduler's root folder as a map from task name to task.
//
// Every COM call the Win32 layer makes is counted here in its order, so that
// each one can fail on its own: the service, its connection and the root
// folder; the task and each read of its definition; the new definition and
// each of its settings. The objects and BSTRs the Win32 layer holds are
// counted as live for as long as it holds them.
#include <initializer_list>

#include "platform/scheduler.h"
#include "platform/sim/sim_state.h"

namespace {

std::map<std::wstring, sim::ScheduledTask> g_tasks;
bool g_fails = false;

using sim::detail::failsNow;
using ComObject = sim::detail::Counted<sim::detail::Kind::ComObject>;
using Bstr = sim::detail::Counted<sim::detail::Kind::Bstr>;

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

// Runs `work` with the task service made and connected and its root folder
// open, held for the length of the call as the Win32 layer holds them.
template <class Work>
bool withRootFolder(Work&& work) {
    if (g_fails || failsNow("CoCreateInstance", L"TaskScheduler")) return false;
    const ComObject service;
    if (failsNow("ITaskService::Connect")) return false;
    const Bstr rootPath;
    if (failsNow("ITaskService::GetFolder")) return false;
    const ComObject rootFolder;
    return work();
}

// A user the task stores (a SID here), read by `getter` and converted to the
// text of its SID; empty when either fails, and for a trigger of any user.
std::wstring storedUserSid(const char* getter, const std::wstring& stored) {
    if (failsNow(getter) || stored.empty()) return {};
    const Bstr user;
    return failsNow("ConvertStringSidToSidW", stored) ? std::wstring() : stored;
}

bool principalSet() {
    const Bstr user;
    if (failsNow("ITaskDefinition::get_Principal")) return false;
    const ComObject principal;
    return allSucceed({{"IPrincipal::put_UserId"}, {"IPrincipal::put_LogonType"}, {"IPrincipal::put_RunLevel"}});
}

bool settingsSet() {
    const Bstr noLimit;
    if (failsNow("ITaskDefinition::get_Settings")) return false;
    const ComObject settings;
    return allSucceed({{"ITaskSettings::put_DisallowStartIfOnBatteries"},
                       {"ITaskSettings::put_StopIfGoingOnBatteries"},
                       {"ITaskSettings::put_ExecutionTimeLimit"},
                       {"ITaskSettings::put_StartWhenAvailable"},
                       {"ITaskSettings::put_Priority"}});
}

bool logonTriggerAdded() {
    const Bstr user, delay;
    if (failsNow("ITaskDefinition::get_Triggers")) return false;
    const ComObject triggers;
    if (failsNow("ITriggerCollection::Create")) return false;
    const ComObject trigger;
    if (failsNow("QueryInterface", L"ILogonTrigger")) return false;
    const ComObject logon;
    return allSucceed({{"ILogonTrigger::put_UserId"}, {"ILogonTrigger::put_Delay"}});
}

bool execActionAdded() {
    const Bstr path;
    if (failsNow("ITaskDefinition::get_Actions")) return false;
    const ComObject actions;
    if (failsNow("IActionCollection::Create")) return false;
    const ComObject action;
    if (failsNow("QueryInterface", L"IExecAction")) return false;
    const ComObject exec;
    return !failsNow("IExecAction::put_Path");
}

void readDefinition(const sim::ScheduledTask& task, plat::LogonTask& out) {
    if (!failsNow("ITaskDefinition::get_Principal")) {
        const ComObject principal;
        out.principal = storedUserSid("IPrincipal::get_UserId", task.principal);
    }
    if (!failsNow("ITaskDefinition::get_Triggers")) {
        const ComObject triggers;
        if (!failsNow("ITriggerCollection::get_Count")) {
            for (const std::wstring& user : task.logonTriggers) {
                if (failsNow("ITriggerCollection::get_Item")) continue;
                const ComObject trigger;
                if (failsNow("ITrigger::get_Type")) continue;
                const bool asLogonTrigger = !failsNow("QueryInterface", L"ILogonTrigger");
                const ComObject logon;
                out.logonTriggers.push_back(asLogonTrigger ? storedUserSid("ILogonTrigger::get_UserId", user)
                                                           : std::wstring());
            }
        }
    }
    if (!failsNow("ITaskDefinition::get_Actions")) {
        const ComObject actions;
        if (!failsNow("IActionCollection::get_Count")) {
            // An action that cannot be read still counts: the task does more
            // than start the program.
            for (const std::wstring& command : task.commands) {
                const ComObject action;
                const Bstr path;
                const bool readable = allSucceed({{"IActionCollection::get_Item"},
                                                  {"IAction::get_Type"},
                                                  {"QueryInterface", L"IExecAction"},
                                                  {"IExecAction::get_Path"}});
                out.commands.push_back(readable ? command : std::wstring());
            }
        }
    }
}

}  // namespace

namespace plat {

bool scheduledTaskExists(const std::wstring& name) {
    return withRootFolder([&] {
        const Bstr taskName;
        if (g_tasks.count(name) == 0 || failsNow("ITaskFolder::GetTask", name)) return false;
        const ComObject task;
        return true;
    });
}

bool registerLogonTask(const std::wstring& name, const std::wstring& userSid, const std::wstring& command) {
    return withRootFolder([&] {
        if (failsNow("ITaskService::NewTask")) return false;
        const ComObject definition;
        if (userSid.empty() || !principalSet() || !settingsSet() || !logonTriggerAdded() || !execActionAdded())
            return false;
        const Bstr taskName;
        if (failsNow("ITaskFolder::RegisterTaskDefinition", name)) return false;
        const ComObject registered;
        g_tasks[name] = sim::logonTaskOf(userSid, command);
        return true;
    });
}

bool deleteScheduledTask(const std::wstring& name) {
    return withRootFolder([&] {
        const Bstr taskName;
        if (g_tasks.count(name) == 0 || failsNow("ITaskFolder::DeleteTask", name)) return false;
        return g_tasks.erase(name) != 0;
    });
}

bool findLogonTask(const std::wstring& name, LogonTask& out) {
    out = LogonTask{};
    return withRootFolder([&] {
        const Bstr taskName;
        const auto it = g_tasks.find(name);
        if (it == g_tasks.end() || failsNow("ITaskFolder::GetTask", name)) return false;
        const ComObject task;
        // Found; a definition that cannot be read names no user.
        if (failsNow("IRegisteredTask::get_Definition")) return true;
        const ComObject definition;
        readDefinition(it->second, out);
        return true;
    });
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
