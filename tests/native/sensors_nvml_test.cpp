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
#include "sensors_fixture.h"

namespace {

const std::wstring kSystemCopy = L"C:\\Windows\\system32\\nvml.dll";
const std::wstring kNvsmiCopy = L"C:\\Program Files\\NVIDIA Corporation\\NVSMI\\nvml.dll";

// What the fake library answers, and what it was asked.
struct FakeNvml {
    NvmlReturn initResult = 0;
    int initV2Calls = 0;
    int initPlainCalls = 0;
    int shutdownCalls = 0;
    NvmlReturn countResult = 0;
    unsigned int count = 1;
    NvmlReturn handleResult = 0;
    std::vector<unsigned int> handleIndexes;
    NvmlReturn nameResult = 0;
    std::vector<char> name = {'R', 'T', 'X'};
    int nameCalls = 0;
    unsigned int nameLength = 0;
    bool nameBufferWasZeroed = false;
    unsigned int temperature = 61;
};
FakeNvml g_fake;
int g_gpuObjects[2];

NvmlReturn fakeInitV2() {
    ++g_fake.initV2Calls;
    return g_fake.initResult;
}
NvmlReturn fakeInitPlain() {
    ++g_fake.initPlainCalls;
    return g_fake.initResult;
}
NvmlReturn fakeShutdown() {
    ++g_fake.shutdownCalls;
    return 0;
}
NvmlReturn fakeGetCount(unsigned int* count) {
    *count = g_fake.count;
    return g_fake.countResult;
}
NvmlReturn fakeGetHandle(unsigned int index, NvmlDevice* device) {
    g_fake.handleIndexes.push_back(index);
    // A failing call that still scribbles into the answer.
    *device = g_fake.handleResult == 0 ? &g_gpuObjects[index % 2] : reinterpret_cast<NvmlDevice>(0x1);
    return g_fake.handleResult;
}
NvmlReturn fakeGetTemperature(NvmlDevice, int, unsigned int* temp) {
    *temp = g_fake.temperature;
    return 0;
}
NvmlReturn fakeGetName(NvmlDevice, char* name, unsigned int length) {
    ++g_fake.nameCalls;
    g_fake.nameLength = length;
    g_fake.nameBufferWasZeroed = true;
    for (unsigned int i = 0; i < length; ++i) g_fake.nameBufferWasZeroed &= name[i] == 0;
    std::memcpy(name, g_fake.name.data(), std::min<std::size_t>(g_fake.name.size(), length));
    return g_fake.nameResult;
}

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
    };
    for (const std::string& name : missing) library.exports.erase(name);
    return library;
}

class NvmlTest : public SensorsTest {
protected:
    void SetUp() override {
        SensorsTest::SetUp();
        g_fake = FakeNvml{};
    }

    void freshMachine() {
        forgetEverything();
        g_fake = FakeNvml{};
    }
};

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

    refreshSensors(false);
    EXPECT_EQ(g_gpuTemp, 61.0);
    shutdownNvml();
    EXPECT_EQ(g_fake.shutdownCalls, 1);
}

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
        EXPECT_EQ(g_fake.initV2Calls + g_fake.initPlainCalls, c.initialised ? 1 : 0);
        EXPECT_EQ(g_fake.handleIndexes.empty(), !c.handleAsked);
        EXPECT_EQ(g_fake.nameCalls, 0);
        refreshSensors(false);
        EXPECT_EQ(g_gpuTemp, kNoReading);
        shutdownNvml();  // bound in every case, so called whether or not init ran
        EXPECT_EQ(g_fake.shutdownCalls, 1);
    }
}

TEST_F(NvmlTest, PlainInitIsBoundWhenV2IsMissing) {
    sim::addLibrary(kSystemCopy, nvmlLibrary({"nvmlInit_v2"}));
    loadNvml();
    EXPECT_EQ(g_fake.initPlainCalls, 1);
    EXPECT_EQ(g_gpu, &g_gpuObjects[0]);
}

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

// ---- The UTF-8 decoder ----------------------------------------------------------

std::wstring astral(char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        cp -= 0x10000;
        return {static_cast<wchar_t>(0xD800 + (cp >> 10)), static_cast<wchar_t>(0xDC00 + (cp & 0x3FF))};
    } else {
        return {static_cast<wchar_t>(cp)};
    }
}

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

TEST(WideFromUtf8, ReadsNoFurtherThanTheGivenSize) {
    const char bytes[] = {'A', 'B', 'C', '\xE2', '\x82', '\xAC'};
    EXPECT_EQ(wideFromUtf8(bytes, 3), L"ABC");
    EXPECT_EQ(wideFromUtf8(bytes, 5), L"ABC\uFFFD");
    EXPECT_EQ(wideFromUtf8(bytes, 0), L"");
}

}  // namespace
