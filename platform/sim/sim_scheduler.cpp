// The Task Scheduler's root folder as a map from task name to task.
#include "platform/scheduler.h"
#include "platform/sim/sim_state.h"

namespace {
std::map<std::wstring, sim::ScheduledTask> g_tasks;
bool g_fails = false;

using ComObject = sim::detail::Counted<sim::detail::Kind::ComObject>;
using Bstr = sim::detail::Counted<sim::detail::Kind::Bstr>;

// Runs `work` with the task service connected and its root folder open, held
// for the length of the call as the Win32 layer holds them; the task's name
// goes to the folder as a BSTR.
template <class Work>
bool withRootFolder(Work&& work) {
    if (g_fails) return false;
    const ComObject service, rootFolder;
    const Bstr rootPath, taskName;
    return work();
}

}  // namespace

namespace plat {

bool scheduledTaskExists(const std::wstring& name) {
    return withRootFolder([&] {
        if (g_tasks.count(name) == 0 || sim::detail::failsNow("ITaskFolder::GetTask", name)) return false;
        const ComObject task;
        return true;
    });
}

bool registerLogonTask(const std::wstring& name, const std::wstring& userSid, const std::wstring& command) {
    return withRootFolder([&] {
        const ComObject definition;
        const Bstr account, path;
        if (userSid.empty() || sim::detail::failsNow("ITaskFolder::RegisterTaskDefinition", name)) return false;
        const ComObject registered;
        g_tasks[name] = sim::logonTaskOf(userSid, command);
        return true;
    });
}

bool deleteScheduledTask(const std::wstring& name) {
    return withRootFolder([&] {
        if (g_tasks.count(name) == 0 || sim::detail::failsNow("ITaskFolder::DeleteTask", name)) return false;
        return g_tasks.erase(name) != 0;
    });
}

bool findLogonTask(const std::wstring& name, LogonTask& out) {
    out = LogonTask{};
    return withRootFolder([&] {
        if (sim::detail::failsNow("ITaskFolder::GetTask", name)) return false;
        const auto it = g_tasks.find(name);
        if (it == g_tasks.end()) return false;
        const ComObject task, definition;
        out.principal = it->second.principal;
        out.logonTriggers = it->second.logonTriggers;
        out.commands = it->second.commands;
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
