// DXGI adapters, as configured by tests: an empty list by default, no
// factory at all when set to nothing. The calls are those of the Win32
// layer, each one counted: the library bound at run time, the factory, one
// EnumAdapters per adapter and the one that finds no more, one GetDesc each.
#include <algorithm>
#include <iterator>

#include "platform/dxgi.h"
#include "platform/outside_bytes.h"
#include "platform/sim/sim_state.h"

namespace {

std::optional<std::vector<plat::AdapterDesc>> g_adapters = std::vector<plat::AdapterDesc>();

using sim::detail::failsNow;

// DXGI_ADAPTER_DESC's description: 128 units, a NUL after the text only when
// it is shorter.
plat::AdapterDesc describedByGetDesc(const plat::AdapterDesc& adapter) {
    wchar_t description[128] = {};
    const std::size_t units = std::min(adapter.description.size(), std::size(description));
    std::copy_n(adapter.description.data(), units, description);
    return {plat::textBeforeNul(description, std::size(description)), adapter.vendorId, adapter.dedicatedVideoMemory};
}

}  // namespace

namespace sim::detail {
void resetAdapters() { g_adapters = std::vector<plat::AdapterDesc>(); }
}  // namespace sim::detail

namespace plat {

bool enumerateAdapters(std::vector<AdapterDesc>& out) {
    using sim::detail::Counted;
    using sim::detail::Kind;
    out.clear();
    // dxgi.dll is loaded for the call and the factory and each adapter are
    // held only while they are asked.
    if (failsNow("LoadLibraryExW", L"dxgi.dll")) return false;
    const Counted<Kind::Module> library;
    if (failsNow("GetProcAddress", L"CreateDXGIFactory")) return false;
    if (!g_adapters || failsNow("CreateDXGIFactory")) return false;
    const Counted<Kind::ComObject> factory;
    for (std::size_t index = 0;; ++index) {
        // DXGI_ERROR_NOT_FOUND past the last adapter; any other failure ends
        // the list as well.
        const bool listed = index < g_adapters->size();
        if (failsNow("IDXGIFactory::EnumAdapters", listed ? L"" : L"past the last") || !listed) break;
        const Counted<Kind::ComObject> adapter;
        if (failsNow("IDXGIAdapter::GetDesc")) continue;
        out.push_back(describedByGetDesc((*g_adapters)[index]));
    }
    return true;
}

}  // namespace plat

namespace sim {
void setAdapters(std::optional<std::vector<plat::AdapterDesc>> adapters) { g_adapters = std::move(adapters); }
}  // namespace sim
