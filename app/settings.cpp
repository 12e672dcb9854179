#include "app/settings.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/win_constants.h"

std::uint32_t loadSetting(const std::wstring& name, std::uint32_t fallback) {
    plat::RegKey key;
    if (plat::RegKey::open(plat::RegRoot::CurrentUser, kSettingsKey, win::kKeyRead, key) != win::kErrorSuccess)
        return fallback;
    std::uint32_t value = 0;
    std::uint32_t size = sizeof(value);
    std::uint32_t type = win::kRegNone;
    if (key.queryValue(name, &value, &size, &type) != win::kErrorSuccess || type != win::kRegDword ||
        size != sizeof(value))
        return fallback;
    return value;
}

void saveSetting(const std::wstring& name, std::uint32_t value) {
    plat::RegKey key;
    if (plat::RegKey::create(plat::RegRoot::CurrentUser, kSettingsKey, win::kKeyWrite, key) != win::kErrorSuccess)
        return;
    key.setValue(name, win::kRegDword, &value, sizeof(value));
}

namespace {

bool runValueExists() {
    plat::RegKey key;
    if (plat::RegKey::open(plat::RegRoot::CurrentUser, kRunKey, win::kKeyRead, key) != win::kErrorSuccess)
        return false;
    std::uint32_t size = 0;
    return key.queryValue(kStartupName, nullptr, &size, nullptr) == win::kErrorSuccess;
}

void deleteRunValue() {
    plat::RegKey key;
    if (plat::RegKey::open(plat::RegRoot::CurrentUser, kRunKey, win::kKeyWrite, key) != win::kErrorSuccess)
        return;
    key.deleteValue(kStartupName);
}

}  // namespace

// An elevated program is not started from the Run key at logon, so the
// registration is a logon task; a Run value left by an older registration
// still shows as registered and is removed with the task.
bool startupEnabled() {
    return plat::scheduledTaskExists(kStartupName) || runValueExists();
}

void toggleStartup() {
    if (startupEnabled()) {
        plat::deleteScheduledTask(kStartupName);
        deleteRunValue();
        return;
    }
    const std::wstring path = plat::executablePath();
    if (path.empty())
        return;
    plat::registerLogonTask(kStartupName, L"\"" + path + L"\"");
}
