// The start-with-Windows logon task through the Task Scheduler's COM API.
#include "platform/scheduler.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <taskschd.h>

#include <string>
#include <vector>

#include "platform/win32/com_ptr.h"
#include "platform/win32/logon_task_definition.h"
#include "platform/win32/user_sid.h"

// Some editions of the SDK headers (MinGW-w64's) leave out the logon
// trigger's interface. Its layout and identity are fixed by the Task
// Scheduler's type library, so it is declared here where the headers lack it.
#ifndef __ILogonTrigger_INTERFACE_DEFINED__
#define __ILogonTrigger_INTERFACE_DEFINED__
// The four methods come after ITrigger's own, in the order that fixes their vtable slots, so a
// call through this type reaches the matching method of the real trigger object; moving or
// inserting a method here would call the wrong one.
struct ILogonTrigger : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) = 0;
};
#endif

namespace plat {
namespace win32 {
namespace {

// {72DADE38-FAE4-4B3E-BAF4-5D009AF02B1C}
constexpr IID kIidLogonTrigger = {0x72dade38, 0xfae4, 0x4b3e, {0xba, 0xf4, 0x5d, 0x00, 0x9a, 0xf0, 0x2b, 0x1c}};

// A user the task stores, as the canonical text of its SID. A task written
// by older versions names the user as DOMAIN\name, which is not looked up:
// it reads as nobody, and the next registration replaces it.
template <class Holder>
std::wstring storedUserSid(Holder& holder) {
    // A failed read or a null string both give an empty result, which callers take as no user.
    Bstr user;
    if (FAILED(holder.get_UserId(user.put())) || !user) return {};
    return userSid(user.get());
}

}  // namespace

// The user id, interactive-token logon and highest run level are set in that order, and the &&
// chain stops at the first failure, so false may leave the definition partly changed; a user
// string that tests false fails before anything is touched.
bool setLogonTaskPrincipal(ITaskDefinition& definition, const std::wstring& userSid) {
    ComPtr<IPrincipal> principal;
    const Bstr user(userSid);
    return user && SUCCEEDED(definition.get_Principal(principal.put())) && principal &&
           SUCCEEDED(principal->put_UserId(user.get())) &&
           SUCCEEDED(principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN)) &&
           SUCCEEDED(principal->put_RunLevel(TASK_RUNLEVEL_HIGHEST));
}

// PT0S is a zero duration, which the Task Scheduler reads as no time limit. With the battery
// checks off, the task starts and keeps running on battery power, and StartWhenAvailable lets a
// missed start run later.
bool setLogonTaskSettings(ITaskDefinition& definition) {
    constexpr int kNormalPriority = 4;
    ComPtr<ITaskSettings> settings;
    const Bstr noLimit(L"PT0S");
    return noLimit && SUCCEEDED(definition.get_Settings(settings.put())) && settings &&
           SUCCEEDED(settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE)) &&
           SUCCEEDED(settings->put_StopIfGoingOnBatteries(VARIANT_FALSE)) &&
           SUCCEEDED(settings->put_ExecutionTimeLimit(noLimit.get())) &&
           SUCCEEDED(settings->put_StartWhenAvailable(VARIANT_TRUE)) &&
           SUCCEEDED(settings->put_Priority(kNormalPriority));
}

// An empty SID is refused because a logon trigger with no user fires at any user's logon. The
// trigger is made through the generic collection and only then asked for the logon interface by
// the IID spelt out above, because the headers may lack it. PT10S delays the start by ten seconds
// after logon.
bool addLogonTrigger(ITaskDefinition& definition, const std::wstring& userSid) {
    const Bstr user(userSid);
    const Bstr delay(L"PT10S");
    ComPtr<ITriggerCollection> triggers;
    ComPtr<ITrigger> trigger;
    if (userSid.empty() || !user || !delay || FAILED(definition.get_Triggers(triggers.put())) || !triggers ||
        FAILED(triggers->Create(TASK_TRIGGER_LOGON, trigger.put())) || !trigger) {
        return false;
    }
    // Checked for null before use, so a trigger that does not answer to the interface fails the
    // call.
    const ComPtr<ILogonTrigger> logon = trigger.as<ILogonTrigger>(kIidLogonTrigger);
    return logon && SUCCEEDED(logon->put_UserId(user.get())) && SUCCEEDED(logon->put_Delay(delay.get()));
}

