// ATA CHECK POWER MODE through the ATA pass-through: the one question a
// spun-down disk answers without spinning up. The request is built and the
// answer read here as raw bytes, without any device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// IOCTL_ATA_PASS_THROUGH: CTL_CODE(IOCTL_SCSI_BASE, 0x040B, METHOD_BUFFERED,
// FILE_READ_ACCESS | FILE_WRITE_ACCESS).
constexpr std::uint32_t kIoctlAtaPassThrough = 0x0004D02C;

// ATA_PASS_THROUGH_EX as the 64-bit platform lays it out: Length, AtaFlags,
// PathId, TargetId, Lun, a reserved byte, DataTransferLength, TimeOutValue,
// a reserved ULONG, 4 bytes of padding, DataBufferOffset (ULONG_PTR), then
// the previous and the current task file of 8 register bytes each. The same
// structure carries the request in and the registers the drive left out.
constexpr std::size_t kAtaPassThroughBytes = 48;
constexpr std::size_t kCurrentTaskFileAt = 40;
// Task file registers: features / error, sector count, LBA low, mid, high,
// device, command / status, reserved.
constexpr std::size_t kTaskFileSectorCount = 1;
constexpr std::size_t kTaskFileCommand = 6;  // the status register on the way out

constexpr std::uint8_t kAtaCheckPowerMode = 0xE5;
// Seconds the driver waits for the drive. The command needs no media access,
// so a drive that is there answers at once, spun down or not.
constexpr std::uint32_t kPowerModeTimeoutSeconds = 3;

// The sector count the request carries in, which the command ignores: a value
// no drive answers with (the standard leaves 0x42-0x7F unassigned). Request
// and answer share one buffer, so a driver that copies back only the status
// register leaves this here, and the answer says nothing; with a 0 here it
// would read as standby, and the drive would never be read again.
constexpr std::uint8_t kPowerModeNotAnswered = 0x7F;

// CHECK POWER MODE without data: no flags, no transfer, the data buffer
// (empty) right after the structure, kPowerModeNotAnswered in the sector
// count.
std::array<std::uint8_t, kAtaPassThroughBytes> checkPowerModeRequest();

enum class PowerMode {
    CannotSay,  // the answer is cut short, or the drive reported an error
    Standby,    // spun down: a query now would spin it up
    Awake,      // active or idle, or a mode that does not say spun down
};

// What the sector count register of the answer's task file says, read from
// the `size` bytes the driver returned only: 0x00 (standby), 0x01 (standby_y)
// and 0x40 (NV cache power mode, spindle spun down) are Standby; anything
// else (0x80 idle, 0x81-0x83 idle_a-c, 0x41, 0xFF active or idle) is Awake.
// CannotSay when the task file is not wholly returned, or its status register
// does not show a drive that carried the command out (error or busy bit set,
// or ready bit clear), or the sector count is still kPowerModeNotAnswered.
PowerMode parsePowerMode(const std::uint8_t* answer, std::size_t size);
