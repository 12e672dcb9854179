/*
 * Reads and writes the settings as REG_DWORD values under the current user's settings key.
 */
#include "app/settings.h"

#include "platform/registry.h"

std::uint32_t loadSetting(const std::wstring& name, std::uint32_t fallback) {
    std::uint32_t value = 0;
    // `value` is used only when the read succeeds.
    return plat::readRegistryDword(plat::RegRoot::CurrentUser, kSettingsKey, name, value) ? value : fallback;
}

void saveSetting(const std::wstring& name, std::uint32_t value) {
    plat::writeRegistryDword(plat::RegRoot::CurrentUser, kSettingsKey, name, value);
}
