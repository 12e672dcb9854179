// COM and WMI: the locator, namespace connections, queries, enumerators and
// typed property reads. The VARIANTs never leave this file.
#include "platform/wmi.h"

#include <windows.h>
#include <objbase.h>
#include <wbemcli.h>

#include "platform/outside_bytes.h"
#include "platform/win32/com_ptr.h"

namespace plat {
namespace {

using win32::Bstr;
using win32::Variant;

// Get(name) into `value`; true when the call returned S_OK.
bool getProperty(IWbemClassObject* object, const wchar_t* name, Variant& value) {
    // An empty holder or a null name gives false without calling Get.
    if (!object || !name) return false;
    return object->Get(name, 0, value.get(), nullptr, nullptr) == S_OK;
}

}  // namespace

// The HRESULT is returned as is; a thread already in another apartment mode gets
// RPC_E_CHANGED_MODE (win::kRpcEChangedMode).
long comInitialize() { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void comInitializeSecurity() {
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                         EOAC_NONE, nullptr);
}

// ---- WmiObject ---------------------------------------------------------------

void WmiObject::release(IWbemClassObject* object) { object->Release(); }

// Only VT_BSTR is accepted, so VT_NULL or a number gives false and out is left unchanged.
bool WmiObject::getString(const wchar_t* name, std::wstring& out) const {
    Variant value;
    if (!getProperty(object_.get(), name, value) || value.value().vt != VT_BSTR) return false;
    const BSTR text = value.value().bstrVal;
    // A null BSTR is the empty string (its length reads as 0); otherwise stop
    // at the first NUL but never read past the string's own length.
    out = textBeforeNul(text, SysStringLen(text));
    return true;
}

// No conversion: a VT_I2 or a numeric string gives false; getConvertedInt32 accepts those.
bool WmiObject::getInt32(const wchar_t* name, std::int32_t& out) const {
    Variant value;
    if (!getProperty(object_.get(), name, value) || value.value().vt != VT_I4) return false;
    out = value.value().lVal;
    return true;
}

// Converts the VARIANT in place, so a VT_BSTR holding "42" yields 42, while text that is no number
// fails the conversion and gives false.
bool WmiObject::getConvertedInt32(const wchar_t* name, std::int32_t& out) const {
    Variant value;
    if (!getProperty(object_.get(), name, value)) return false;
    if (VariantChangeType(value.get(), value.get(), 0, VT_I4) != S_OK) return false;
    out = value.value().lVal;
    return true;
}

// ---- WmiEnumerator -----------------------------------------------------------

void WmiEnumerator::release(IEnumWbemClassObject* enumerator) { enumerator->Release(); }

// out is emptied first, so every answer but Object leaves it empty; an empty enumerator answers
// End without calling Next.
WmiNext WmiEnumerator::nextObject(std::uint32_t timeoutMs, WmiObject& out, long* failure) const {
    out.object_.reset();
    if (!enumerator_) return WmiNext::End;
    win32::ComPtr<IWbemClassObject> object;
    ULONG count = 0;
    // WBEM_INFINITE is 0xFFFFFFFF, which the API takes as the long -1.
    const HRESULT hr = enumerator_.get()->Next(static_cast<long>(timeoutMs), 1, object.put(), &count);
    // A success with no object, such as WBEM_S_FALSE with a count of 0, falls through to End.
    if (hr == S_OK && count == 1 && object) {
        out.object_.reset(object.release());
        return WmiNext::Object;
    }
    // WBEM_S_TIMEDOUT is a success code, so FAILED misses it; without this test a time-out would
    // read as End.
    if (hr == WBEM_S_TIMEDOUT) return WmiNext::TimedOut;
    if (FAILED(hr)) {
        if (failure != nullptr) *failure = hr;
        return WmiNext::Failed;
    }
    return WmiNext::End;
}

// ---- WmiService --------------------------------------------------------------

void WmiService::release(IWbemServices* service) { service->Release(); }

// out is emptied first; an unconnected service gives E_POINTER and a BSTR that could not be
// allocated gives E_OUTOFMEMORY, neither calling ExecQuery.
long WmiService::execQuery(const std::wstring& wql, long flags, WmiEnumerator& out) const {
    out.enumerator_.reset();
    if (!service_) return E_POINTER;
    const Bstr language(L"WQL");
    const Bstr query(wql);
    if (!language || !query) return E_OUTOFMEMORY;
    win32::ComPtr<IEnumWbemClassObject> enumerator;
    const HRESULT hr = service_.get()->ExecQuery(language.get(), query.get(), flags, nullptr, enumerator.put());
    // The enumerator is kept only on success; the HRESULT goes back either way.
    if (SUCCEEDED(hr)) out.enumerator_.reset(enumerator.release());
    return hr;
}

// ---- WmiLocator --------------------------------------------------------------

void WmiLocator::release(IWbemLocator* locator) { locator->Release(); }

// COM must already be initialized on this thread; any failure leaves the returned locator empty.
WmiLocator WmiLocator::create() {
    WmiLocator locator;
    win32::ComPtr<IWbemLocator> created;
    if (SUCCEEDED(
            CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, created.putVoid()))) {
        locator.locator_.reset(created.release());
    }
    return locator;
}

// An empty locator, a path that could not become a BSTR, a failed ConnectServer or a null result
// each give an empty service.
WmiService WmiLocator::connect(const std::wstring& ns) const {
    WmiService service;
    if (!locator_) return service;
    const Bstr path(ns);
    if (!path) return service;
    win32::ComPtr<IWbemServices> connected;
    const HRESULT hr =
        locator_.get()->ConnectServer(path.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, connected.put());
    if (FAILED(hr) || !connected) return service;
    // Set before the service is handed out, so every call through it uses call-level
    // authentication with impersonation.
    CoSetProxyBlanket(connected.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    service.service_.reset(connected.release());
    return service;
}

}  // namespace plat
