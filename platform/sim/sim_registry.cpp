// The registry: keys and value names compare case-insensitively, as on
// Windows; results are Win32 error codes.
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <utility>

#include "platform/registry.h"
#include "platform/sim/sim_state.h"
#include "platform/win_constants.h"

namespace {

using sim::detail::folded;

constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorKeyDeleted = 1018;
constexpr std::uint32_t kKeyQueryValue = 0x0001;
constexpr std::uint32_t kKeySetValue = 0x0002;
constexpr std::uint32_t kKeyCreateSubKey = 0x0004;

struct Key {
    std::uint64_t id = 0;
    std::map<std::wstring, sim::RegistryValue> values;  // by folded name
};
using KeyName = std::pair<plat::RegRoot, std::wstring>;  // folded path

std::map<KeyName, Key> g_keys;
std::set<KeyName> g_denied;
std::uint64_t g_nextKeyId = 1;
int g_openKeys = 0;

struct OpenKey {
    KeyName name;
    std::uint64_t keyId = 0;
    std::uint32_t access = 0;
};

// "Software\\X\\" and "software\\x" name the same key.
KeyName keyName(plat::RegRoot root, const std::wstring& path) {
    std::wstring p = folded(path);
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return {root, p};
}

bool wantsWrite(std::uint32_t access) { return (access & (kKeySetValue | kKeyCreateSubKey)) != 0; }

Key* findKey(const KeyName& name) {
    if (name.second.empty()) {
        // The root itself always exists.
        auto [it, added] = g_keys.try_emplace(name);
        if (added) it->second.id = g_nextKeyId++;
        return &it->second;
    }
    auto it = g_keys.find(name);
    return it == g_keys.end() ? nullptr : &it->second;
}

// Creates the key and every missing parent.
Key& makeKey(const KeyName& name) {
    std::size_t pos = 0;
    while ((pos = name.second.find(L'\\', pos)) != std::wstring::npos) {
        auto [it, added] = g_keys.try_emplace({name.first, name.second.substr(0, pos)});
        if (added) it->second.id = g_nextKeyId++;
        ++pos;
    }
    auto [it, added] = g_keys.try_emplace(name);
    if (added) it->second.id = g_nextKeyId++;
    return it->second;
}

// The key behind an open handle, or an error when the machine was reset.
long keyOf(void* handle, Key*& out) {
    if (handle == nullptr) return kErrorInvalidHandle;
    auto* open = static_cast<OpenKey*>(handle);
    Key* key = findKey(open->name);
    if (key == nullptr || key->id != open->keyId) return kErrorKeyDeleted;
    out = key;
    return win::kErrorSuccess;
}

}  // namespace

