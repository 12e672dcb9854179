// DXGI adapter enumeration (dxgi.dll).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct AdapterDesc {
    std::wstring description;
    std::uint32_t vendorId = 0;
    std::uint64_t dedicatedVideoMemory = 0;
};

// CreateDXGIFactory, EnumAdapters from index 0 while it answers S_OK, GetDesc
// of each; adapters whose description cannot be read are left out. Every
// object is released before return. False when no factory could be made.
bool enumerateAdapters(std::vector<AdapterDesc>& out);

}  // namespace plat
