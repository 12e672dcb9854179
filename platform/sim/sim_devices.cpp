// Device files answering I/O controls with configured bytes.
#include <cstring>
#include <utility>

#include "platform/devices.h"
#include "platform/outside_bytes.h"
#include "platform/sim/sim_state.h"

namespace {

using sim::detail::folded;

// Keyed by the folded path, so every lookup finds a device under any spelling that folds to the
// same key. answerIoctl and failIoctl create a default Device through operator[] when the path is
// new.
std::map<std::wstring, sim::Device> g_devices;  // by folded path
// Each log records every attempt, failed ones included. resetDevices and clearDeviceLogs empty
// these three, but only clearDeviceLogs also clears the PnP log.
std::vector<sim::OpenCall> g_openLog;
std::vector<sim::IoctlCall> g_ioctlLog;
std::vector<std::wstring> g_powerStateLog;

// The generation is taken at open. ioctl and powerState compare it with the current one, so a
// handle from before a reset stays open and counted but answers false.
struct OpenDevice {
    std::wstring path;  // as the program gave it
    std::uint64_t generation = 0;
};
// Open handles outlive a reset of the machine, as the program's owners do.
std::map<plat::DeviceHandle, OpenDevice> g_openDevices;

}  // namespace

namespace plat {

// Erasing nothing means a double close or an unknown handle, which is reported as misuse.
void DeviceFile::close(DeviceHandle device) {
    if (g_openDevices.erase(device) == 0) sim::detail::misuse("CloseHandle on a device handle that is not open");
}

// The write bit is checked before the read bit. So GENERIC_READ|GENERIC_WRITE needs
// opensReadWrite, and an unknown path always fails.
DeviceFile DeviceFile::open(const std::wstring& path, std::uint32_t access) {
    auto it = g_devices.find(folded(path));
    bool ok = false;
    if (it != g_devices.end()) {
        if ((access & win::kGenericWrite) != 0)
            ok = it->second.opensReadWrite;
        else if ((access & win::kGenericRead) != 0)
            ok = it->second.opensReadOnly;
        else
            ok = true;  // no data access: attributes and queries only
    }
    // An injected failure is consulted only for opens that would otherwise succeed. Every attempt
    // is then logged with its outcome.
    if (ok && sim::detail::failsNow("CreateFileW", path)) ok = false;
    g_openLog.push_back({path, access, ok});
    // What CreateFileW answers when it fails.
    if (!ok) return DeviceFile(DeviceHandle::Invalid);
    const auto handle = static_cast<DeviceHandle>(sim::detail::newHandleValue());
    g_openDevices.emplace(handle, OpenDevice{path, sim::detail::machineGeneration()});
    return DeviceFile(handle);
}

bool DeviceFile::ioctl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                       std::uint32_t* returned) const {
    // Zeroed first, so every false return reports zero bytes.
    if (returned != nullptr) *returned = 0;
    // An invalid handle fails here, before anything is logged.
    if (!handle_) return false;
    const auto found = g_openDevices.find(handle_.get());
    if (found == g_openDevices.end()) sim::detail::misuse("DeviceIoControl on a device handle that is not open");
    const OpenDevice* open = &found->second;
    std::vector<std::uint8_t> input;
    if (in != nullptr && inSize != 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(in);
        input.assign(bytes, bytes + inSize);
    }
    // Logged before the generation and handler checks, so calls on stale handles or unanswered
    // codes still appear.
    g_ioctlLog.push_back({open->path, code, input, outSize});
    if (open->generation != sim::detail::machineGeneration()) return false;
    auto device = g_devices.find(folded(open->path));
    if (device == g_devices.end()) return false;
    auto handler = device->second.ioctls.find(code);
    // A code with no handler, or an empty one, fails like an unsupported control.
    if (handler == device->second.ioctls.end() || !handler->second) return false;
    // Copied: the handler may reconfigure the device while it runs.
    sim::IoctlHandler answerFor = handler->second;
    sim::IoctlAnswer answer = answerFor(input, outSize);
    if (!answer.ok) return false;
    // Fault 1 fails the call outright; any other fault halves the answer, so 10 bytes become 5.
    if (const int fault = sim::detail::injectedFault("DeviceIoControl", 2, open->path)) {
        if (fault == 1) return false;
        answer.out.resize(answer.out.size() / 2);  // a driver that answers short
    }
    // The count comes from countWithin over the answer size and outSize. A null out copies nothing
    // but still returns true.
    const std::uint32_t count = out == nullptr ? 0 : countWithin(answer.out.size(), outSize);
    if (count != 0) std::memcpy(out, answer.out.data(), count);
    if (returned != nullptr) *returned = count;
    return true;
}

