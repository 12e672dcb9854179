// The Task Scheduler's root folder as a map from task name to task.
#include "platform/scheduler.h"
#include "platform/sim/sim_state.h"

namespace {
std::map<std::wstring, sim::ScheduledTask> g_tasks;
bool g_fails = false;
}  // namespace

namespace plat {

bool scheduledTaskExists(const std::wstring& name) {
    return !g_fails && g_tasks.count(name) != 0 && !sim::detail::failsNow("ITaskFolder::GetTask", name);
}

bool registerLogonTask(const std::wstring& name, const std::wstring& userSid, const std::wstring& command) {
    if (g_fails || userSid.empty() || sim::detail::failsNow("ITaskFolder::RegisterTaskDefinition", name)) return false;
    g_tasks[name] = sim::logonTaskOf(userSid, command);
    return true;
}

bool deleteScheduledTask(const std::wstring& name) {
    if (g_fails || g_tasks.count(name) == 0 || sim::detail::failsNow("ITaskFolder::DeleteTask", name)) return false;
    return g_tasks.erase(name) != 0;
}

bool findLogonTask(const std::wstring& name, LogonTask& out) {
    out = LogonTask{};
    if (g_fails || sim::detail::failsNow("ITaskFolder::GetTask", name)) return false;
    const auto it = g_tasks.find(name);
    if (it == g_tasks.end()) return false;
    out.principal = it->second.principal;
    out.logonTriggers = it->second.logonTriggers;
    out.commands = it->second.commands;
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
