// The two plain-text reports, built afresh on every call.
#pragma once

#include <string>

#include "platform/registry.h"

// Temperatures of the GPU, the drives and the ACPI zones, under a time stamp.
std::wstring buildTempReport();
// Computer, OS, CPU, memory, board, BIOS, graphics adapters and drives.
std::wstring buildSpecReport();
// A REG_SZ value's text, or an empty text when the key or value is missing,
// unreadable, longer than 1024 bytes or of another type.
std::wstring regReadStr(plat::RegRoot root, const std::wstring& path, const std::wstring& name);
