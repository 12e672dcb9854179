// The cycle that renews the readings (readings.h) from every source.
#pragma once

// Renews the GPU temperature and the ACPI zones; with `drives` also the drive
// temperatures (refreshDriveTemps).
void refreshSensors(bool drives);
// The drive pass: direct readings, then the storage reliability counters
// (held in a 25000 ms cache) for drives still without a reading. The drives
// are discovered again first when that was requested
// (requestDriveRediscovery), and in place of the direct readings when a drive
// is gone or another drive took its number; the cache goes with the old list.
// A drive that Windows or the drive itself says sleeps is not queried and
// keeps what it showed, and its storage counter is not asked for.
void refreshDriveTemps();

// Back to the state before start-up: no GPU, no zones, no drives, tick 0, an
// empty storage cache, no recorded drive identities. For tests and benchmarks.
void resetSensorState();
