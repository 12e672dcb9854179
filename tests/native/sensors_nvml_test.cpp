// Loading the GPU management library, binding it and selecting GPU 0.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "base/utf8.h"
#include "sensors/gpu_power.h"
#include "sensors/source_rest.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

// These are the two full paths the loader tries, system directory first, as built from the folders
// the simulation reports by default.
const std::wstring kSystemCopy = L"C:\\Windows\\system32\\nvml.dll";
const std::wstring kNvsmiCopy = L"C:\\Program Files\\NVIDIA Corporation\\NVSMI\\nvml.dll";

// What the fake library answers, and what it was asked.
struct FakeNvml {
    // Status the init call returns. Only 0 leaves the fake initialised.
    NvmlReturn initResult = 0;
    // Calls made through each init export, counted whether or not they succeed.
    int initV2Calls = 0;
    int initPlainCalls = 0;
    int shutdownCalls = 0;
    // Status and device number the count call gives. The number is written even when the status is
    // a failure.
    NvmlReturn countResult = 0;
    unsigned int count = 1;
    NvmlReturn handleResult = 0;
    // Every index the handle call was asked for, in call order.
    std::vector<unsigned int> handleIndexes;
    NvmlReturn nameResult = 0;
    // Name bytes copied out, with no terminator unless the vector holds one.
    std::vector<char> name = {'R', 'T', 'X'};
    int nameCalls = 0;
    // Buffer size the last name call was given, and whether every byte of that buffer was zero on
    // entry.
    unsigned int nameLength = 0;
    bool nameBufferWasZeroed = false;
    unsigned int temperature = 61;
    int temperatureCalls = 0;
    NvmlReturn temperatureResult = 0;  // a failure the GPU answers with, while set
    // The GPU has fallen off the bus: device calls answer GPU_IS_LOST and the
    // library cannot be initialised while it lasts.
    bool lost = false;
    // Only a handle taken since the last successful init reads; one from
    // before (a loss in between included) is refused.
    bool initialised = false;
    // Handle given by the last good handle call since the last init. A temperature read with any
    // other handle gets the invalid-argument status.
    NvmlDevice currentHandle = nullptr;
    std::vector<std::uint8_t> pciInfo;  // what nvmlDeviceGetPciInfo writes; empty: it fails
};
// The functions below are bound as plain exports and cannot carry state of their own, so they all
// share this object, which each test resets.
FakeNvml g_fake;
// Handles: device `index` of the n-th initialisation is &g_gpuObjects[2 * (n - 1) + index].
int g_gpuObjects[16];

constexpr NvmlReturn kNvmlErrorInvalidArgument = 2;

// Shared by both init exports. A lost GPU refuses without changing any state. Otherwise init
// forgets the current handle, so a handle taken before it is refused until a new one is taken.
NvmlReturn fakeInit(int& calls) {
    ++calls;
    if (g_fake.lost) return kNvmlErrorDriverNotLoaded;
    g_fake.initialised = g_fake.initResult == 0;
    g_fake.currentHandle = nullptr;
    return g_fake.initResult;
}
NvmlReturn fakeInitV2() { return fakeInit(g_fake.initV2Calls); }
NvmlReturn fakeInitPlain() { return fakeInit(g_fake.initPlainCalls); }
NvmlReturn fakeShutdown() {
    ++g_fake.shutdownCalls;
    g_fake.initialised = false;
    return 0;
}
// Counts every init call, failed ones included, since fakeInit counts before it checks anything.
int successfulInits() { return g_fake.initV2Calls + g_fake.initPlainCalls; }
NvmlReturn fakeGetCount(unsigned int* count) {
    *count = g_fake.count;
    return g_fake.countResult;
}
// A good handle is an address chosen from the number of init calls so far, so a renewal yields a
// new one: the second init's device 0 is &g_gpuObjects[2]. The modulo keeps the index within the
// 16 slots.
NvmlReturn fakeGetHandle(unsigned int index, NvmlDevice* device) {
    g_fake.handleIndexes.push_back(index);
    // A failing call that still scribbles into the answer.
    *device = g_fake.handleResult == 0 ? &g_gpuObjects[(2 * (successfulInits() - 1) + index) % 16]
                                       : reinterpret_cast<NvmlDevice>(0x1);
    if (g_fake.handleResult == 0) g_fake.currentHandle = *device;
    return g_fake.handleResult;
}
// Checks run in this order: a lost GPU, then an injected failure, then no init, then a stale
// handle. Only after all four is the temperature written.
NvmlReturn fakeGetTemperature(NvmlDevice device, int, unsigned int* temp) {
    ++g_fake.temperatureCalls;
    if (g_fake.lost) return kNvmlErrorGpuIsLost;
    if (g_fake.temperatureResult != 0) return g_fake.temperatureResult;
    if (!g_fake.initialised) return kNvmlErrorUninitialized;
    if (device != g_fake.currentHandle) return kNvmlErrorInvalidArgument;
    *temp = g_fake.temperature;
    return 0;
}
// Copies the whole configured layout into the caller's buffer, and an empty layout makes the call
// fail.
NvmlReturn fakeGetPciInfo(NvmlDevice, void* info) {
    if (g_fake.pciInfo.empty()) return kNvmlErrorInvalidArgument;
    std::memcpy(info, g_fake.pciInfo.data(), g_fake.pciInfo.size());
    return 0;
}
// Records how it was called, then copies at most `length` bytes without adding a terminator. The
// status comes after the copy, so a failed call can still leave bytes behind.
NvmlReturn fakeGetName(NvmlDevice, char* name, unsigned int length) {
    ++g_fake.nameCalls;
    g_fake.nameLength = length;
    g_fake.nameBufferWasZeroed = true;
    for (unsigned int i = 0; i < length; ++i) g_fake.nameBufferWasZeroed &= name[i] == 0;
    std::memcpy(name, g_fake.name.data(), std::min<std::size_t>(g_fake.name.size(), length));
    return g_fake.nameResult;
}

