// The whole program for 100,000 ticks (27 hours of simulated time) on a
// desktop whose sources flap: a GPU whose read fails every seventh call and
// now and then answers 4294967295, drives that vanish and come back, WMI
// that times out now and then, zones that come and go (one of them at 65535
// tenths of a kelvin), a SMART temperature whose raw bytes are all ones, an
// NVMe log at 65535 K, storage counters of every type. After the last tick
// the live objects must be what they were after the first minute, and the
// heap must not have grown: its peak over the last stretch of ticks may not
// exceed its peak over the same stretch after the first minute, which sees
// every state the flapping has. The series is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "app/startup.h"
#include "app/tray_menu.h"
#include "app/widget_window.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "sensors/readings.h"
#include "tests/soak/heap_count.h"
#include "tests/support/fresh_process.h"
#include "tests/support/simulated_desktop.h"

namespace {

namespace desk = simulated_desktop;

constexpr int kTicks = 100000;
constexpr int kFirstMinute = 60;
// Longer than every period of the flapping below and than the longest rest
// of a WMI namespace (600 s).
constexpr int kStretch = 1500;
constexpr int kSampleEvery = 10000;

// ---- The flapping ----------------------------------------------------------------
constexpr unsigned int kAbsurdGpu = 4294967295u;
constexpr std::int32_t kAbsurdZone = 65535;  // tenths of a kelvin: 6280 °C
constexpr std::uint16_t kAbsurdNvmeKelvin = 65535;

// SMART attributes 194 and 190 with all six raw bytes set.
std::vector<std::uint8_t> smartAllOnes() {
    std::vector<std::uint8_t> block = fixtures::smartBlock({{194, 0xFF}, {190, 0xFF}});
    for (const std::size_t entry : {2u, 14u})
        for (std::size_t i = 5; i < 11; ++i) block[entry + i] = 0xFF;
    return fixtures::smartAnswer(block);
}

// None, one, two zones, then the two and one of 65535 tenths of a kelvin;
// now and then the first Next times out, and the namespace rests.
sim::WmiQueryAnswer zonesAt(int tick) {
    sim::WmiQueryAnswer answer;
    const int count = (tick / 20) % 4;
    for (int i = 0; i < std::min(count, 2); ++i)
        answer.objects.push_back(desk::zoneObject(desk::kZones[i].instanceName, desk::kZones[i].tenthsKelvin));
    if (count == 3) answer.objects.push_back(desk::zoneObject(L"ACPI\\ThermalZone\\TZ02_0", kAbsurdZone));
    if (tick % 250 == 0) answer.timeOutAt = 0;
    return answer;
}

// The counters answer in every type WMI may hand over, absurd ones included.
sim::WmiValue counterAt(int tick) {
    switch ((tick / 30) % 5) {
    case 0: return std::int32_t{desk::kUsbCounterCelsius};
    case 1: return std::wstring(L"31");
    case 2: return 1e12;
    case 3: return std::monostate();
    default: return std::int32_t{-2147483647 - 1};
    }
}

void setPresent(std::int32_t drive, bool present) {
    sim::Device& device = *sim::device(physicalDrivePath(drive));
    device.opensReadWrite = present;
    device.opensReadOnly = present;
}

void answerAlways(std::int32_t drive, std::uint32_t code, std::vector<std::uint8_t> answer) {
    sim::device(physicalDrivePath(drive))->ioctls[code] = [answer](const std::vector<std::uint8_t>&, std::uint32_t) {
        return sim::IoctlAnswer{true, answer};
    };
}

// The NVMe drive's health log only; every other property query fails.
void answerHealthLog(std::uint16_t kelvin) {
    const std::vector<std::uint8_t> log = fixtures::nvmeHealthLogAnswer(kelvin);
    sim::device(physicalDrivePath(desk::kNvmeDrive))->ioctls[win::kIoctlStorageQueryProperty] =
        [log](const std::vector<std::uint8_t>& in, std::uint32_t) {
            if (in.size() < 4 || fixtures::read32(in, 0) != kStorageDeviceProtocolSpecificProperty)
                return sim::IoctlAnswer{false, {}};
            return sim::IoctlAnswer{true, log};
        };
}

struct Answers {
    std::vector<std::uint8_t> smart = desk::smartAnswerAt(desk::kSataCelsius);
    std::vector<std::uint8_t> allOnes = smartAllOnes();
};

void flap(int tick, const Answers& answers) {
    desk::g_gpuBehaviour.celsius = tick % 97 == 0 ? kAbsurdGpu : 40 + static_cast<unsigned int>(tick % 45);
    sim::setWmiQuery(desk::kRootWmi, desk::kZonesQuery, zonesAt(tick));

    // Drives vanish and come back, each on its own schedule.
    setPresent(desk::kUsbDrive, (tick / 150) % 3 != 2);
    setPresent(desk::kNvmeDrive, (tick / 400) % 4 != 3);
    setPresent(desk::kSataDrive, (tick / 250) % 5 != 4);

    const int pass = tick / 5;
    answerAlways(desk::kSataDrive, win::kSmartRcvDriveData, pass % 11 == 0 ? answers.allOnes : answers.smart);
    answerHealthLog(pass % 7 == 0 ? kAbsurdNvmeKelvin : desk::kNvmeKelvin);

    sim::WmiQueryAnswer disks = desk::disksAnswer({desk::kNvmeDrive, desk::kUsbDrive});
    if ((tick / 30) % 7 == 3) disks.timeOutAt = 1;
    sim::setWmiQuery(desk::kStorageNamespace, desk::kDisksQuery, disks);
    desk::setStorageCounter(desk::kUsbDrive, counterAt(tick));
}

// The machine's own records of the calls, which a machine that runs for days
// would not keep.
void forgetCallLogs() {
    sim::clearDeviceLogs();
    sim::clearWmiLogs();
    sim::clearTrayLog();
}

// Three digits or more: no reading the program may show has them.
bool showsAbsurdNumber(const std::wstring& text) {
    int digits = 0;
    for (const wchar_t c : text) {
        digits = c >= L'0' && c <= L'9' ? digits + 1 : 0;
        if (digits >= 3) return true;
    }
    return false;
}

struct Sample {
    int tick = 0;
    heap_count::Usage heap;
    sim::LiveObjects live;
};

TEST(Soak, HundredThousandTicksOfFlappingSourcesLeaveObjectsAndHeapAsAfterTheFirstMinute) {
    sim::reset();
    desk::install();
    desk::g_gpuBehaviour.failEveryNthRead = 7;
    const Answers answers;
    const sim::LiveObjects base = sim::liveObjects();

    std::vector<Sample> series;
    series.reserve(kTicks / kSampleEvery + 2);  // grown during the run, it would count as heap growth
    sim::LiveObjects afterFirstMinute;
    heap_count::Usage firstPeak;
    heap_count::Usage lastPeak;
    int absurdShown = 0;
    int gpuMissing = 0;
    std::size_t fewestZones = 99, mostZones = 0;
    int ticked = 0;
    bool ran = false;
    sim::setMessageLoopIdle([&] {
        if (ran) return;
        ran = true;
        for (int t = 1; t <= kTicks && g_widget != nullptr; ++t) {
            flap(t, answers);
            sim::advanceTickCount(kTickMs);
            plat::sendMessage(g_widget, win::kWmTimer, kTimerId, 0);
            plat::sendMessage(g_widget, win::kWmPaint, 0, 0);
            forgetCallLogs();
            ticked = t;
            if (showsAbsurdNumber(sim::tray().entry.tip)) ++absurdShown;
            if (!validTemp(g_gpuTemp)) ++gpuMissing;
            fewestZones = std::min(fewestZones, g_acpi.size());
            mostZones = std::max(mostZones, g_acpi.size());

            const heap_count::Usage heap = heap_count::now();
            if (t >= kFirstMinute && t < kFirstMinute + kStretch) {
                firstPeak.bytes = std::max(firstPeak.bytes, heap.bytes);
                firstPeak.blocks = std::max(firstPeak.blocks, heap.blocks);
            }
            if (t > kTicks - kStretch) {
                lastPeak.bytes = std::max(lastPeak.bytes, heap.bytes);
                lastPeak.blocks = std::max(lastPeak.blocks, heap.blocks);
            }
            if (t == kFirstMinute) {
                afterFirstMinute = sim::liveObjects();
                EXPECT_EQ(unheldObjects(base), "") << "after the first minute";
            }
            if (t == kFirstMinute || t % kSampleEvery == 0) series.push_back({t, heap, sim::liveObjects()});
        }
        EXPECT_EQ(unheldObjects(base), "") << "after the last tick";
        plat::sendMessage(g_widget, win::kWmCommand, kCommandExit, 0);
    });
    EXPECT_EQ(runOndravel(), 0);
    ASSERT_EQ(ticked, kTicks) << "the widget went away";

    std::printf("[soak] %d ticks; heap and live objects (beyond those before start-up):\n", kTicks);
    for (const Sample& s : series) {
        std::printf("[soak]   tick %6d: heap %8lld bytes in %6lld blocks; %s\n", s.tick,
                    static_cast<long long>(s.heap.bytes), static_cast<long long>(s.heap.blocks),
                    (s.live - base).text().c_str());
    }
    std::printf("[soak] heap peak over ticks %d-%d: %lld bytes in %lld blocks; over the last %d: %lld in %lld\n",
                kFirstMinute, kFirstMinute + kStretch - 1, static_cast<long long>(firstPeak.bytes),
                static_cast<long long>(firstPeak.blocks), kStretch, static_cast<long long>(lastPeak.bytes),
                static_cast<long long>(lastPeak.blocks));

    EXPECT_EQ(series.back().live, afterFirstMinute) << "live objects after the last tick";
    EXPECT_LE(lastPeak.bytes, firstPeak.bytes) << "the heap grew";
    EXPECT_LE(lastPeak.blocks, firstPeak.blocks) << "the heap grew";
    EXPECT_EQ(absurdShown, 0) << "ticks whose tooltip showed an absurd value";
    // The flapping reached the program.
    EXPECT_GT(gpuMissing, kTicks / 7) << "ticks without a GPU reading";
    EXPECT_EQ(fewestZones, 0u);
    EXPECT_EQ(mostZones, 2u) << "the zone at 65535 tenths of a kelvin must never count";

    resetProgram();
    sim::reset();
    EXPECT_EQ(sim::liveObjects(), base) << "after the program and its state are gone";
}

}  // namespace
