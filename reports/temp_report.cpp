/*
 * Builds the temperature report as CRLF-separated text from the current readings: a heading with
 * the local time, then the GPU, storage and ACPI zone sections in that order, each with a notice
 * line when it has nothing, and a closing note. Every temperature goes through tempStr, so a
 * failed reading shows as "--".
 */
#include "platform/clock.h"
#include "base/format.h"
#include "presentation/text.h"
#include "reports/reports.h"
#include "sensors/readings.h"

std::wstring buildTempReport() {
    const plat::LocalTime now = plat::localTime();
    std::wstring text = fmt(L"温度詳細  (%04d/%02d/%02d %02d:%02d:%02d)\r\n\r\n", now.year, now.month, now.day,
                            now.hour, now.minute, now.second);

    text += L"[GPU]\r\n";
    // The name alone decides: a GPU found at start-up whose temperature cannot
    // be read still gets its line, with "--".
    if (!g_gpuName.empty())
        text += fmt(L"  %s : %s ℃\r\n", g_gpuName.c_str(), tempStr(g_gpuTemp).c_str());
    else
        text += L"  (NVIDIA GPU / NVML が見つかりません)\r\n";

    text += L"\r\n[ストレージ]\r\n";
    // The notice and the loop exclude each other, so the section never shows both.
    if (g_drives.empty()) text += L"  (ドライブが見つかりません)\r\n";
    for (const DriveInfo& drive : g_drives)
        text += fmt(L"  Drive%d %s (%s, %.0f GB) : %s ℃\r\n", drive.index, drive.model.c_str(), drive.bus.c_str(),
                    drive.sizeGB, tempStr(drive.temp).c_str());

    text += L"\r\n[マザーボード / ACPI サーマルゾーン]\r\n";
    if (g_acpi.empty()) text += L"  (ACPI温度センサーが取得できませんでした)\r\n";
    for (const NamedTemp& zone : g_acpi) text += fmt(L"  %s : %s ℃\r\n", zone.name.c_str(), tempStr(zone.temp).c_str());

    text +=
        L"\r\n※ CPUの「コア温度」はカーネルドライバが必要なため、この軽量版では\r\n"
        L"   ACPIサーマルゾーン（CPU付近のマザーボード側センサー）で代用しています。\r\n";
    return text;
}
