// The two plain-text reports, built afresh on every call.
#pragma once

#include <string>

// Temperatures of the GPU, the drives and the ACPI zones, under a time stamp.
std::wstring buildTempReport();
// Computer, OS, CPU, memory, board, BIOS, graphics adapters and drives.
std::wstring buildSpecReport();
// A REG_SZ value under HKEY_LOCAL_MACHINE, or an empty text.
std::wstring regReadStr(const std::wstring& path, const std::wstring& name);