// Only the path is set, so the action gets no separate arguments or working folder.
bool addExecAction(ITaskDefinition& definition, const std::wstring& command) {
    const Bstr path(command);
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    if (!path || FAILED(definition.get_Actions(actions.put())) || !actions ||
        FAILED(actions->Create(TASK_ACTION_EXEC, action.put())) || !action) {
        return false;
    }
    const ComPtr<IExecAction> exec = action.as<IExecAction>(IID_IExecAction);
    return exec && SUCCEEDED(exec->put_Path(path.get()));
}

// Gives an empty string when the principal cannot be read or has no readable user.
std::wstring principalUser(ITaskDefinition& definition) {
    ComPtr<IPrincipal> principal;
    if (FAILED(definition.get_Principal(principal.put())) || !principal) return {};
    return storedUserSid(*principal.get());
}

// Gives one entry per logon trigger, with an empty string for one whose user cannot be read, so
// the count still matches. Other trigger kinds and triggers that cannot be fetched add nothing.
// For example, a task with a time trigger and two logon triggers gives two entries.
std::vector<std::wstring> logonTriggerUsers(ITaskDefinition& definition) {
    std::vector<std::wstring> users;
    ComPtr<ITriggerCollection> triggers;
    LONG count = 0;
    if (FAILED(definition.get_Triggers(triggers.put())) || !triggers || FAILED(triggers->get_Count(&count))) {
        return users;
    }
    for (LONG index = 1; index <= count; ++index) {  // the collection counts from 1
        ComPtr<ITrigger> trigger;
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        if (FAILED(triggers->get_Item(index, trigger.put())) || !trigger || FAILED(trigger->get_Type(&type)) ||
            type != TASK_TRIGGER_LOGON) {
            continue;
        }
        const ComPtr<ILogonTrigger> logon = trigger.as<ILogonTrigger>(kIidLogonTrigger);
        users.push_back(logon ? storedUserSid(*logon.get()) : std::wstring());
    }
    return users;
}

// Unlike the trigger list, every action adds an entry. One that is not an exec action, or whose
// path cannot be read, adds an empty string. For example, an exec action followed by a COM handler
// gives {path, ""}.
std::vector<std::wstring> actionCommands(ITaskDefinition& definition) {
    std::vector<std::wstring> commands;
    ComPtr<IActionCollection> actions;
    LONG count = 0;
    if (FAILED(definition.get_Actions(actions.put())) || !actions || FAILED(actions->get_Count(&count))) {
        return commands;
    }
    for (LONG index = 1; index <= count; ++index) {  // the collection counts from 1
        ComPtr<IAction> action;
        TASK_ACTION_TYPE type = TASK_ACTION_COM_HANDLER;
        // Declared inside the loop so that no path or interface from an earlier action carries
        // over into this one.
        Bstr path;
        ComPtr<IExecAction> exec;
        if (SUCCEEDED(actions->get_Item(index, action.put())) && action && SUCCEEDED(action->get_Type(&type)) &&
            type == TASK_ACTION_EXEC) {
            exec = action.as<IExecAction>(IID_IExecAction);
        }
        // An action that cannot be read still counts: the task does more than
        // start the program.
        const bool readable = exec && SUCCEEDED(exec->get_Path(path.put())) && path;
        commands.push_back(readable ? std::wstring(path.get()) : std::wstring());
    }
    return commands;
}

}  // namespace win32

namespace {

using win32::Bstr;
using win32::ComPtr;
using win32::emptyVariant;

// COM entered for one call, only when the thread had not entered it yet;
// left again when the object goes away.
class CallApartment {
public:
    CallApartment() = default;
    // Leaves COM only when enter succeeded, so an apartment entered by someone else is never left
    // from here.
    ~CallApartment() {
        if (entered_) CoUninitialize();
    }
    CallApartment(const CallApartment&) = delete;
    CallApartment& operator=(const CallApartment&) = delete;

