// COM and WMI: namespaces answering exact query texts with configured objects.
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/outside_bytes.h"
#include "platform/sim/sim_state.h"
#include "platform/wmi.h"

namespace {

// An HRESULT is 32 bits wide; where `long` is wider, a failure code written
// as static_cast<long>(0x8xxxxxxxu) is positive, so failure is judged on the
// low 32 bits, and the simulation's own failures are handed out sign-extended
// so that any `hr < 0` test sees them.
constexpr bool failed(long hr) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(hr)) < 0; }
constexpr long hresult(std::uint32_t code) { return static_cast<std::int32_t>(code); }

const long kWbemEInvalidQuery = hresult(0x80041017u);
const long kEFail = hresult(0x80004005u);
const long kEOutOfMemory = hresult(0x8007000Eu);
const long kWbemEFailed = hresult(0x80041001u);

long g_comInitResult = win::kSOk;
bool g_comSecurity = false;
bool g_locatorFails = false;
std::map<std::wstring, sim::WmiNamespace> g_namespaces;
std::vector<sim::WmiQueryCall> g_queryLog;
std::vector<std::uint32_t> g_nextTimeouts;
std::vector<std::wstring> g_connectLog;
int g_liveObjects = 0;
bool g_serviceRunning = true;
// Bumped by every stop of the service: what was made before answers as gone.
std::uint64_t g_serviceEpoch = 0;

// Every simulated WMI object counts itself while it lives, as a WMI object
// and as a COM object.
struct Counted : sim::detail::Counted<sim::detail::Kind::ComObject> {
    Counted() { ++g_liveObjects; }
    ~Counted() { --g_liveObjects; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

}  // namespace

// The simulated machine's objects behind the WMI holders.
struct IWbemLocator : Counted {};
struct IWbemServices : Counted {
    std::wstring ns;
    std::uint64_t generation = 0;
    std::uint64_t serviceEpoch = 0;
};
struct IEnumWbemClassObject : Counted {
    std::vector<sim::WmiObjectData> objects;
    std::size_t index = 0;
    int timeOutAt = -1;
    int failAt = -1;
    long failResult = 0;
    std::uint64_t serviceEpoch = 0;
};
struct IWbemClassObject : Counted {
    sim::WmiObjectData data;
};

namespace {

using Bstr = sim::detail::Counted<sim::detail::Kind::Bstr>;

const sim::WmiValue* property(const IWbemClassObject* object, const wchar_t* name) {
    if (object == nullptr || name == nullptr) return nullptr;
    auto it = object->data.find(name);
    if (it == object->data.end() || sim::detail::failsNow("IWbemClassObject::Get", name)) return nullptr;
    return &it->second;
}

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// VarI4FromStr for plain decimal integers: blanks around, an optional sign.
bool int32FromText(const std::wstring& text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    const std::size_t digitsStart = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
        ++i;
    }
    if (i == digitsStart) return false;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i != text.size()) return false;
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// VariantChangeType rounds half to even and fails outside the int32 range.
bool int32FromDouble(double value, std::int32_t& out) {
    if (!std::isfinite(value)) return false;
    const double rounded = std::nearbyint(value);  // the default mode: to nearest, ties to even
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return false;
    out = static_cast<std::int32_t>(rounded);
    return true;
}

}  // namespace

