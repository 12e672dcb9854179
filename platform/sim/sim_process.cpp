// Named mutexes and the executable's path. Kernel object names are
// case-sensitive, so mutex names are compared exactly.
#include "platform/process.h"
#include "platform/sim/sim_state.h"

namespace {

const wchar_t* const kDefaultExecutablePath = L"C:\\Program Files\\Ondravel\\ondravel.exe";

struct MutexRecord {
    std::uint64_t id = 0;
    int ourHandles = 0;
    bool heldElsewhere = false;  // added by a test: another process has it
    bool ownedByUs = false;
};

std::map<std::wstring, MutexRecord> g_mutexes;
std::uint64_t g_nextMutexId = 1;
std::wstring g_executablePath = kDefaultExecutablePath;

}  // namespace

namespace plat {

struct MutexObject {
    std::wstring name;
    std::uint64_t id = 0;

    // Null once the mutex this handle was opened on is gone.
    MutexRecord* record() const {
        auto it = g_mutexes.find(name);
        return it == g_mutexes.end() || it->second.id != id ? nullptr : &it->second;
    }
};

void NamedMutex::close(MutexObject* mutex) {
    if (MutexRecord* record = mutex->record()) {
        // Our last handle closing ends our claim; the object itself lives on
        // while another process holds it.
        if (--record->ourHandles == 0) {
            record->ownedByUs = false;
            if (!record->heldElsewhere) g_mutexes.erase(mutex->name);
        }
    }
    delete mutex;
}

NamedMutex NamedMutex::create(const std::wstring& name, bool& alreadyExisted) {
    if (const int fault = sim::detail::injectedFault("CreateMutexW", 2)) {
        alreadyExisted = fault == 2;  // access denied: a copy of another user holds it
        return NamedMutex();
    }
    auto [it, added] = g_mutexes.try_emplace(name);
    MutexRecord& record = it->second;
    alreadyExisted = !added;
    if (added) {
        record.id = g_nextMutexId++;
        record.ownedByUs = true;  // initial ownership is granted only to the creator
    }
    ++record.ourHandles;
    return NamedMutex(new MutexObject{name, record.id});
}

void NamedMutex::release() {
    if (!handle_) return;
    if (MutexRecord* record = handle_.get()->record()) record->ownedByUs = false;
}

std::wstring executablePath() {
    return sim::detail::failsNow("GetModuleFileNameW") ? std::wstring() : g_executablePath;
}

}  // namespace plat

namespace sim {

namespace detail {
void resetProcess() {
    g_mutexes.clear();
    g_executablePath = kDefaultExecutablePath;
}
}  // namespace detail

void addNamedMutex(const std::wstring& name) {
    auto [it, added] = g_mutexes.try_emplace(name);
    if (added) it->second.id = g_nextMutexId++;
    it->second.heldElsewhere = true;
}

bool namedMutexExists(const std::wstring& name) { return g_mutexes.count(name) != 0; }

bool namedMutexOwned(const std::wstring& name) {
    auto it = g_mutexes.find(name);
    return it != g_mutexes.end() && it->second.ownedByUs;
}

void setExecutablePath(const std::wstring& path) { g_executablePath = path; }

}  // namespace sim
