// The one owner of every handle kind: whatever is held is closed exactly once,
// when the owner goes away or is given another handle. Each kind is a
// one-line alias naming its handle type and its close function, so a leak of
// that kind cannot be written.
#pragma once

#include <utility>

namespace plat {

// `Close` is called with every held handle that is not `Invalid`, the value
// the kind's creating call answers when it fails: null for most kinds, all
// bits set for a device file.
template <class Handle, auto Close, Handle Invalid = Handle{}>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Invalid; }

    // The address to receive a handle that a call creates; what was held is
    // closed first.
    Handle* put() noexcept {
        reset();
        return &handle_;
    }
    // Gives the handle up without closing it.
    Handle release() noexcept { return std::exchange(handle_, Invalid); }
    // Closes what is held (unless it is `handle` itself) and holds `handle`.
    void reset(Handle handle = Invalid) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != Invalid && old != handle) Close(old);
    }

private:
    Handle handle_ = Invalid;
};

}  // namespace plat