// Export tables hold untyped pointers, so each fake is stored as void* and must be cast back to
// its own type before it is called.
template <typename Fn>
void* entry(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

// The full library, less the names in `missing`. The first versions of the
// count and handle calls are there too, and must never stand in for the
// second ones: only the init call has a fallback.
sim::Library nvmlLibrary(const std::set<std::string>& missing = {}) {
    sim::Library library;
    library.exports = {
        {"nvmlInit_v2", entry(fakeInitV2)},
        {"nvmlInit", entry(fakeInitPlain)},
        {"nvmlShutdown", entry(fakeShutdown)},
        {"nvmlDeviceGetCount_v2", entry(fakeGetCount)},
        {"nvmlDeviceGetCount", entry(fakeGetCount)},
        {"nvmlDeviceGetHandleByIndex_v2", entry(fakeGetHandle)},
        {"nvmlDeviceGetHandleByIndex", entry(fakeGetHandle)},
        {"nvmlDeviceGetTemperature", entry(fakeGetTemperature)},
        {"nvmlDeviceGetName", entry(fakeGetName)},
        {"nvmlDeviceGetPciInfo_v3", entry(fakeGetPciInfo)},
    };
    // An erased name fails its lookup, as it would in a library that lacks it.
    for (const std::string& name : missing) library.exports.erase(name);
    return library;
}

class NvmlTest : public SensorsTest {
protected:
    // The fake is reset after the base set-up, so each test starts with one GPU that reads 61.
    void SetUp() override {
        SensorsTest::SetUp();
        g_fake = FakeNvml{};
    }

    // For table rows, this gives a fresh machine and sensor state plus a fresh fake.
    void freshMachine() {
        forgetEverything();
        g_fake = FakeNvml{};
    }
};

// With two devices counted, only index 0 is asked for. The name buffer is 96 bytes and zeroed
// before the call, and the v2 init is used when both init exports exist.
TEST_F(NvmlTest, SelectsGpuZeroWithItsName) {
    g_fake.count = 2;
    sim::addLibrary(kSystemCopy, nvmlLibrary());

    loadNvml();

    EXPECT_NE(g_nvml, nullptr);
    EXPECT_EQ(g_gpu, &g_gpuObjects[0]);
    EXPECT_EQ(g_fake.handleIndexes, std::vector<unsigned int>{0});
    EXPECT_EQ(g_gpuName, L"RTX");
    EXPECT_EQ(g_fake.nameLength, 96u);
    EXPECT_TRUE(g_fake.nameBufferWasZeroed);
    EXPECT_EQ(g_fake.initV2Calls, 1);
    EXPECT_EQ(g_fake.initPlainCalls, 0);

    // One refresh reads the temperature through the selected handle.
    refreshSensors(false);
    EXPECT_EQ(g_gpuTemp, 61.0);
    shutdownNvml();
    EXPECT_EQ(g_fake.shutdownCalls, 1);
}

// A missing temperature, v2 count or v2 handle export stops the load before any init, and so does
// a library with neither init. A failed init, a failed count or a count of zero stops it before
// any handle is asked for. A failed handle call stops it after index 0 was asked for. The name is
// never asked for.
TEST_F(NvmlTest, FailuresBeforeSelectionLeaveNoGpu) {
    const struct {
        const char* what;
        std::set<std::string> missing;
        NvmlReturn initResult, countResult, handleResult;
        unsigned int count;
        bool initialised;
        bool handleAsked;
    } cases[] = {
        {"temperature missing", {"nvmlDeviceGetTemperature"}, 0, 0, 0, 1, false, false},
        {"count missing", {"nvmlDeviceGetCount_v2"}, 0, 0, 0, 1, false, false},
        {"handle missing", {"nvmlDeviceGetHandleByIndex_v2"}, 0, 0, 0, 1, false, false},
        {"no init at all", {"nvmlInit_v2", "nvmlInit"}, 0, 0, 0, 1, false, false},
        {"init fails", {}, 3, 0, 0, 1, true, false},
        {"count fails", {}, 0, 3, 0, 1, true, false},
        {"no devices", {}, 0, 0, 0, 0, true, false},
        {"handle fails", {}, 0, 0, 3, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        g_fake.initResult = c.initResult;
        g_fake.countResult = c.countResult;
        g_fake.handleResult = c.handleResult;
        g_fake.count = c.count;
        sim::addLibrary(kSystemCopy, nvmlLibrary(c.missing));

        loadNvml();

        EXPECT_EQ(g_gpu, nullptr);
        EXPECT_TRUE(g_gpuName.empty());
        // One init when the load got that far, none otherwise.
        EXPECT_EQ(g_fake.initV2Calls + g_fake.initPlainCalls, c.initialised ? 1 : 0);
        EXPECT_EQ(g_fake.handleIndexes.empty(), !c.handleAsked);
        EXPECT_EQ(g_fake.nameCalls, 0);
        refreshSensors(false);
        EXPECT_EQ(g_gpuTemp, kNoReading);
        shutdownNvml();  // bound in every case, so called whether or not init ran
        EXPECT_EQ(g_fake.shutdownCalls, 1);
    }
}

// The plain init stands in only when nvmlInit_v2 is absent.
TEST_F(NvmlTest, PlainInitIsBoundWhenV2IsMissing) {
    sim::addLibrary(kSystemCopy, nvmlLibrary({"nvmlInit_v2"}));
    loadNvml();
    EXPECT_EQ(g_fake.initPlainCalls, 1);
    EXPECT_EQ(g_gpu, &g_gpuObjects[0]);
}

// The name is optional: when the name call fails or is absent, the name stays empty while the GPU
// stays selected and reads.
TEST_F(NvmlTest, NameFailureKeepsTheGpuWithoutName) {
    const struct {
        const char* what;
        std::set<std::string> missing;
        NvmlReturn nameResult;
    } cases[] = {
        {"name call fails", {}, 3},
        {"name not exported", {"nvmlDeviceGetName"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        g_fake.nameResult = c.nameResult;
        sim::addLibrary(kSystemCopy, nvmlLibrary(c.missing));

        loadNvml();

        EXPECT_EQ(g_gpu, &g_gpuObjects[0]);
        EXPECT_TRUE(g_gpuName.empty());
        refreshSensors(false);
        EXPECT_EQ(g_gpuTemp, 61.0);
    }
}

// The bytes are decoded as UTF-8 up to the end of the 96-byte buffer. A cut sequence becomes
// U+FFFD, and each control or direction character becomes one space, so CR, LF and tab turn
// "RTX\r\nGPU\t1" into "RTX  GPU 1".
TEST_F(NvmlTest, NameIsDecodedFromUtf8EvenWithoutTerminator) {
    const std::string rtx = "GeForce RTX \xE2\x80\x93 Ti \xC3\xA9";  // en dash, e acute
    const struct {
        const char* what;
        std::vector<char> bytes;
        std::wstring expected;
    } cases[] = {
        {"UTF-8 name", std::vector<char>(rtx.begin(), rtx.end()), L"GeForce RTX \u2013 Ti \u00E9"},
        {"96 bytes, no NUL", std::vector<char>(96, 'A'), std::wstring(96, L'A')},
        {"cut inside a character", std::vector<char>{'G', '\xE2', '\x80'}, L"G\uFFFD"},
        // A driver's name must not break the report line it stands in.
        {"line break and tab", std::vector<char>{'R', 'T', 'X', '\r', '\n', 'G', 'P', 'U', '\t', '1'}, L"RTX  GPU 1"},
        {"right-to-left override (U+202E) and NEL (U+0085)",
         std::vector<char>{'A', '\xE2', '\x80', '\xAE', 'B', '\xC2', '\x85', 'C'}, L"A B C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        g_fake.name = c.bytes;
        sim::addLibrary(kSystemCopy, nvmlLibrary());

        loadNvml();

        EXPECT_EQ(g_gpuName, c.expected);
    }
}

// ---- Where the library is taken from ------------------------------------------

TEST_F(NvmlTest, SystemDirectoryCopyIsPreferred) {
    // With both copies present, the system-directory copy is loaded by full path only, and no
    // other path is tried.
    sim::addLibrary(kSystemCopy, nvmlLibrary());
    sim::addLibrary(kNvsmiCopy, nvmlLibrary());
    loadNvml();
    const auto& loads = sim::libraryLoadLog();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].path, kSystemCopy);
    EXPECT_TRUE(loads[0].fullPathOnly);
    EXPECT_TRUE(loads[0].ok);
    EXPECT_NE(g_gpu, nullptr);
}

// The NVSMI copy is loaded when the system copy is absent or when no system directory is reported.
// Every attempt is a full-path-only load.
TEST_F(NvmlTest, NvsmiCopyIsTheFallback) {
    const struct {
        const char* what;
        bool haveSystemDirectory;
        std::vector<std::wstring> tried;
    } cases[] = {
        {"nothing in the system directory", true, {kSystemCopy, kNvsmiCopy}},
        {"no system directory", false, {kNvsmiCopy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        // With std::nullopt the simulation reports no system directory, so no path is built from
        // it.
        if (!c.haveSystemDirectory) sim::setSystemDirectory(std::nullopt);
        sim::addLibrary(kNvsmiCopy, nvmlLibrary());

        loadNvml();

        std::vector<std::wstring> tried;
        for (const auto& load : sim::libraryLoadLog()) {
            EXPECT_TRUE(load.fullPathOnly);
            tried.push_back(load.path);
        }
        EXPECT_EQ(tried, c.tried);
        EXPECT_NE(g_gpu, nullptr);
    }
}

// A copy that only the search order could find is never loaded. No load uses the plain name,
// nothing is bound, and shutdownNvml has no shutdown export to call.
TEST_F(NvmlTest, LibraryReachableOnlyByPlainNameIsNotLoaded) {
    sim::addLibrary(L"nvml.dll", nvmlLibrary());
    loadNvml();
    EXPECT_EQ(g_nvml, nullptr);
    EXPECT_EQ(g_gpu, nullptr);
    EXPECT_EQ(pNvmlShutdown, nullptr);
    for (const auto& load : sim::libraryLoadLog()) {
        EXPECT_TRUE(load.fullPathOnly);
        EXPECT_NE(load.path, L"nvml.dll");
    }
    EXPECT_EQ(g_fake.initV2Calls, 0);
    shutdownNvml();
    EXPECT_EQ(g_fake.shutdownCalls, 0);
}

// Both paths are built from the folders the platform reports, the NVSMI one under the 64-bit
// program files folder. With no library at either path, nothing is loaded.
TEST_F(NvmlTest, PathsFollowTheFoldersThePlatformReports) {
    sim::setSystemDirectory(std::wstring(L"D:\\Win\\System32"));
    sim::setProgramFiles64Directory(std::wstring(L"E:\\Apps"));
    loadNvml();
    std::vector<std::wstring> tried;
    for (const auto& load : sim::libraryLoadLog()) tried.push_back(load.path);
    EXPECT_EQ(tried, (std::vector<std::wstring>{L"D:\\Win\\System32\\nvml.dll",
                                                L"E:\\Apps\\NVIDIA Corporation\\NVSMI\\nvml.dll"}));
    EXPECT_EQ(g_nvml, nullptr);
}

// ---- A GPU that is lost, and a library that comes later ---------------------------

class GpuRenewalTest : public NvmlTest {
protected:
    // The clock starts at 1000000 ms, so every wait below counts from a known time.
    void SetUp() override {
        NvmlTest::SetUp();
        sim::setTickCount(1000000);
    }
    // One tick's reading.
    static double tick(std::uint64_t afterMs = 1000) {
        sim::advanceTickCount(afterMs);
        refreshSensors(false);
        return g_gpuTemp;
    }
    // Load attempts so far, failed ones included.
    static int loads() { return static_cast<int>(sim::libraryLoadLog().size()); }
};

// Three statuses count as a lost GPU: the library is shut down at once, and only a fresh init
// after kGpuLostRetryMs reads again. Any other status costs just that one reading, and the next
// tick reads with the same handle.
TEST_F(GpuRenewalTest, ALostGpuIsShutDownAndReadAgainOnlyThroughAFreshInitialisation) {
    const struct {
        const char* what;
        NvmlReturn code;
        bool lost;
    } cases[] = {
        {"NVML_ERROR_GPU_IS_LOST", kNvmlErrorGpuIsLost, true},
        {"NVML_ERROR_UNINITIALIZED", kNvmlErrorUninitialized, true},
        {"NVML_ERROR_DRIVER_NOT_LOADED", kNvmlErrorDriverNotLoaded, true},
        {"NVML_ERROR_NOT_SUPPORTED: one failed read", 3, false},
        {"NVML_ERROR_UNKNOWN: one failed read", 999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        sim::setTickCount(1000000);
        g_fake.name = {'O', 'l', 'd'};
        sim::addLibrary(kSystemCopy, nvmlLibrary());
        loadNvml();
        EXPECT_EQ(tick(), 61.0);
        // The handle from before the failure is kept through the loss and replaced only by the
        // renewal.
        NvmlDevice const before = g_gpu;

        g_fake.temperatureResult = c.code;
        EXPECT_EQ(tick(), kNoReading);
        g_fake.temperatureResult = 0;
        EXPECT_EQ(g_fake.shutdownCalls, c.lost ? 1 : 0);
        EXPECT_EQ(g_gpu, before) << "the GPU's line stays, without a reading";
        const int calls = g_fake.temperatureCalls;
        if (!c.lost) {
            EXPECT_EQ(tick(), 61.0) << "an ordinary failure costs one reading";
            continue;
        }

        // Nothing is asked of the library for 5 s, and what it would answer
        // with the old handle would be refused.
        g_fake.name = {'N', 'e', 'w'};
        // One millisecond short of the wait nothing is called. At the wait the library is
        // initialised again, index 0 is taken anew (now &g_gpuObjects[2]) and the name is fetched
        // again.
        EXPECT_EQ(tick(kGpuLostRetryMs - 1), kNoReading);
        EXPECT_EQ(g_fake.temperatureCalls, calls);
        EXPECT_EQ(successfulInits(), 1);
        EXPECT_EQ(tick(1), 61.0);
        EXPECT_EQ(successfulInits(), 2);
        EXPECT_EQ(g_fake.handleIndexes, (std::vector<unsigned int>{0, 0}));
        EXPECT_NE(g_gpu, before);
        EXPECT_EQ(g_gpuName, L"New") << "the name is taken afresh";
        // After the renewal, the next tick reads without another init.
        EXPECT_EQ(tick(), 61.0);
        EXPECT_EQ(successfulInits(), 2);
        shutdownNvml();
        // One shutdown for the loss and one at exit.
        EXPECT_EQ(g_fake.shutdownCalls, 2);
    }
}

// While the GPU stays lost every retried init fails, and the wait doubles from 5000 ms up to a cap
// of 600000 ms: 5, 10, 20, 40, 80, 160 and 320 s, then 600 s twice.
TEST_F(GpuRenewalTest, EachFailedRenewalWaitsTwiceAsLongAtMostTenMinutes) {
    sim::addLibrary(kSystemCopy, nvmlLibrary());
    loadNvml();
    EXPECT_EQ(tick(), 61.0);
    g_fake.lost = true;  // and the library cannot be initialised while it is
    EXPECT_EQ(tick(), kNoReading);
    EXPECT_EQ(g_fake.shutdownCalls, 1);

    int inits = successfulInits();
    for (const std::uint64_t wait : {5000u, 10000u, 20000u, 40000u, 80000u, 160000u, 320000u, 600000u, 600000u}) {
        SCOPED_TRACE(wait);
        // One millisecond short brings no init, and the final millisecond brings exactly one.
        tick(wait - 1);
        EXPECT_EQ(successfulInits(), inits);
        tick(1);
        EXPECT_EQ(successfulInits(), ++inits) << "initialised again, and it failed again";
    }
    EXPECT_EQ(g_fake.shutdownCalls, 1) << "a library that is not initialised is not shut down before an init";

    // The wait after recovery is still the 600000 ms cap. After that good renewal, the next loss
    // starts over at kGpuLostRetryMs.
    g_fake.lost = false;
    EXPECT_EQ(tick(599999), kNoReading);
    EXPECT_EQ(tick(1), 61.0);
    // One good renewal and a new loss starts the waits over at 5 s.
    g_fake.lost = true;
    EXPECT_EQ(tick(), kNoReading);
    g_fake.lost = false;
    EXPECT_EQ(tick(kGpuLostRetryMs), 61.0);
    shutdownNvml();
    // Shutdowns come at the first loss, at the second loss and at exit.
    EXPECT_EQ(g_fake.shutdownCalls, 3);
}

// The shutdown done for a loss leaves the library uninitialised, so shutdownNvml does not call it
// again.
TEST_F(GpuRenewalTest, ALibraryShutDownForALossIsNotShutDownAgainAtExit) {
    sim::addLibrary(kSystemCopy, nvmlLibrary());
    loadNvml();
    g_fake.lost = true;
    EXPECT_EQ(tick(), kNoReading);
    EXPECT_EQ(g_fake.shutdownCalls, 1);
    shutdownNvml();
    EXPECT_EQ(g_fake.shutdownCalls, 1);
}

// With no library at start-up, each search tries both full paths, first after kGpuMissingRetryMs
// and then after twice that. Loads go from 2 to 4 and then to 5, because the system copy is found
// at the first of the two paths.
TEST_F(GpuRenewalTest, ALibraryCopiedInAfterStartUpIsFoundAtTheSamePaths) {
    loadNvml();
    EXPECT_EQ(loads(), 2);  // the system directory, then NVSMI
    EXPECT_EQ(g_gpu, nullptr);

    // Looked for again after 10 s, then 20 s after that: the same two full
    // paths, nothing by plain name or from anywhere else.
    tick(kGpuMissingRetryMs - 1);
    EXPECT_EQ(loads(), 2);
    tick(1);
    EXPECT_EQ(loads(), 4);
    tick(2 * kGpuMissingRetryMs - 1);
    EXPECT_EQ(loads(), 4);
    sim::addLibrary(kSystemCopy, nvmlLibrary());  // the driver is installed
    EXPECT_EQ(tick(1), 61.0);
    EXPECT_EQ(loads(), 5);
    EXPECT_NE(g_gpu, nullptr);
    EXPECT_EQ(g_gpuName, L"RTX");
    for (const sim::LoadCall& load : sim::libraryLoadLog()) {
        EXPECT_TRUE(load.fullPathOnly);
        EXPECT_TRUE(load.path == kSystemCopy || load.path == kNvsmiCopy)
            << std::string(load.path.begin(), load.path.end());
    }
    // Found: no more looking, and every tick reads.
    const int reads = sim::tickCountReads();
    EXPECT_EQ(tick(), 61.0);
    EXPECT_EQ(loads(), 5);
    EXPECT_EQ(sim::tickCountReads(), reads) << "a GPU that answers costs no clock reading";
}

// A library that loaded but selected no GPU, because init failed or no device was counted, stays
// loaded and is initialised again after kGpuMissingRetryMs. Only a successful init is shut down
// before the next one, so zero devices gives one shutdown and a failed init gives none.
TEST_F(GpuRenewalTest, ALibraryThatCouldNotSelectAGpuAtStartUpIsInitialisedAgain) {
    const struct {
        const char* what;
        NvmlReturn initResult;
        unsigned int count;
        int shutdownsBeforeTheSecondInit;
    } cases[] = {
        {"the driver is not loaded yet at logon", kNvmlErrorDriverNotLoaded, 1, 0},
        {"no GPU yet", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        sim::setTickCount(1000000);
        g_fake.initResult = c.initResult;
        g_fake.count = c.count;
        sim::addLibrary(kSystemCopy, nvmlLibrary());
        loadNvml();
        EXPECT_EQ(g_gpu, nullptr);

        g_fake.initResult = 0;
        g_fake.count = 1;
        EXPECT_EQ(tick(kGpuMissingRetryMs - 1), kNoReading);
        EXPECT_EQ(successfulInits(), 1);
        EXPECT_EQ(tick(1), 61.0);
        EXPECT_EQ(successfulInits(), 2);
        EXPECT_EQ(g_fake.shutdownCalls, c.shutdownsBeforeTheSecondInit) << "every successful init is balanced";
        EXPECT_EQ(loads(), 1) << "the library is loaded once";
    }
}

// A library lacking a needed export is never initialised and never loaded again, and ticks over
// two kLongestRestMs waits read no clock.
TEST_F(GpuRenewalTest, ALibraryWithoutTheCallsItNeedsIsNotAskedAgain) {
    sim::addLibrary(kSystemCopy, nvmlLibrary({"nvmlDeviceGetTemperature"}));
    loadNvml();
    const int reads = sim::tickCountReads();
    tick(kLongestRestMs);
    tick(kLongestRestMs);
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(g_fake.initV2Calls, 0);
    EXPECT_EQ(sim::tickCountReads(), reads);
}

// ---- A GPU that sleeps ------------------------------------------------------------

const std::wstring kGpuPnpId = L"PCI\\VEN_10DE&DEV_2504&SUBSYS_38811462&REV_A1\\4&2A8F4D1C&0&0008";

// Gives the fake the PCI place bus 1, device 0, so the GPU can be matched to a simulated PCI
// device whose power data is checked before readings.
class GpuPowerTest : public GpuRenewalTest {
protected:
    void SetUp() override {
        GpuRenewalTest::SetUp();
        g_fake.pciInfo = fixtures::nvmlPciInfo(1, 0, "0000:01:00.0", "00000000:01:00.0");
    }
    // Adds a PCI device at `bus` and `address`, with `power` as its power data or std::nullopt for
    // none.
    static void addGpuDevice(std::optional<std::vector<std::uint8_t>> power, std::uint32_t bus = 1,
                             std::uint32_t address = 0, const std::wstring& id = kGpuPnpId) {
        sim::addPciDevice({id, bus, address, std::move(power)});
    }
    // Replaces the GPU's power data with `state`. Per the parse test below, 1 is on and 2 to 4 are
    // off.
    static void powerState(std::uint32_t state) { sim::pciDevice(kGpuPnpId)->powerData = fixtures::cmPowerData(state); }
};

// Only the device at the GPU's place, bus 1 address 0, has its power data asked for, and the
// sleeping function 1 beside it is ignored.
TEST_F(GpuPowerTest, ASleepingGpuIsNotCalledAndShowsNoReadingUntilItWakes) {
    addGpuDevice(fixtures::cmPowerData(1));
    addGpuDevice(fixtures::cmPowerData(4), 1, 1, L"PCI\\VEN_10DE&DEV_228E\\audio");  // function 1 sleeps
    sim::addLibrary(kSystemCopy, nvmlLibrary());
    loadNvml();
    EXPECT_EQ(tick(), 61.0);
    EXPECT_EQ(sim::powerDataLog(), std::vector<std::wstring>{kGpuPnpId});

    // The discrete GPU powers off when idle: not one call of the library.
    int calls = g_fake.temperatureCalls;
    for (const std::uint32_t state : {4u, 3u, 2u}) {  // D3, D2, D1
        powerState(state);
        EXPECT_EQ(tick(), kNoReading);
        EXPECT_EQ(g_fake.temperatureCalls, calls);
    }
    // One power-data query per tick: the first reading plus the three sleeping ticks.
    EXPECT_EQ(sim::powerDataLog().size(), 4u) << "asked before every reading";
    EXPECT_NE(g_gpu, nullptr) << "its line stays, without a reading";

    powerState(1);  // woken by a game
    EXPECT_EQ(tick(), 61.0);
    EXPECT_EQ(g_fake.temperatureCalls, calls + 1);
}

// Every row still reads 61. Missing, cut or out-of-range power data is asked for and then ignored.
// When no single device sits at the GPU's place, or the library gives no place, power data is not
// asked for at all.
TEST_F(GpuPowerTest, WhenThePowerStateCannotBeHadTheGpuIsReadAsBefore) {
    const std::vector<std::uint8_t> d3 = fixtures::cmPowerData(4);
    const struct {
        const char* what;
        bool libraryGivesThePlace;
        std::vector<sim::PciDevice> devices;
        bool asked;
    } cases[] = {
        {"no power data", true, {{kGpuPnpId, 1, 0, std::nullopt}}, true},
        {"unspecified state", true, {{kGpuPnpId, 1, 0, fixtures::cmPowerData(0)}}, true},
        {"state beyond D3", true, {{kGpuPnpId, 1, 0, fixtures::cmPowerData(5)}}, true},
        {"power data cut short",
         true,
         {{kGpuPnpId, 1, 0, std::vector<std::uint8_t>(d3.begin(), d3.begin() + 7)}},
         true},
        {"no device at the GPU's place", true, {{kGpuPnpId, 2, 0, d3}}, false},
        {"another function at the GPU's place", true, {{kGpuPnpId, 1, 1, d3}}, false},
        {"a device without an address", true, {{kGpuPnpId, 1, std::nullopt, d3}}, false},
        {"two PCI segments, one place", true, {{kGpuPnpId, 1, 0, d3}, {L"PCI\\other", 1, 0, d3}}, false},
        {"the library gives no PCI place", false, {{kGpuPnpId, 1, 0, d3}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        sim::setTickCount(1000000);
        // An empty layout makes the PCI info call fail, so that row has no place.
        g_fake.pciInfo =
            c.libraryGivesThePlace ? fixtures::nvmlPciInfo(1, 0, "0000:01:00.0") : std::vector<std::uint8_t>{};
        for (const sim::PciDevice& device : c.devices) sim::addPciDevice(device);
        sim::addLibrary(kSystemCopy, nvmlLibrary());
        loadNvml();
        EXPECT_EQ(tick(), 61.0);
        EXPECT_EQ(sim::powerDataLog().empty(), !c.asked);
    }
}

// A renewal takes the place afresh from the library, so the sleeping device now at bus 2 decides
// the reading.
TEST_F(GpuPowerTest, ARenewedGpuIsLookedUpAgainByItsNewPlace) {
    addGpuDevice(fixtures::cmPowerData(1));
    addGpuDevice(fixtures::cmPowerData(4), 2, 0, L"PCI\\moved");
    sim::addLibrary(kSystemCopy, nvmlLibrary());
    loadNvml();
    EXPECT_EQ(tick(), 61.0);

    g_fake.lost = true;
    EXPECT_EQ(tick(), kNoReading);
    g_fake.lost = false;
    g_fake.pciInfo = fixtures::nvmlPciInfo(2, 0, "0000:02:00.0");  // after a reset the GPU comes back at bus 2
    EXPECT_EQ(tick(kGpuLostRetryMs), kNoReading) << "renewed, but the device there sleeps";
    EXPECT_EQ(sim::powerDataLog().back(), L"PCI\\moved");
}

// Bus and device come from their binary fields. The function is the hex digit after the last dot
// of the bus-id text, or 0 when none follows, and the text needs no NUL. 28 bytes are enough to
// read all three; 27 bytes or a null pointer give no result.
TEST(ParseNvmlPciInfo, TakesBusAndDeviceFromTheirFieldsAndTheFunctionFromTheText) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> info;
        std::size_t size;
        std::optional<PciLocation> expected;
    } cases[] = {
        {"current layout", fixtures::nvmlPciInfo(1, 0, "0000:01:00.0", "00000000:01:00.0"), 68, PciLocation{1, 0, 0}},
        {"function 1", fixtures::nvmlPciInfo(0x65, 0, "0000:65:00.1"), 68, PciLocation{0x65, 0, 1}},
        {"function in capitals", fixtures::nvmlPciInfo(3, 0x1F, "0000:03:1F.F"), 68, PciLocation{3, 0x1F, 15}},
        {"no text: function 0", fixtures::nvmlPciInfo(1, 2, ""), 68, PciLocation{1, 2, 0}},
        {"a dot at the end", fixtures::nvmlPciInfo(1, 2, "0000:01:02."), 68, PciLocation{1, 2, 0}},
        {"16 characters without NUL", fixtures::nvmlPciInfo(1, 2, "000000:01:02.7.3"), 68, PciLocation{1, 2, 3}},
        {"not a digit after the dot", fixtures::nvmlPciInfo(1, 2, "0000:01:02.x"), 68, PciLocation{1, 2, 0}},
        {"ends with the device field", fixtures::nvmlPciInfo(1, 2, "0000:01:02.1"), 28, PciLocation{1, 2, 1}},
        {"ends inside the device field", fixtures::nvmlPciInfo(1, 2, "0000:01:02.1"), 27, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseNvmlPciInfo(c.info.data(), c.size), c.expected);
    }
    EXPECT_EQ(parseNvmlPciInfo(nullptr, 68), std::nullopt);
}

// Power state 1 is on and 2 to 4 are off; 0, or any state above 4, cannot say. The state lies
// within the first 8 bytes, so fewer bytes or a null pointer cannot say.
TEST(ParsePowerData, OnlyD1ToD3CountAsAsleep) {
    const struct {
        std::uint32_t state;
        DevicePower power;
    } cases[] = {
        {0, DevicePower::CannotSay},
        {1, DevicePower::On},
        {2, DevicePower::Off},
        {3, DevicePower::Off},
        {4, DevicePower::Off},
        {5, DevicePower::CannotSay},
        {0xFFFFFFFF, DevicePower::CannotSay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const std::vector<std::uint8_t> data = fixtures::cmPowerData(c.state);
        EXPECT_EQ(parsePowerData(data.data(), data.size()), c.power);
        EXPECT_EQ(parsePowerData(data.data(), 8), c.power) << "the state is all that is read";
        EXPECT_EQ(parsePowerData(data.data(), 7), DevicePower::CannotSay);
    }
    EXPECT_EQ(parsePowerData(nullptr, 56), DevicePower::CannotSay);
}

// ---- The UTF-8 decoder ----------------------------------------------------------

std::wstring astral(char32_t cp) {
    // With a 16-bit wchar_t the code point becomes a surrogate pair: 0x1F600 minus 0x10000 is
    // 0xF600, which gives 0xD800+0x3D and 0xDC00+0x200. Otherwise it is a single unit.
    if constexpr (sizeof(wchar_t) == 2) {
        cp -= 0x10000;
        return {static_cast<wchar_t>(0xD800 + (cp >> 10)), static_cast<wchar_t>(0xDC00 + (cp & 0x3FF))};
    } else {
        return {static_cast<wchar_t>(cp)};
    }
}

// Each byte of an overlong, surrogate or out-of-range sequence gets its own U+FFFD. A valid start
// cut short by the next character or by the end gets a single one. Decoding ends at a NUL, and a
// NUL inside a sequence leaves one replacement.
TEST(WideFromUtf8, DecodesWellFormedAndReplacesIllFormedParts) {
    const std::wstring bad(1, L'\uFFFD');
    const struct {
        const char* what;
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"ASCII", "Quadro P400", L"Quadro P400"},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", L"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", astral(0x1F600)},
        {"highest code point", "\xF4\x8F\xBF\xBF", astral(0x10FFFF)},
        {"stray continuation",
         "A\x80"
         "B",
         L"A" + bad + L"B"},
        {"overlong two-byte lead", "\xC0\xAF", bad + bad},
        {"overlong three bytes", "\xE0\x80\x80", bad + bad + bad},
        {"surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"above U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
        {"invalid leads", "\xF5\xFF", bad + bad},
        {"cut short by the next character",
         "\xE2\x82"
         "A",
         bad + L"A"},
        {"cut short by the end", "A\xF0\x9F\x98", L"A" + bad},
        {"stops at NUL", std::string("AB\0CD", 5), L"AB"},
        {"NUL cuts a sequence", std::string("\xE2\x82\0\xAC", 4), bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wideFromUtf8(c.bytes.data(), c.bytes.size()), c.expected);
    }
}

// The size bounds the read: 5 bytes cut the three-byte sign short and give one U+FFFD, and 0 gives
// an empty string.
TEST(WideFromUtf8, ReadsNoFurtherThanTheGivenSize) {
    const char bytes[] = {'A', 'B', 'C', '\xE2', '\x82', '\xAC'};
    EXPECT_EQ(wideFromUtf8(bytes, 3), L"ABC");
    EXPECT_EQ(wideFromUtf8(bytes, 5), L"ABC\uFFFD");
    EXPECT_EQ(wideFromUtf8(bytes, 0), L"");
}

}  // namespace
