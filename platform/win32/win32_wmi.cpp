// COM and WMI: the locator, namespace connections, queries, enumerators and
// typed property reads. The VARIANTs never leave this file.
#include "platform/wmi.h"

#include <windows.h>
#include <objbase.h>
#include <wbemcli.h>

#include <cwchar>
#include <utility>

#include "platform/win32/com_ptr.h"

namespace plat {
namespace {

using win32::Bstr;
using win32::Variant;

template <class Interface>
void releaseAs(void*& p) {
    if (void* old = std::exchange(p, nullptr)) static_cast<Interface*>(old)->Release();
}

template <class Interface>
void moveAs(void*& to, void*& from) {
    if (&to == &from) return;
    releaseAs<Interface>(to);
    to = std::exchange(from, nullptr);
}

// Get(name) into `value`; true when the call returned S_OK.
bool getProperty(void* object, const wchar_t* name, Variant& value) {
    if (!object || !name) return false;
    return static_cast<IWbemClassObject*>(object)->Get(name, 0, value.get(), nullptr, nullptr) == S_OK;
}

}  // namespace

long comInitialize() { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void comInitializeSecurity() {
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
}

// ---- WmiObject ---------------------------------------------------------------

WmiObject::~WmiObject() { reset(); }
WmiObject::WmiObject(WmiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
WmiObject& WmiObject::operator=(WmiObject&& other) noexcept {
    moveAs<IWbemClassObject>(object_, other.object_);
    return *this;
}
void WmiObject::reset() { releaseAs<IWbemClassObject>(object_); }
void WmiObject::adopt(void* object) {
    reset();
    object_ = object;
}

bool WmiObject::getString(const wchar_t* name, std::wstring& out) const {
    Variant value;
    if (!getProperty(object_, name, value) || value.value().vt != VT_BSTR) return false;
    const BSTR text = value.value().bstrVal;
    // A null BSTR is the empty string; otherwise stop at the first NUL but
    // never read past the string's own length.
    const UINT length = SysStringLen(text);
    out.assign(text ? text : L"", text ? wcsnlen(text, length) : 0);
    return true;
}

bool WmiObject::getInt32(const wchar_t* name, std::int32_t& out) const {
    Variant value;
    if (!getProperty(object_, name, value) || value.value().vt != VT_I4) return false;
    out = value.value().lVal;
    return true;
}

bool WmiObject::getConvertedInt32(const wchar_t* name, std::int32_t& out) const {
    Variant value;
    if (!getProperty(object_, name, value)) return false;
    if (VariantChangeType(value.get(), value.get(), 0, VT_I4) != S_OK) return false;
    out = value.value().lVal;
    return true;
}

// ---- WmiEnumerator -----------------------------------------------------------

WmiEnumerator::~WmiEnumerator() { reset(); }
WmiEnumerator::WmiEnumerator(WmiEnumerator&& other) noexcept
    : enumerator_(std::exchange(other.enumerator_, nullptr)) {}
WmiEnumerator& WmiEnumerator::operator=(WmiEnumerator&& other) noexcept {
    moveAs<IEnumWbemClassObject>(enumerator_, other.enumerator_);
    return *this;
}
void WmiEnumerator::reset() { releaseAs<IEnumWbemClassObject>(enumerator_); }
void WmiEnumerator::adopt(void* enumerator) {
    reset();
    enumerator_ = enumerator;
}

bool WmiEnumerator::next(std::uint32_t timeoutMs, WmiObject& out) const {
    return nextObject(*this, timeoutMs, out) == WmiNext::Object;
}

WmiNext nextObject(const WmiEnumerator& objects, std::uint32_t timeoutMs, WmiObject& out) {
    out.reset();
    auto* const enumerator = static_cast<IEnumWbemClassObject*>(objects.raw());
    if (!enumerator) return WmiNext::End;
    win32::ComPtr<IWbemClassObject> object;
    ULONG count = 0;
    // WBEM_INFINITE is 0xFFFFFFFF, which the API takes as the long -1.
    const HRESULT hr = enumerator->Next(static_cast<long>(timeoutMs), 1, object.put(), &count);
    if (hr == S_OK && count == 1 && object) {
        out.adopt(object.release());
        return WmiNext::Object;
    }
    return hr == WBEM_S_TIMEDOUT ? WmiNext::TimedOut : WmiNext::End;
}

// ---- WmiService --------------------------------------------------------------

WmiService::~WmiService() { reset(); }
WmiService::WmiService(WmiService&& other) noexcept : service_(std::exchange(other.service_, nullptr)) {}
WmiService& WmiService::operator=(WmiService&& other) noexcept {
    moveAs<IWbemServices>(service_, other.service_);
    return *this;
}
void WmiService::reset() { releaseAs<IWbemServices>(service_); }
void WmiService::adopt(void* service) {
    reset();
    service_ = service;
}

long WmiService::execQuery(const std::wstring& wql, long flags, WmiEnumerator& out) const {
    out.reset();
    if (!service_) return E_POINTER;
    const Bstr language(L"WQL");
    const Bstr query(wql);
    if (!language || !query) return E_OUTOFMEMORY;
    win32::ComPtr<IEnumWbemClassObject> enumerator;
    const HRESULT hr = static_cast<IWbemServices*>(service_)->ExecQuery(language.get(), query.get(), flags, nullptr,
                                                                         enumerator.put());
    if (SUCCEEDED(hr)) out.adopt(enumerator.release());
    return hr;
}

// ---- WmiLocator --------------------------------------------------------------

WmiLocator::~WmiLocator() { releaseAs<IWbemLocator>(locator_); }
WmiLocator::WmiLocator(WmiLocator&& other) noexcept : locator_(std::exchange(other.locator_, nullptr)) {}
WmiLocator& WmiLocator::operator=(WmiLocator&& other) noexcept {
    moveAs<IWbemLocator>(locator_, other.locator_);
    return *this;
}

WmiLocator WmiLocator::create() {
    WmiLocator locator;
    win32::ComPtr<IWbemLocator> created;
    if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                   created.putVoid()))) {
        locator.locator_ = created.release();
    }
    return locator;
}

WmiService WmiLocator::connect(const std::wstring& ns) const {
    WmiService service;
    if (!locator_) return service;
    const Bstr path(ns);
    if (!path) return service;
    win32::ComPtr<IWbemServices> connected;
    const HRESULT hr = static_cast<IWbemLocator*>(locator_)->ConnectServer(path.get(), nullptr, nullptr, nullptr, 0,
                                                                           nullptr, nullptr, connected.put());
    if (FAILED(hr) || !connected) return service;
    CoSetProxyBlanket(connected.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    service.adopt(connected.release());
    return service;
}

}  // namespace plat
