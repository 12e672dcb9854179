// The cycle that renews the readings (readings.h) from every source.
#pragma once

// Renews the GPU temperature and the ACPI zones; with `drives` also the drive
// temperatures (refreshDriveTemps).
void refreshSensors(bool drives);
// The drive pass: direct readings, then the storage reliability counters
// (held in a 25000 ms cache) for drives still without a reading; when a
// rediscovery was requested since the last pass, the drives are discovered
// again instead.
void refreshDriveTemps();

// Back to the state before start-up: no GPU, no zones, no drives, tick 0, an
// empty storage cache. For tests and benchmarks.
void resetSensorState();
