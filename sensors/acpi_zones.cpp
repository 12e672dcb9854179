/*
 * Reads the ACPI thermal zones over g_wmi, turning each CurrentTemperature from tenths of a kelvin
 * into °C and each InstanceName into a short label.
 */
#include "sensors/acpi_zones.h"

#include "base/plain_text.h"
#include "sensors/wmi_access.h"

namespace {

const wchar_t* const kZonesQuery = L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";
const std::wstring kZoneMarker = L"ThermalZone\\";
constexpr double kKelvinAtZeroCelsius = 273.15;

}  // namespace

// 3000 tenths gives 300.0 − 273.15 = 26.85 °C.
double acpiCelsius(std::int32_t tenthsKelvin) { return tenthsKelvin / 10.0 - kKelvinAtZeroCelsius; }

std::wstring zoneLabel(const std::wstring& instanceName) {
    const std::size_t at = instanceName.find(kZoneMarker);
    if (at == std::wstring::npos) return instanceName;
    return instanceName.substr(at + kZoneMarker.size());
}

std::vector<NamedTemp> acpiZones() {
    std::vector<NamedTemp> zones;
    forEachWmiObject(g_wmi, kZonesQuery, [&zones](const plat::WmiObject& zone) {
        double celsius = kNoReading;
        std::int32_t tenthsKelvin = 0;
        if (zone.getInt32(L"CurrentTemperature", tenthsKelvin)) celsius = acpiCelsius(tenthsKelvin);
        // A zone whose InstanceName cannot be read keeps this fallback; zoneLabel leaves it
        // unchanged, so its entry reads "ACPI ACPI".
        std::wstring name = L"ACPI";
        std::wstring instanceName;
        if (zone.getString(L"InstanceName", instanceName)) name = instanceName;
        if (validTemp(celsius)) zones.push_back(NamedTemp{L"ACPI " + blankControls(zoneLabel(name)), celsius});
    });
    return zones;
}
