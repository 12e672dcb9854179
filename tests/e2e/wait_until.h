// Bounded polling: the program reacts on its own one-second timer, so the
// driver checks a condition repeatedly until it holds or the bound runs out;
// and the fine clock the drivers time the program with.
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

// Milliseconds on the performance counter: finer than the tick count, for
// figures below a millisecond.
inline double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace e2e
