// The registry: typed values by key, as tests planted them or the program
// wrote them. Keys and value names compare case-insensitively, as on Windows.
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "platform/outside_bytes.h"
#include "platform/registry.h"
#include "platform/sim/sim_state.h"

namespace {

using sim::detail::folded;

using KeyName = std::pair<plat::RegRoot, std::wstring>;     // folded path
using Values = std::map<std::wstring, sim::RegistryValue>;  // by folded name

// A key exists while it has an entry here, with or without values. Paths are folded and their
// trailing backslashes trimmed by keyName.
std::map<KeyName, Values> g_keys;
// Keys whose writes and deletes by the program fail. Only the exact key is refused, not its
// subkeys, and the test setters below ignore this set.
std::set<KeyName> g_denied;

// "Software\\X\\" and "software\\x" name the same key.
KeyName keyName(plat::RegRoot root, const std::wstring& path) {
    std::wstring p = folded(path);
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return {root, p};
}

Values* findKey(const KeyName& name) {
    auto it = g_keys.find(name);
    return it == g_keys.end() ? nullptr : &it->second;
}

// Creates the key and every missing parent.
Values& makeKey(const KeyName& name) {
    // For "software\\x\\y" the backslashes at 8 and 10 add "software" and "software\\x" before the
    // key itself; try_emplace leaves any existing parent and its values alone.
    for (std::size_t pos = 0; (pos = name.second.find(L'\\', pos)) != std::wstring::npos; ++pos)
        g_keys.try_emplace({name.first, name.second.substr(0, pos)});
    return g_keys[name];
}

std::vector<std::uint8_t> dwordBytes(std::uint32_t value) {
    // Four bytes in the host's byte order, the layout that registryDword reads back.
    std::vector<std::uint8_t> data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    return data;
}

const sim::RegistryValue* findValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    const Values* values = findKey(keyName(root, path));
    if (values == nullptr) return nullptr;
    auto it = values->find(folded(name));
    return it == values->end() ? nullptr : &it->second;
}

// RegQueryValueExW on a stored value: its type, size and data when they fit
// the buffer, else ERROR_MORE_DATA.
plat::ValueQuery storedValueQuery(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    // The lambda holds path and name by reference, so it must run before the caller's strings go.
    // It looks the value up afresh on each call.
    return [root, &path, &name](std::uint8_t* buffer, std::uint32_t capacity) {
        const sim::RegistryValue* value = findValue(root, path, name);
        if (value == nullptr) return plat::ValueAnswer{};
        // A buffer that is too small gets the size and type with nothing copied and no failure
        // drawn, so an injected failure strikes only the call that would hand over data. Empty
        // data fits even a capacity of zero.
        const bool fits = value->data.size() <= capacity;
        if (fits && sim::detail::failsNow("RegQueryValueExW", name)) return plat::ValueAnswer{};
        if (fits && !value->data.empty()) std::memcpy(buffer, value->data.data(), value->data.size());
        return plat::ValueAnswer{fits, value->type, value->data.size()};
    };
}

}  // namespace

namespace plat {

// Each call holds its key open from RegOpenKeyExW (or RegCreateKeyExW) to
// RegCloseKey, as the Win32 layer does; a key that is missing, or refused,
// is never opened.
using OpenKey = sim::detail::Counted<sim::detail::Kind::RegistryKey>;

bool readRegistryDword(RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t& out) {
    // Reads do not consult g_denied, so a refused key stays readable.
    if (findKey(keyName(root, path)) == nullptr) return false;
    const OpenKey key;
    return dwordFromQuery(storedValueQuery(root, path, name), out);
}

bool readRegistryString(RegRoot root, const std::wstring& path, const std::wstring& name, std::size_t maxBytes,
                        std::wstring& out) {
    if (findKey(keyName(root, path)) == nullptr) return false;
    const OpenKey key;
    return stringFromQuery(maxBytes, storedValueQuery(root, path, name), out);
}

bool writeRegistryDword(RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t value) {
    const KeyName key = keyName(root, path);
    // The key need not exist, because a write creates it along with any missing parents. A refused
    // key fails before it is opened, and an injected failure stores nothing.
    if (g_denied.count(key) != 0) return false;
    const OpenKey open;
    if (sim::detail::failsNow("RegSetValueExW", name)) return false;
    // Replaces a value of any type stored under that name, which then becomes a DWORD.
    makeKey(key)[folded(name)] = sim::RegistryValue{sim::kRegDword, dwordBytes(value)};
    return true;
}

bool deleteRegistryValue(RegRoot root, const std::wstring& path, const std::wstring& name) {
    const KeyName key = keyName(root, path);
    Values* values = findKey(key);
    if (g_denied.count(key) != 0 || values == nullptr) return false;
    const OpenKey open;
    // An absent value fails without drawing an injected failure.
    if (values->count(folded(name)) == 0 || sim::detail::failsNow("RegDeleteValueW", name)) return false;
    return values->erase(folded(name)) != 0;
}

bool registryValueExists(RegRoot root, const std::wstring& path, const std::wstring& name) {
    if (findKey(keyName(root, path)) == nullptr) return false;
    const OpenKey key;
    // The failure hook is asked only when the value is there.
    return findValue(root, path, name) != nullptr && !sim::detail::failsNow("RegQueryValueExW", name);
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

bool registryKeyExists(plat::RegRoot root, const std::wstring& path) { return findKey(keyName(root, path)) != nullptr; }

void setRegistryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t type,
                      std::vector<std::uint8_t> data) {
    // Test setters bypass refusals and injected failures, and they create missing keys along with
    // their parents.
    makeKey(keyName(root, path))[folded(name)] = RegistryValue{type, std::move(data)};
}

void setRegistryDword(plat::RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t value) {
    setRegistryValue(root, path, name, kRegDword, dwordBytes(value));
}

void setRegistryString(plat::RegRoot root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
                       std::uint32_t type) {
    // The data keeps the terminating null: "ab" gives three characters, which is six bytes with a
    // two-byte wchar_t.
    std::vector<std::uint8_t> data((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(data.data(), text.c_str(), data.size());
    setRegistryValue(root, path, name, type, std::move(data));
}

void deleteRegistryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    // A missing key or value is a no-op. The key stays even when its last value goes.
    if (Values* values = findKey(keyName(root, path))) values->erase(folded(name));
}

std::optional<RegistryValue> registryValue(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    const RegistryValue* value = findValue(root, path, name);
    // A copy, so later writes do not change it.
    return value != nullptr ? std::optional<RegistryValue>(*value) : std::nullopt;
}

std::optional<std::uint32_t> registryDword(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    const RegistryValue* value = findValue(root, path, name);
    // Only a DWORD of exactly four bytes gives an answer; a four-byte value of another type gives
    // nullopt.
    if (value == nullptr || value->type != kRegDword || value->data.size() != sizeof(std::uint32_t))
        return std::nullopt;
    std::uint32_t out = 0;
    std::memcpy(&out, value->data.data(), sizeof out);
    return out;
}

void denyRegistryWrites(plat::RegRoot root, const std::wstring& path, bool deny) {
    // Folded and trimmed like every key, so "Software\\X\\" and "software\\x" toggle the same
    // entry.
    if (deny)
        g_denied.insert(keyName(root, path));
    else
        g_denied.erase(keyName(root, path));
}

}  // namespace sim
