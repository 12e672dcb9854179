// ACPI thermal zones through WMI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sensors/readings.h"

// A new, complete list of zones whose temperatures pass validTemp, in
// enumeration order, each named "ACPI " and its label with controls blanked
// (plain_text.h); empty without a connection or when the query fails.
std::vector<NamedTemp> acpiZones();

// Tenths of a kelvin, as CurrentTemperature reports them, in °C.
double acpiCelsius(std::int32_t tenthsKelvin);

// What follows the first "ThermalZone\" of an instance name, or the whole
// name when it has none.
std::wstring zoneLabel(const std::wstring& instanceName);
