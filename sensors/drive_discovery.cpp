#include "sensors/drive_discovery.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "platform/little_endian.h"
#include "base/format.h"
#include "base/plain_text.h"
#include "sensors/drive_temps.h"
#include "sensors/readings.h"
#include "sensors/storage_counters.h"

namespace {

// STORAGE_DEVICE_DESCRIPTOR: Version, Size, four single bytes, then the
// offsets of the identification strings and the bus type.
constexpr std::size_t kVendorIdOffsetAt = 12;
constexpr std::size_t kProductIdOffsetAt = 16;
constexpr std::size_t kSerialNumberOffsetAt = 24;
constexpr std::size_t kBusTypeAt = 28;
constexpr std::size_t kDescriptorBufferBytes = 1024;
constexpr std::size_t kMaxModelChars = 256;
constexpr int kDriveCandidates = 16;

// What discovery found under each drive number: the description that tells
// that drive from another taking its number (nothing when the query failed).
std::map<std::int32_t, std::optional<DeviceDescription>> s_identities;
bool s_rediscoveryRequested = false;

// The text as the device stored it: from `at` to the first NUL or to the end
// of the returned bytes, whichever comes first, in the system's code page. At
// most 256 bytes are converted, so the text always fits the 256 characters
// allowed for it.
std::wstring narrowText(const std::uint8_t* bytes, std::size_t size, std::size_t at) {
    std::size_t end = at;
    while (end < size && bytes[end] != 0 && end - at < kMaxModelChars) ++end;
    return plat::wideFromSystemCodePage(bytes + at, end - at, kMaxModelChars);
}

void trimTrailingBlanks(std::wstring& text) {
    while (!text.empty() && text.back() == L' ') text.pop_back();
}

// The identification text whose offset stands at `offsetAt`.
std::wstring descriptorText(const std::uint8_t* bytes, std::size_t size, std::size_t offsetAt) {
    if (size < offsetAt + 4) return {};
    const std::uint32_t offset = readLittleEndian<std::uint32_t>(bytes, offsetAt);
    if (offset < 1 || offset >= kDescriptorBufferBytes || offset >= size) return {};
    // Controls become blanks first, so that a line break the device stored at
    // the end goes with the trailing blanks.
    std::wstring text = blankControls(narrowText(bytes, size, offset));
    trimTrailingBlanks(text);
    return text;
}

struct FoundDrive {
    DriveInfo drive;
    std::uint32_t busType = 0;
    std::optional<DeviceDescription> identity;
};

FoundDrive describeDrive(const plat::DeviceFile& file, std::int32_t driveNumber) {
    FoundDrive found;
    found.drive.index = driveNumber;
    found.identity = describeDevice(file);
    if (found.identity) {
        found.busType = found.identity->busType;
        found.drive.model = found.identity->model;
    }
    found.drive.bus = busLabel(found.busType);

    std::array<std::uint8_t, 8> length{};
    std::uint32_t returned = 0;
    if (file.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, length.data(), static_cast<std::uint32_t>(length.size()),
                   &returned) &&
        returned >= length.size()) {
        const auto bytes = readLittleEndian<std::uint64_t>(length.data(), 0);
        found.drive.sizeGB = static_cast<double>(static_cast<std::int64_t>(bytes)) / 1e9;
    }
    return found;
}

// The drive of `previous` that `found` still is: the same number and, when
// one was recorded, the same identity.
const DriveInfo* sameDrive(const std::vector<DriveInfo>& previous,
                           const std::map<std::int32_t, std::optional<DeviceDescription>>& identities,
                           const FoundDrive& found) {
    const auto drive = std::find_if(previous.begin(), previous.end(),
                                    [&](const DriveInfo& d) { return d.index == found.drive.index; });
    if (drive == previous.end()) return nullptr;
    const auto recorded = identities.find(found.drive.index);
    if (recorded != identities.end() && recorded->second != found.identity) return nullptr;
    return &*drive;
}

