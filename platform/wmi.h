// COM and WMI (ole32, oleaut32, wbemuuid). The VARIANTs and COM interfaces
// stay inside the platform: the logic asks for a property as the type it
// expects and gets an answer or nothing.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); the HRESULT.
long comInitialize();
// CoInitializeSecurity with no descriptor, -1 authentication services,
// RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE.
// The result is not tested by anyone, so none is returned.
void comInitializeSecurity();

// One object returned by an enumeration (IWbemClassObject), released when the
// object goes away.
class WmiObject {
public:
    WmiObject() = default;
    ~WmiObject();
    WmiObject(WmiObject&& other) noexcept;
    WmiObject& operator=(WmiObject&& other) noexcept;
    WmiObject(const WmiObject&) = delete;
    WmiObject& operator=(const WmiObject&) = delete;

    explicit operator bool() const { return object_ != nullptr; }

    // Get(name) returned 0 and the type is VT_BSTR: the text up to its first
    // NUL goes to `out`.
    bool getString(const wchar_t* name, std::wstring& out) const;
    // Get(name) returned 0 and the type is exactly VT_I4.
    bool getInt32(const wchar_t* name, std::int32_t& out) const;
    // Get(name) returned 0 and VariantChangeType(VT_I4) in place returned 0.
    bool getConvertedInt32(const wchar_t* name, std::int32_t& out) const;

    void reset();
    void* raw() const { return object_; }
    void adopt(void* object);  // takes over one reference

private:
    void* object_ = nullptr;
};

// An enumerator (IEnumWbemClassObject), released when the object goes away.
class WmiEnumerator {
public:
    WmiEnumerator() = default;
    ~WmiEnumerator();
    WmiEnumerator(WmiEnumerator&& other) noexcept;
    WmiEnumerator& operator=(WmiEnumerator&& other) noexcept;
    WmiEnumerator(const WmiEnumerator&) = delete;
    WmiEnumerator& operator=(const WmiEnumerator&) = delete;

    explicit operator bool() const { return enumerator_ != nullptr; }

    // Next(timeoutMs, 1 object). True only when the call returned 0 with a
    // count of 1; a time-out, the end or any failure give false.
    bool next(std::uint32_t timeoutMs, WmiObject& out) const;

    void reset();
    void* raw() const { return enumerator_; }
    void adopt(void* enumerator);  // takes over one reference

private:
    void* enumerator_ = nullptr;
};

// A connection to one WMI namespace (IWbemServices with its proxy blanket
// set), released when the object goes away.
class WmiService {
public:
    WmiService() = default;
    ~WmiService();
    WmiService(WmiService&& other) noexcept;
    WmiService& operator=(WmiService&& other) noexcept;
    WmiService(const WmiService&) = delete;
    WmiService& operator=(const WmiService&) = delete;

    explicit operator bool() const { return service_ != nullptr; }

    // ExecQuery("WQL", wql, flags, no context). The HRESULT; `out` receives the
    // enumerator, which may be empty even on success.
    long execQuery(const std::wstring& wql, long flags, WmiEnumerator& out) const;

    void reset();
    void adopt(void* service);  // takes over one reference

private:
    void* service_ = nullptr;
};

// The WMI locator (IWbemLocator), released when the object goes away.
class WmiLocator {
public:
    WmiLocator() = default;
    ~WmiLocator();
    WmiLocator(WmiLocator&& other) noexcept;
    WmiLocator& operator=(WmiLocator&& other) noexcept;
    WmiLocator(const WmiLocator&) = delete;
    WmiLocator& operator=(const WmiLocator&) = delete;

    // CoCreateInstance(CLSID_WbemLocator, CLSCTX_INPROC_SERVER). Empty on
    // failure.
    static WmiLocator create();
    explicit operator bool() const { return locator_ != nullptr; }

    // ConnectServer(ns, no user, password, locale or authority, flags 0, no
    // context); on success CoSetProxyBlanket(RPC_C_AUTHN_WINNT,
    // RPC_C_AUTHZ_NONE, no principal, RPC_C_AUTHN_LEVEL_CALL,
    // RPC_C_IMP_LEVEL_IMPERSONATE, no identity, EOAC_NONE). Empty on failure.
    WmiService connect(const std::wstring& ns) const;

private:
    void* locator_ = nullptr;
};

// ---- One Next and how it ended -------------------------------------------
// WmiEnumerator::next folds the end, a failure and a time-out into one false;
// a caller that lets a hung provider rest must tell the time-out apart.
enum class WmiNext {
    Object,    // returned 0 with one object
    End,       // no object: the enumeration is over, or the call failed
    TimedOut,  // WBEM_S_TIMEDOUT: the time-out ran out before an object came
};
// Next(timeoutMs, 1 object) on `objects`; `out` holds the object only when the
// answer is Object.
WmiNext nextObject(const WmiEnumerator& objects, std::uint32_t timeoutMs, WmiObject& out);

}  // namespace plat
