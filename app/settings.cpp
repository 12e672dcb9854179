#include "app/settings.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/scheduler.h"

std::uint32_t loadSetting(const std::wstring& name, std::uint32_t fallback) {
    std::uint32_t value = 0;
    return plat::readRegistryDword(plat::RegRoot::CurrentUser, kSettingsKey, name, value) ? value : fallback;
}

void saveSetting(const std::wstring& name, std::uint32_t value) {
    plat::writeRegistryDword(plat::RegRoot::CurrentUser, kSettingsKey, name, value);
}

// An elevated program is not started from the Run key at logon, so the
// registration is a logon task; a Run value left by an older registration
// still shows as registered and is removed with the task.
bool startupEnabled() {
    return plat::scheduledTaskExists(kStartupName) ||
           plat::registryValueExists(plat::RegRoot::CurrentUser, kRunKey, kStartupName);
}

void toggleStartup() {
    if (startupEnabled()) {
        plat::deleteScheduledTask(kStartupName);
        plat::deleteRegistryValue(plat::RegRoot::CurrentUser, kRunKey, kStartupName);
        return;
    }
    const std::wstring path = plat::executablePath();
    if (path.empty())
        return;
    plat::registerLogonTask(kStartupName, L"\"" + path + L"\"");
}
