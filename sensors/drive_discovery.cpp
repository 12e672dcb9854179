#include "sensors/drive_discovery.h"

#include <algorithm>
#include <array>

#include "platform/devices.h"
#include "platform/little_endian.h"
#include "base/format.h"
#include "base/plain_text.h"
#include "sensors/drive_temps.h"
#include "sensors/readings.h"
#include "sensors/storage_counters.h"

namespace {

bool s_rediscoveryRequested = false;

// STORAGE_DEVICE_DESCRIPTOR: Version, Size, four single bytes, then the
// offsets of the identification strings and the bus type.
constexpr std::size_t kProductIdOffsetAt = 16;
constexpr std::size_t kBusTypeAt = 28;
constexpr std::size_t kDescriptorBufferBytes = 1024;
constexpr std::size_t kMaxModelChars = 256;
constexpr int kDriveCandidates = 16;

// The product id as the device stored it: from `at` to the first NUL or to
// the end of the returned bytes, whichever comes first, in the system's code
// page. At most 256 bytes are converted, so the text always fits the 256
// characters allowed for it.
std::wstring narrowText(const std::uint8_t* bytes, std::size_t size, std::size_t at) {
    std::size_t end = at;
    while (end < size && bytes[end] != 0 && end - at < kMaxModelChars) ++end;
    return plat::wideFromSystemCodePage(bytes + at, end - at, kMaxModelChars);
}

void trimTrailingBlanks(std::wstring& text) {
    while (!text.empty() && text.back() == L' ') text.pop_back();
}

DriveInfo describeDrive(const plat::DeviceFile& file, std::int32_t driveNumber) {
    DriveInfo drive;
    drive.index = driveNumber;

    // STORAGE_PROPERTY_QUERY: StorageDeviceProperty (0), PropertyStandardQuery
    // (0), one zero parameter byte and padding.
    const std::array<std::uint8_t, 12> query{};
    std::array<std::uint8_t, kDescriptorBufferBytes> descriptor{};
    std::uint32_t returned = 0;
    std::uint32_t busType = 0;
    if (file.ioctl(win::kIoctlStorageQueryProperty, query.data(), static_cast<std::uint32_t>(query.size()),
                   descriptor.data(), static_cast<std::uint32_t>(descriptor.size()), &returned)) {
        const DeviceDescription description =
            parseDeviceDescriptor(descriptor.data(), std::min<std::size_t>(returned, descriptor.size()));
        busType = description.busType;
        drive.model = description.model;
    }
    drive.bus = busLabel(busType);

    std::array<std::uint8_t, 8> length{};
    returned = 0;
    if (file.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, length.data(), static_cast<std::uint32_t>(length.size()),
                   &returned) &&
        returned >= length.size()) {
        const auto bytes = readLittleEndian<std::uint64_t>(length.data(), 0);
        drive.sizeGB = static_cast<double>(static_cast<std::int64_t>(bytes)) / 1e9;
    }

    drive.temp = firstDriveTemp(busType, directTempSources(file, static_cast<std::uint8_t>(driveNumber & 0xFF)));
    return drive;
}

}  // namespace

std::wstring busLabel(std::uint32_t busType) {
    switch (busType) {
    case 1: return L"SCSI";
    case 3: return L"ATA";
    case 7: return L"USB";
    case 8: return L"RAID";
    case 10: return L"SAS";
    case 11: return L"SATA";
    case kBusTypeNvme: return L"NVMe";
    default: return fmt(L"Bus%d", static_cast<int>(busType));
    }
}

DeviceDescription parseDeviceDescriptor(const std::uint8_t* bytes, std::size_t size) {
    DeviceDescription description;
    if (bytes == nullptr) return description;
    if (size >= kBusTypeAt + 4) description.busType = readLittleEndian<std::uint32_t>(bytes, kBusTypeAt);
    if (size >= kProductIdOffsetAt + 4) {
        const std::uint32_t offset = readLittleEndian<std::uint32_t>(bytes, kProductIdOffsetAt);
        if (offset >= 1 && offset < kDescriptorBufferBytes && offset < size) {
            // Controls become blanks first, so that a line break the device
            // stored at the end goes with the trailing blanks.
            description.model = blankControls(narrowText(bytes, size, offset));
            trimTrailingBlanks(description.model);
        }
    }
    return description;
}

void requestDriveRediscovery() { s_rediscoveryRequested = true; }

bool driveRediscoveryRequested() { return s_rediscoveryRequested; }

void discoverDrives() {
    s_rediscoveryRequested = false;
    g_drives.clear();
    for (int i = 0; i < kDriveCandidates; ++i) {
        const std::wstring path = physicalDrivePath(i);
        plat::DeviceFile file = plat::DeviceFile::open(path, win::kGenericRead | win::kGenericWrite);
        if (!file) file = plat::DeviceFile::open(path, win::kGenericRead);
        if (!file) continue;
        g_drives.push_back(describeDrive(file, i));
    }

    // One look at the storage counters for drives still without a reading.
    // The answer is not kept: the drive pass fetches its own.
    if (!g_drives.empty() && !everyDriveHasReading(g_drives)) fillMissingTemps(g_drives, storageWmiTemps());
}
