// Named mutexes and the executable's path. Kernel object names are
// case-sensitive, so mutex names are compared exactly.
#include <utility>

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

struct MutexHandle {
    std::wstring name;
    std::uint64_t id = 0;
};

MutexRecord* recordOf(const MutexHandle* handle) {
    auto it = g_mutexes.find(handle->name);
    if (it == g_mutexes.end() || it->second.id != handle->id) return nullptr;
    return &it->second;
}

}  // namespace

namespace plat {

NamedMutex::~NamedMutex() {
    auto* handle = static_cast<MutexHandle*>(std::exchange(handle_, nullptr));
    if (handle == nullptr) return;
    if (MutexRecord* record = recordOf(handle)) {
        // Our last handle closing ends our claim; the object itself lives on
        // while another process holds it.
        if (--record->ourHandles == 0) {
            record->ownedByUs = false;
            if (!record->heldElsewhere) g_mutexes.erase(handle->name);
        }
    }
    delete handle;
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        NamedMutex old(std::move(*this));
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

NamedMutex NamedMutex::create(const std::wstring& name, bool& alreadyExisted) {
    auto [it, added] = g_mutexes.try_emplace(name);
    MutexRecord& record = it->second;
    alreadyExisted = !added;
    if (added) {
        record.id = g_nextMutexId++;
        record.ownedByUs = true;  // initial ownership is granted only to the creator
    }
    ++record.ourHandles;
    NamedMutex mutex;
    mutex.handle_ = new MutexHandle{name, record.id};
    return mutex;
}

void NamedMutex::release() {
    if (handle_ == nullptr) return;
    if (MutexRecord* record = recordOf(static_cast<MutexHandle*>(handle_))) record->ownedByUs = false;
}

std::wstring executablePath() { return g_executablePath; }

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