    bool enter() {
        // S_FALSE, meaning the thread was already in a matching apartment, also counts as success
        // and must be balanced by CoUninitialize. A failure such as a thread already in another
        // model leaves entered_ false.
        entered_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        return entered_;
    }

private:
    bool entered_ = false;
};

HRESULT createTaskService(ComPtr<ITaskService>& out) {
    return CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService, out.putVoid());
}

// Connects to the local Task Scheduler and runs `work(service, rootFolder)`.
// Every COM object of the call, those of `work` included, is released before
// an apartment entered here is left again.
template <class Work>
bool withRootFolder(Work&& work) {
    // Declared before every COM pointer, so it is destroyed after all of them, including those
    // released inside work, before COM is left.
    CallApartment apartment;
    ComPtr<ITaskService> service;
    HRESULT hr = createTaskService(service);
    // COM is entered only when the first attempt shows the thread is not in COM yet. A thread
    // already in an apartment uses it and leaves it as it was.
    if (hr == CO_E_NOTINITIALIZED && apartment.enter()) hr = createTaskService(service);
    if (FAILED(hr) || !service) return false;
    // Empty variants connect to the local machine as the current user.
    if (FAILED(service->Connect(emptyVariant(), emptyVariant(), emptyVariant(), emptyVariant()))) return false;
    const Bstr rootPath(L"\\");
    ComPtr<ITaskFolder> root;
    if (!rootPath || FAILED(service->GetFolder(rootPath.get(), root.put())) || !root) return false;
    return work(*service.get(), *root.get());
}

}  // namespace

// out is reset first, so a missing task leaves it empty. A task that exists but whose definition
// cannot be read still returns true, with its fields empty.
bool findLogonTask(const std::wstring& name, LogonTask& out) {
    out = LogonTask{};
    return withRootFolder([&](ITaskService&, ITaskFolder& root) {
        const Bstr taskName(name);
        ComPtr<IRegisteredTask> task;
        if (!taskName || FAILED(root.GetTask(taskName.get(), task.put())) || !task) return false;
        ComPtr<ITaskDefinition> definition;
        if (SUCCEEDED(task->get_Definition(definition.put())) && definition) {
            out.principal = win32::principalUser(*definition.get());
            out.logonTriggers = win32::logonTriggerUsers(*definition.get());
            out.commands = win32::actionCommands(*definition.get());
        }
        return true;
    });
}

// Any failure, including failing to connect, reads as false, so false does not tell a missing task
// from an unreachable scheduler.
bool scheduledTaskExists(const std::wstring& name) {
    return withRootFolder([&](ITaskService&, ITaskFolder& root) {
        const Bstr taskName(name);
        ComPtr<IRegisteredTask> task;
        return taskName && SUCCEEDED(root.GetTask(taskName.get(), task.put())) && task;
    });
}

// The whole definition is built before anything is registered, so a failed step leaves any task
// already registered under the name unchanged. TASK_CREATE_OR_UPDATE replaces a task of the same
// name. With no password and an interactive token, the task runs only while that user is logged
// on.
bool registerLogonTask(const std::wstring& name, const std::wstring& userSid, const std::wstring& command) {
    return withRootFolder([&](ITaskService& service, ITaskFolder& root) {
        ComPtr<ITaskDefinition> definition;
        if (FAILED(service.NewTask(0, definition.put())) || !definition) return false;
        ITaskDefinition& task = *definition.get();
        if (!win32::setLogonTaskPrincipal(task, userSid) || !win32::setLogonTaskSettings(task) ||
            !win32::addLogonTrigger(task, userSid) || !win32::addExecAction(task, command)) {
            return false;
        }
        const Bstr taskName(name);
        ComPtr<IRegisteredTask> registered;
        return taskName &&
               SUCCEEDED(root.RegisterTaskDefinition(taskName.get(), definition.get(), TASK_CREATE_OR_UPDATE,
                                                     emptyVariant(), emptyVariant(), TASK_LOGON_INTERACTIVE_TOKEN,
                                                     emptyVariant(), registered.put())) &&
               registered;
    });
}

// A missing task makes DeleteTask fail, so it also returns false.
bool deleteScheduledTask(const std::wstring& name) {
    return withRootFolder([&](ITaskService&, ITaskFolder& root) {
        const Bstr taskName(name);
        return taskName && SUCCEEDED(root.DeleteTask(taskName.get(), 0));
    });
}

}  // namespace plat
