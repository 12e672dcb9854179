// Bounded polling: the program reacts on its own one-second timer, so the
// driver checks a condition repeatedly until it holds or the bound runs out.
#pragma once

#include <windows.h>

namespace e2e {

template <typename Condition>
bool waitUntil(Condition condition, DWORD timeoutMs, DWORD stepMs = 50) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(stepMs);
    }
}

}  // namespace e2e