namespace plat {

long comInitialize() { return sim::detail::failsNow("CoInitializeEx") ? kEOutOfMemory : g_comInitResult; }
void comInitializeSecurity() { g_comSecurity = true; }

// ---- WmiObject ----
void WmiObject::release(IWbemClassObject* object) { delete object; }

bool WmiObject::getString(const wchar_t* name, std::wstring& out) const {
    const sim::WmiValue* value = property(object_.get(), name);
    if (value == nullptr) return false;
    const auto* text = std::get_if<std::wstring>(value);
    if (text == nullptr) return false;
    const Bstr inVariant;  // until VariantClear
    out = plat::textBeforeNul(text->data(), text->size());
    return true;
}

bool WmiObject::getInt32(const wchar_t* name, std::int32_t& out) const {
    const sim::WmiValue* value = property(object_.get(), name);
    if (value == nullptr) return false;
    const auto* number = std::get_if<std::int32_t>(value);
    if (number == nullptr) return false;
    out = *number;
    return true;
}

bool WmiObject::getConvertedInt32(const wchar_t* name, std::int32_t& out) const {
    const sim::WmiValue* value = property(object_.get(), name);
    if (value == nullptr) return false;
    if (const auto* v = std::get_if<std::int32_t>(value)) {
        out = *v;
        return true;
    }
    if (const auto* v = std::get_if<std::int16_t>(value)) {
        out = *v;
        return true;
    }
    if (const auto* v = std::get_if<std::uint8_t>(value)) {
        out = *v;
        return true;
    }
    if (const auto* v = std::get_if<bool>(value)) {
        out = *v ? -1 : 0;  // VARIANT_TRUE
        return true;
    }
    if (const auto* v = std::get_if<double>(value)) return int32FromDouble(*v, out);
    if (const auto* v = std::get_if<std::wstring>(value)) {
        const Bstr inVariant;  // until VariantClear
        return int32FromText(v->c_str(), out);
    }
    return false;  // VT_NULL
}

// ---- WmiEnumerator ----
void WmiEnumerator::release(IEnumWbemClassObject* enumerator) { delete enumerator; }

WmiNext WmiEnumerator::nextObject(std::uint32_t timeoutMs, WmiObject& out, long* failure) const {
    out.object_.reset();
    IEnumWbemClassObject* e = enumerator_.get();
    if (e == nullptr) return WmiNext::End;
    g_nextTimeouts.push_back(timeoutMs);
    const auto fail = [failure](long hr) {
        if (failure != nullptr) *failure = hr;
        return WmiNext::Failed;
    };
    if (e->serviceEpoch != g_serviceEpoch) return fail(win::kRpcEDisconnected);
    // The Next that finds no more objects is a call like the others: it too
    // can fail, or time out when the provider is slow to tell the end.
    const bool more = e->index < e->objects.size();
    if (const int fault = sim::detail::injectedFault("IEnumWbemClassObject::Next", 3, more ? L"" : L"the end")) {
        if (fault == 3) return fail(win::kRpcEDisconnected);
        return fault == 2 ? WmiNext::TimedOut : WmiNext::End;
    }
    if (static_cast<std::size_t>(e->failAt) == e->index && e->failAt >= 0) return fail(e->failResult);
    if (static_cast<std::size_t>(e->timeOutAt) == e->index && e->timeOutAt >= 0) {
        // The object (or the end) is late, not lost: a later call would still get it.
        e->timeOutAt = -1;
        return WmiNext::TimedOut;
    }
    if (!more) return WmiNext::End;
    out.object_.reset(new IWbemClassObject{{}, e->objects[e->index++]});
    return WmiNext::Object;
}

// ---- WmiService ----
void WmiService::release(IWbemServices* service) { delete service; }

long WmiService::execQuery(const std::wstring& wql, long flags, WmiEnumerator& out) const {
    out.enumerator_.reset();
    const IWbemServices* service = service_.get();
    if (service == nullptr) return kEFail;
    const Bstr language, queryText;  // "WQL" and the query, for the length of the call
    g_queryLog.push_back({service->ns, wql, flags});
    if (service->generation != sim::detail::machineGeneration()) return kEFail;
    if (service->serviceEpoch != g_serviceEpoch) return win::kRpcEDisconnected;
    auto ns = g_namespaces.find(service->ns);
    if (ns == g_namespaces.end()) return kEFail;
    auto query = ns->second.queries.find(wql);
    if (query == ns->second.queries.end()) return kWbemEInvalidQuery;
    const sim::WmiQueryAnswer& answer = query->second;
    if (failed(answer.hr)) return answer.hr;
    if (const int fault = sim::detail::injectedFault("IWbemServices::ExecQuery", 2, wql))
        return fault == 2 ? win::kRpcEDisconnected : kWbemEFailed;
    if (answer.nullEnumerator) return answer.hr;
    out.enumerator_.reset(new IEnumWbemClassObject{
        {}, answer.objects, 0, answer.timeOutAt, answer.failAt, answer.failResult, g_serviceEpoch});
    return answer.hr;
}

// ---- WmiLocator ----
void WmiLocator::release(IWbemLocator* locator) { delete locator; }

WmiLocator WmiLocator::create() {
    WmiLocator locator;
    if (!g_locatorFails && !sim::detail::failsNow("CoCreateInstance")) locator.locator_.reset(new IWbemLocator);
    return locator;
}

WmiService WmiLocator::connect(const std::wstring& ns) const {
    WmiService service;
    if (!locator_) return service;
    const Bstr path;  // the namespace, for the length of the call
    g_connectLog.push_back(ns);
    auto it = g_namespaces.find(ns);
    if (it == g_namespaces.end() || it->second.connectFails || !g_serviceRunning) return service;
    if (sim::detail::failsNow("IWbemLocator::ConnectServer", ns)) return service;
    service.service_.reset(new IWbemServices{{}, ns, sim::detail::machineGeneration(), g_serviceEpoch});
    return service;
}

}  // namespace plat

namespace sim {

namespace detail {
void resetWmi() {
    g_comInitResult = win::kSOk;
    g_comSecurity = false;
    g_locatorFails = false;
    g_namespaces.clear();
    g_serviceRunning = true;
    clearWmiLogs();
}
}  // namespace detail

void setComInitResult(long hr) { g_comInitResult = hr; }
bool comSecurityInitialized() { return g_comSecurity; }
void setWmiLocatorFails(bool fails) { g_locatorFails = fails; }
void addWmiNamespace(const std::wstring& ns, WmiNamespace data) { g_namespaces[ns] = std::move(data); }

WmiNamespace* wmiNamespace(const std::wstring& ns) {
    auto it = g_namespaces.find(ns);
    return it == g_namespaces.end() ? nullptr : &it->second;
}

void setWmiQuery(const std::wstring& ns, const std::wstring& wql, WmiQueryAnswer answer) {
    g_namespaces[ns].queries[wql] = std::move(answer);
}

void stopWmiService() {
    g_serviceRunning = false;
    ++g_serviceEpoch;
}

void startWmiService() { g_serviceRunning = true; }

const std::vector<WmiQueryCall>& wmiQueryLog() { return g_queryLog; }
const std::vector<std::uint32_t>& wmiNextTimeouts() { return g_nextTimeouts; }
const std::vector<std::wstring>& wmiConnectLog() { return g_connectLog; }

void clearWmiLogs() {
    g_queryLog.clear();
    g_nextTimeouts.clear();
    g_connectLog.clear();
}

int liveWmiObjects() { return g_liveObjects; }

}  // namespace sim
