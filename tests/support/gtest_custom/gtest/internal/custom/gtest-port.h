// googletest's own customisation header, found before the empty one in its
// sources when the compiler's runtime has no std::mutex (the win32-threads
// MinGW-w64 runtime before GCC 13).
//
// googletest's mutexes on Windows are critical sections of its own; the one
// class it builds on std::mutex and std::condition_variable is Notification,
// with which its own tests start threads. This one waits on an atomic flag
// instead.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true, std::memory_order_release); }
    void WaitForNotification() {
        while (!notified_.load(std::memory_order_acquire)) {}
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