// On every false return, on is left untouched. This includes a device with no poweredOn value
// configured.
bool DeviceFile::powerState(bool& on) const {
    if (!handle_) return false;
    const auto found = g_openDevices.find(handle_.get());
    if (found == g_openDevices.end()) sim::detail::misuse("GetDevicePowerState on a device handle that is not open");
    const OpenDevice* open = &found->second;
    g_powerStateLog.push_back(open->path);
    // The call is logged before this check, so a stale handle is still recorded.
    if (open->generation != sim::detail::machineGeneration()) return false;
    auto device = g_devices.find(folded(open->path));
    if (device == g_devices.end() || !device->second.poweredOn) return false;
    if (sim::detail::failsNow("GetDevicePowerState", open->path)) return false;
    on = *device->second.poweredOn;
    return true;
}

std::wstring wideFromSystemCodePage(const std::uint8_t* bytes, std::size_t size, std::size_t maxChars) {
    return wideFromCodePage(bytes, size, maxChars, [](const char* text, int count, wchar_t* out, int capacity) {
        // The simulated system code page is ISO-8859-1: each byte is the
        // character of the same number. As with the real call, text that does
        // not fit fails whole.
        if (count > capacity || sim::detail::failsNow("MultiByteToWideChar")) return 0;
        for (int i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(text[i]);
        return count;
    });
}

}  // namespace plat

namespace sim {

namespace detail {
void resetDevices() {
    g_devices.clear();
    g_openLog.clear();
    g_ioctlLog.clear();
    g_powerStateLog.clear();
}
}  // namespace detail

// Replaces any device under the same folded key whole, dropping its ioctl handlers.
void addDevice(const std::wstring& path, Device device) { g_devices[detail::folded(path)] = std::move(device); }

void removeDevice(const std::wstring& path) { g_devices.erase(detail::folded(path)); }

const std::vector<std::wstring>& powerStateLog() { return g_powerStateLog; }

Device* device(const std::wstring& path) {
    auto it = g_devices.find(detail::folded(path));
    return it == g_devices.end() ? nullptr : &it->second;
}

// The handler ignores the input and the requested size, and answers the same bytes on every call.
void answerIoctl(const std::wstring& path, std::uint32_t code, std::vector<std::uint8_t> out) {
    g_devices[detail::folded(path)].ioctls[code] = [bytes = std::move(out)](const std::vector<std::uint8_t>&,
                                                                            std::uint32_t) {
        return IoctlAnswer{true, bytes};
    };
}

// Any call with this code fails before fault injection is consulted.
void failIoctl(const std::wstring& path, std::uint32_t code) {
    g_devices[detail::folded(path)].ioctls[code] = [](const std::vector<std::uint8_t>&, std::uint32_t) {
        return IoctlAnswer{false, {}};
    };
}

const std::vector<OpenCall>& deviceOpenLog() { return g_openLog; }
const std::vector<IoctlCall>& ioctlLog() { return g_ioctlLog; }

void clearDeviceLogs() {
    g_openLog.clear();
    g_ioctlLog.clear();
    g_powerStateLog.clear();
    detail::clearPnpLog();
}

// Stale handles opened before a reset are counted until they are closed.
int openDeviceHandles() { return static_cast<int>(g_openDevices.size()); }

}  // namespace sim