// Every drive from 0 to 15 into g_drives, each with its temperature: a drive
// of `previous` still there goes on by the drive pass's rules, any other
// starts with a first temperature. Opening a drive (read-write, else
// read-only) does no I/O on it; the temperature queries come only after
// Windows and the drive itself have said that it does not sleep.
void findDrives(const std::vector<DriveInfo>& previous, std::set<int>& asleep) {
    // A discovery answers every request made before it.
    s_rediscoveryRequested = false;
    const auto identities = std::exchange(s_identities, {});
    g_drives.clear();
    for (int i = 0; i < kDriveCandidates; ++i) {
        const std::wstring path = physicalDrivePath(i);
        plat::DeviceFile file = plat::DeviceFile::open(path, win::kGenericRead | win::kGenericWrite);
        if (!file) file = plat::DeviceFile::open(path, win::kGenericRead);
        if (!file) continue;
        FoundDrive found = describeDrive(file, i);
        const DriveInfo* before = sameDrive(previous, identities, found);
        if (before != nullptr) {
            found.drive.temp = before->temp;
            // The same drive has the same size: a length query that failed
            // this time must not leave it without one until it is replaced.
            if (found.drive.sizeGB <= 0.0) found.drive.sizeGB = before->sizeGB;
        }
        DriveReading reading{found.drive.temp, true};
        if (!windowsSaysAsleep(file)) {
            const DirectTempSources sources = directTempSources(file, static_cast<std::uint8_t>(i & 0xFF));
            reading =
                before != nullptr ? renewedDriveTemp(found.drive, sources) : firstDriveTemp(found.busType, sources);
        }
        found.drive.temp = reading.temp;
        if (reading.asleep) asleep.insert(i);
        s_identities[i] = std::move(found.identity);
        g_drives.push_back(std::move(found.drive));
    }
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
    description.model = descriptorText(bytes, size, kProductIdOffsetAt);
    description.vendor = descriptorText(bytes, size, kVendorIdOffsetAt);
    description.serial = descriptorText(bytes, size, kSerialNumberOffsetAt);
    return description;
}

std::optional<DeviceDescription> describeDevice(const plat::DeviceFile& file) {
    // STORAGE_PROPERTY_QUERY: StorageDeviceProperty (0), PropertyStandardQuery
    // (0), one zero parameter byte and padding.
    const std::array<std::uint8_t, 12> query{};
    std::array<std::uint8_t, kDescriptorBufferBytes> descriptor{};
    std::uint32_t returned = 0;
    if (!file.ioctl(win::kIoctlStorageQueryProperty, query.data(), static_cast<std::uint32_t>(query.size()),
                    descriptor.data(), static_cast<std::uint32_t>(descriptor.size()), &returned)) {
        return std::nullopt;
    }
    return parseDeviceDescriptor(descriptor.data(), std::min<std::size_t>(returned, descriptor.size()));
}

bool windowsSaysAsleep(const plat::DeviceFile& file) {
    bool on = true;
    return file.powerState(on) && !on;
}

void discoverDrives() {
    std::set<int> asleep;
    findDrives({}, asleep);
    // One look at the storage counters for drives still without a reading.
    // The answer is not kept: the drive pass fetches its own.
    if (!g_drives.empty() && !everyDriveHasReading(g_drives)) fillMissingTemps(g_drives, storageWmiTemps(asleep));
}

void requestDriveRediscovery() { s_rediscoveryRequested = true; }

bool driveRediscoveryRequested() { return s_rediscoveryRequested; }

bool takeDriveRediscoveryRequest() { return std::exchange(s_rediscoveryRequested, false); }

bool isDiscoveredDrive(const plat::DeviceFile& file, std::int32_t index) {
    const auto recorded = s_identities.find(index);
    return recorded == s_identities.end() || recorded->second == describeDevice(file);
}

void rediscoverDrives(std::set<int>& asleep) {
    const std::vector<DriveInfo> previous = std::move(g_drives);
    findDrives(previous, asleep);
}

void resetDriveDiscovery() {
    s_identities.clear();
    s_rediscoveryRequested = false;
}