namespace plat {

RegKey::~RegKey() {
    if (handle_ != nullptr) {
        delete static_cast<OpenKey*>(handle_);
        --g_openKeys;
    }
}

RegKey::RegKey(RegKey&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        RegKey old(std::move(*this));
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

long RegKey::open(RegRoot root, const std::wstring& path, std::uint32_t access, RegKey& out) {
    out = RegKey();
    const KeyName name = keyName(root, path);
    if (wantsWrite(access) && g_denied.count(name) != 0) return win::kErrorAccessDenied;
    const Key* key = findKey(name);
    if (key == nullptr) return win::kErrorFileNotFound;
    out.handle_ = new OpenKey{name, key->id, access};
    ++g_openKeys;
    return win::kErrorSuccess;
}

long RegKey::create(RegRoot root, const std::wstring& path, std::uint32_t access, RegKey& out) {
    const KeyName name = keyName(root, path);
    if (wantsWrite(access) && g_denied.count(name) != 0) {
        out = RegKey();
        return win::kErrorAccessDenied;
    }
    makeKey(name);
    return open(root, path, access, out);
}

long RegKey::queryValue(const std::wstring& name, void* data, std::uint32_t* size, std::uint32_t* type) const {
    Key* key = nullptr;
    if (long rc = keyOf(handle_, key); rc != win::kErrorSuccess) return rc;
    if ((static_cast<OpenKey*>(handle_)->access & kKeyQueryValue) == 0) return win::kErrorAccessDenied;
    if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
    auto it = key->values.find(folded(name));
    if (it == key->values.end()) return win::kErrorFileNotFound;
    const sim::RegistryValue& value = it->second;
    const auto stored = static_cast<std::uint32_t>(value.data.size());
    if (type != nullptr) *type = value.type;
    if (data == nullptr) {
        if (size != nullptr) *size = stored;
        return win::kErrorSuccess;
    }
    if (*size < stored) {
        *size = stored;
        return win::kErrorMoreData;
    }
    if (stored != 0) std::memcpy(data, value.data.data(), stored);
    *size = stored;
    return win::kErrorSuccess;
}

long RegKey::setValue(const std::wstring& name, std::uint32_t type, const void* data, std::uint32_t size) const {
    Key* key = nullptr;
    if (long rc = keyOf(handle_, key); rc != win::kErrorSuccess) return rc;
    if ((static_cast<OpenKey*>(handle_)->access & kKeySetValue) == 0) return win::kErrorAccessDenied;
    if (data == nullptr && size != 0) return kErrorInvalidParameter;
    sim::RegistryValue value;
    value.type = type;
    if (size != 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        value.data.assign(bytes, bytes + size);
    }
    key->values[folded(name)] = std::move(value);
    return win::kErrorSuccess;
}

long RegKey::deleteValue(const std::wstring& name) const {
    Key* key = nullptr;
    if (long rc = keyOf(handle_, key); rc != win::kErrorSuccess) return rc;
    if ((static_cast<OpenKey*>(handle_)->access & kKeySetValue) == 0) return win::kErrorAccessDenied;
    return key->values.erase(folded(name)) != 0 ? win::kErrorSuccess : win::kErrorFileNotFound;
}

}  // namespace plat

namespace sim {

namespace detail {
void resetRegistry() {
    g_keys.clear();
    g_denied.clear();
}
}  // namespace detail

void createRegistryKey(plat::RegRoot root, const std::wstring& path) { makeKey(keyName(root, path)); }

bool registryKeyExists(plat::RegRoot root, const std::wstring& path) {
    return findKey(keyName(root, path)) != nullptr;
}

void setRegistryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t type,
                      std::vector<std::uint8_t> data) {
    makeKey(keyName(root, path)).values[folded(name)] = RegistryValue{type, std::move(data)};
}

void setRegistryDword(plat::RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t value) {
    std::vector<std::uint8_t> data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    setRegistryValue(root, path, name, win::kRegDword, std::move(data));
}

void setRegistryString(plat::RegRoot root, const std::wstring& path, const std::wstring& name,
                       const std::wstring& text, std::uint32_t type) {
    std::vector<std::uint8_t> data((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(data.data(), text.c_str(), data.size());
    setRegistryValue(root, path, name, type, std::move(data));
}

void deleteRegistryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    if (Key* key = findKey(keyName(root, path))) key->values.erase(folded(name));
}

std::optional<RegistryValue> registryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    Key* key = findKey(keyName(root, path));
    if (key == nullptr) return std::nullopt;
    auto it = key->values.find(folded(name));
    if (it == key->values.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> registryDword(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    auto value = registryValue(root, path, name);
    if (!value || value->type != win::kRegDword || value->data.size() != sizeof(std::uint32_t)) return std::nullopt;
    std::uint32_t out = 0;
    std::memcpy(&out, value->data.data(), sizeof out);
    return out;
}

std::optional<std::wstring> registryString(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    auto value = registryValue(root, path, name);
    if (!value) return std::nullopt;
    if (value->type != win::kRegSz && value->type != win::kRegExpandSz && value->type != win::kRegMultiSz)
        return std::nullopt;
    std::wstring text(value->data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), value->data.data(), text.size() * sizeof(wchar_t));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

void denyRegistryWrites(plat::RegRoot root, const std::wstring& path, bool deny) {
    if (deny)
        g_denied.insert(keyName(root, path));
    else
        g_denied.erase(keyName(root, path));
}

int openRegistryKeys() { return g_openKeys; }

}  // namespace sim
