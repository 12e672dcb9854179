#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dxgi.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "base/format.h"
#include "base/plain_text.h"
#include "reports/reports.h"
#include "sensors/readings.h"

namespace {

constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr wchar_t kBiosKey[] = L"HARDWARE\\DESCRIPTION\\System\\BIOS";

// 1024 bytes of UTF-16 on Windows: 511 characters and the terminating zero.
constexpr std::size_t kRegTextUnits = 512;

// DXGI gives its software renderer this vendor id.
constexpr std::uint32_t kSoftwareAdapterVendor = 0x1414;

constexpr double kBytesPerGiB = 1073741824.0;

// Each record starts with its relationship (4 bytes) and its own total size
// (4 bytes). A record whose header or body does not fit, or whose size is too
// small to move on, ends the walk: the bytes come from the system and a bad
// size must neither loop forever nor read past the buffer.
int countCoreRecords(const std::vector<std::uint8_t>& records) {
    constexpr std::size_t kHeaderBytes = 8;
    int count = 0;
    std::size_t position = 0;
    while (position < records.size()) {
        const std::size_t left = records.size() - position;
        if (left < kHeaderBytes) break;
        std::uint32_t size = 0;
        std::memcpy(&size, records.data() + position + 4, sizeof size);
        if (size < kHeaderBytes || size > left) break;
        ++count;
        position += size;
    }
    return count;
}

int physicalCoreCount() {
    std::vector<std::uint8_t> records;
    if (!plat::processorCoreRecords(records)) return 0;
    return countCoreRecords(records);
}

// Converted as unsigned, so counts of 2^63 bytes and more keep their size.
double gib(std::uint64_t bytes) { return static_cast<double>(bytes) / kBytesPerGiB; }

// Board, BIOS and CPU names are the firmware's and the processor's own text:
// a control in one must not start a line of its own in the report.
std::wstring machineValue(const wchar_t* path, const wchar_t* name) {
    return blankControls(regReadStr(plat::RegRoot::LocalMachine, path, name));
}

void appendAdapters(std::wstring& text) {
    std::vector<plat::AdapterDesc> adapters;
    if (!plat::enumerateAdapters(adapters)) return;
    for (const plat::AdapterDesc& adapter : adapters) {
        if (adapter.vendorId == kSoftwareAdapterVendor) continue;
        text += fmt(L"GPU : %s (VRAM %.1f GB)\r\n", blankControls(adapter.description).c_str(),
                    gib(adapter.dedicatedVideoMemory));
    }
}

}  // namespace

std::wstring regReadStr(plat::RegRoot root, const std::wstring& path, const std::wstring& name) {
    std::wstring text;
    if (!plat::readRegistryString(root, path, name, kRegTextUnits * sizeof(wchar_t), text)) return {};
    return text;
}

std::wstring buildSpecReport() {
    std::wstring text = L"PCスペック詳細\r\n\r\n";

    std::wstring computer;
    if (plat::computerName(computer)) text += fmt(L"コンピューター名 : %s\r\n", computer.c_str());

    const std::wstring product = machineValue(kCurrentVersionKey, L"ProductName");
    const std::wstring displayVersion = machineValue(kCurrentVersionKey, L"DisplayVersion");
    const std::wstring build = machineValue(kCurrentVersionKey, L"CurrentBuild");
    text += fmt(L"OS : %s %s (Build %s)\r\n", product.c_str(), displayVersion.c_str(), build.c_str());

    const std::wstring cpu = machineValue(kProcessorKey, L"ProcessorNameString");
    const auto threads = static_cast<int>(plat::logicalProcessorCount());
    text += fmt(L"CPU : %s\r\n      物理 %d コア / 論理 %d スレッド\r\n", cpu.c_str(), physicalCoreCount(), threads);

    std::uint64_t memory = 0;
    if (plat::totalPhysicalMemory(memory)) text += fmt(L"メモリ : %.1f GB\r\n", gib(memory));

    const std::wstring systemMaker = machineValue(kBiosKey, L"SystemManufacturer");
    const std::wstring systemModel = machineValue(kBiosKey, L"SystemProductName");
    const std::wstring boardMaker = machineValue(kBiosKey, L"BaseBoardManufacturer");
    const std::wstring boardModel = machineValue(kBiosKey, L"BaseBoardProduct");
    const std::wstring biosVersion = machineValue(kBiosKey, L"BIOSVersion");
    const std::wstring biosDate = machineValue(kBiosKey, L"BIOSReleaseDate");
    if (!systemMaker.empty() || !systemModel.empty())
        text += fmt(L"機種 : %s %s\r\n", systemMaker.c_str(), systemModel.c_str());
    // A board maker without a model says nothing about the board.
    if (!boardModel.empty()) text += fmt(L"マザーボード : %s %s\r\n", boardMaker.c_str(), boardModel.c_str());
    if (!biosVersion.empty()) text += fmt(L"BIOS : %s (%s)\r\n", biosVersion.c_str(), biosDate.c_str());

    appendAdapters(text);

    text += L"\r\n[ストレージ]\r\n";
    for (const DriveInfo& drive : g_drives)
        text +=
            fmt(L"  Drive%d : %s (%s, %.0f GB)\r\n", drive.index, drive.model.c_str(), drive.bus.c_str(), drive.sizeGB);
    return text;
}
