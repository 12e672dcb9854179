// DXGI adapters, as configured by tests: an empty list by default, no
// factory at all when set to nothing.
#include "platform/dxgi.h"
#include "platform/sim/sim_state.h"

namespace {
std::optional<std::vector<plat::AdapterDesc>> g_adapters = std::vector<plat::AdapterDesc>();
}

namespace sim::detail {
void resetAdapters() { g_adapters = std::vector<plat::AdapterDesc>(); }
}  // namespace sim::detail

namespace plat {

bool enumerateAdapters(std::vector<AdapterDesc>& out) {
    using sim::detail::Counted;
    using sim::detail::Kind;
    // dxgi.dll is loaded for the call and the factory and each adapter are
    // held only while they are asked.
    const Counted<Kind::Module> library;
    if (!g_adapters || sim::detail::failsNow("CreateDXGIFactory1")) return false;
    const Counted<Kind::ComObject> factory;
    for (std::size_t i = 0; i < g_adapters->size(); ++i) {
        const Counted<Kind::ComObject> adapter;
    }
    out = *g_adapters;
    return true;
}

}  // namespace plat

namespace sim {
void setAdapters(std::optional<std::vector<plat::AdapterDesc>> adapters) { g_adapters = std::move(adapters); }
}  // namespace sim
