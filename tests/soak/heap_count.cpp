// Every operator new and delete of the soak executable, counted. The blocks
// come from malloc, so AddressSanitizer and LeakSanitizer still see them; the
// size of a block is what malloc made of it, so a delete without a size
// subtracts what its new added.
#include "tests/soak/heap_count.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

heap_count::Usage g_usage;

void* take(std::size_t size, std::size_t alignment) {
    // A zero-byte request is taken as one byte, so every new returns a distinct block that is
    // counted, and a null result from malloc can only mean failure.
    if (size == 0) size = 1;
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
    // up: 100 bytes at alignment 64 gives (100 + 63) / 64 * 64 = 128.
    void* block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size);
    if (block == nullptr) return nullptr;
    // The usable size is what give subtracts later, so the two always cancel, whatever size the
    // caller asked for.
    g_usage.bytes += static_cast<std::int64_t>(malloc_usable_size(block));
    ++g_usage.blocks;
    return block;
}

void* takeOrThrow(std::size_t size, std::size_t alignment) {
    void* block = take(size, alignment);
    // The plain and aligned forms report failure with std::bad_alloc; the nothrow forms call take
    // directly and return its null.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void give(void* block) noexcept {
    // Deleting null changes neither count.
    if (block == nullptr) return;
    g_usage.bytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    --g_usage.blocks;
    std::free(block);
}

// At or below this alignment malloc already returns suitably aligned blocks, so take uses malloc
// and not aligned_alloc.
constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

namespace heap_count {
// A copy of the totals at the moment of the call, for comparing peaks across ticks.
Usage now() { return g_usage; }
}  // namespace heap_count

void* operator new(std::size_t size) { return takeOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return takeOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) { return takeOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return takeOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return take(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return take(size, static_cast<std::size_t>(a));
}

void operator delete(void* block) noexcept { give(block); }
void operator delete[](void* block) noexcept { give(block); }
// The size passed to a sized delete is ignored; give measures the block itself.
void operator delete(void* block, std::size_t) noexcept { give(block); }
void operator delete[](void* block, std::size_t) noexcept { give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { give(block); }
// Aligned blocks come from aligned_alloc, which std::free releases, so these share give with the
// rest.
void operator delete(void* block, std::align_val_t) noexcept { give(block); }
void operator delete[](void* block, std::align_val_t) noexcept { give(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { give(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { give(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { give(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { give(block); }
