// The ATA SMART attribute table: the READ DATA request and the temperature
// found in the 512-byte data block the drive answers with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SENDCMDINPARAMS (packed, 33 bytes) in; SENDCMDOUTPARAMS with the data block
// (529 bytes) out. The block starts after the 16-byte status header.
constexpr std::size_t kSmartRequestBytes = 33;
constexpr std::size_t kSmartAnswerBytes = 529;
constexpr std::size_t kSmartBlockOffset = 16;
constexpr std::size_t kSmartBlockBytes = 512;

constexpr std::uint8_t kSmartAttrTemperature = 194;         // 0xC2
constexpr std::uint8_t kSmartAttrAirflowTemperature = 190;  // 0xBE

// SMART READ DATA addressed to `driveNumber`.
std::array<std::uint8_t, kSmartRequestBytes> smartReadDataRequest(std::uint8_t driveNumber);

// Attribute 194 if it holds a reading, else 190, else kNoReading. `size` is
// the number of block bytes the drive actually returned: only entries that
// lie wholly inside both those bytes and the 512-byte block are read (42 at
// most), so a short answer never lends meaning to bytes nobody wrote. A later
// entry with the same id overwrites an earlier one; id 0 ends the table. An
// entry whose six raw bytes are all zero is a drive's placeholder for a sensor
// it does not have: no reading, whatever its lowest byte seems to say.
double parseSmartTemperature(const std::uint8_t* block, std::size_t size);
