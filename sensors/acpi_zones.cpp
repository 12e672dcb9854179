#include "sensors/acpi_zones.h"

// The thermal zones are not read yet: no zone is reported.
std::vector<NamedTemp> acpiZones() { return {}; }
