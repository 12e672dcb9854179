// ACPI thermal zones through WMI.
#pragma once

#include <vector>

#include "sensors/readings.h"

// A new, complete list of zones whose temperatures pass validTemp, in
// enumeration order; empty without a connection or when the query fails.
std::vector<NamedTemp> acpiZones();
