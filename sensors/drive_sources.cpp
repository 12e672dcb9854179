#include "sensors/drive_sources.h"

#include "sensors/readings.h"

// SMART, the storage temperature property, the NVMe health log and the
// storage reliability counters are not read yet: every query answers nothing.

double smartTemp(const plat::DeviceFile&, std::uint8_t) { return kNoReading; }

double storageTempProp22(const plat::DeviceFile&) { return kNoReading; }

double nvmeTemp(const plat::DeviceFile&) { return kNoReading; }

std::map<int, double> storageWmiTemps() { return {}; }
