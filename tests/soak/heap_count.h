// The heap in use by this process, as counted by its own operator new and
// delete (heap_count.cpp replaces them): bytes and blocks not yet freed.
#pragma once

#include <cstdint>

namespace heap_count {

struct Usage {
    std::int64_t bytes = 0;
    std::int64_t blocks = 0;
};

Usage now();

}  // namespace heap_count
