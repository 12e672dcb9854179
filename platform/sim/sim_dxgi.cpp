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
    if (!g_adapters || sim::detail::failsNow("CreateDXGIFactory1")) return false;
    out = *g_adapters;
    return true;
}

}  // namespace plat

namespace sim {
void setAdapters(std::optional<std::vector<plat::AdapterDesc>> adapters) { g_adapters = std::move(adapters); }
}  // namespace sim
