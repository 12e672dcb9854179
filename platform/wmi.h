// COM and WMI (ole32, oleaut32, wbemuuid). The VARIANTs and COM interfaces
// stay inside the platform: the logic asks for a property as the type it
// expects and gets an answer or nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/unique_handle.h"

// The COM interfaces the holders below keep: the real ones in the Win32 layer,
// the simulated machine's own objects under the same names.
struct IWbemClassObject;
struct IEnumWbemClassObject;
struct IWbemServices;
struct IWbemLocator;

namespace plat {

// CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); the HRESULT.
long comInitialize();
// CoInitializeSecurity with no descriptor, -1 authentication services,
// RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE.
// The result is not tested by anyone, so none is returned.
void comInitializeSecurity();

// One object returned by an enumeration, released when the holder goes away.
class WmiObject {
public:
    explicit operator bool() const { return static_cast<bool>(object_); }

    // Get(name) returned 0 and the type is VT_BSTR: the text up to its first
    // NUL goes to `out`.
    bool getString(const wchar_t* name, std::wstring& out) const;
    // Get(name) returned 0 and the type is exactly VT_I4.
    bool getInt32(const wchar_t* name, std::int32_t& out) const;
    // Get(name) returned 0 and VariantChangeType(VT_I4) in place returned 0.
    bool getConvertedInt32(const wchar_t* name, std::int32_t& out) const;

private:
    friend class WmiEnumerator;  // hands out what Next returned
    static void release(IWbemClassObject* object);
    UniqueHandle<IWbemClassObject*, &WmiObject::release> object_;
};

// How one Next ended. A caller that lets a hung provider rest must tell a
// time-out apart from the end of the enumeration, and a caller that connects
// again must see the failure code of a connection that is gone.
enum class WmiNext {
    Object,    // returned 0 with one object
    End,       // no object, and no failure code: the enumeration is over
    TimedOut,  // WBEM_S_TIMEDOUT: the time-out ran out before an object came
    Failed,    // a failure code (negative HRESULT)
};

// An enumerator, released when the holder goes away.
class WmiEnumerator {
public:
    explicit operator bool() const { return static_cast<bool>(enumerator_); }

    // Next(timeoutMs, 1 object). True only when the call returned 0 with a
    // count of 1; a time-out, the end or any failure give false and leave
    // `out` empty.
    bool next(std::uint32_t timeoutMs, WmiObject& out) const { return nextObject(timeoutMs, out) == WmiNext::Object; }
    // The same Next, telling how it ended; `out` holds the object only when
    // the answer is Object, and `failure` (optional) receives the HRESULT when
    // it is Failed.
    WmiNext nextObject(std::uint32_t timeoutMs, WmiObject& out, long* failure = nullptr) const;

private:
    friend class WmiService;  // hands out what ExecQuery returned
    static void release(IEnumWbemClassObject* enumerator);
    UniqueHandle<IEnumWbemClassObject*, &WmiEnumerator::release> enumerator_;
};

// A connection to one WMI namespace with its proxy blanket set, released
// when the holder goes away.
class WmiService {
public:
    explicit operator bool() const { return static_cast<bool>(service_); }

    // ExecQuery("WQL", wql, flags, no context). The HRESULT; `out` receives the
    // enumerator, which may be empty even on success.
    long execQuery(const std::wstring& wql, long flags, WmiEnumerator& out) const;

    void reset() { service_.reset(); }

private:
    friend class WmiLocator;  // hands out what ConnectServer returned
    static void release(IWbemServices* service);
    UniqueHandle<IWbemServices*, &WmiService::release> service_;
};

// The WMI locator, released when the holder goes away.
class WmiLocator {
public:
    // CoCreateInstance(CLSID_WbemLocator, CLSCTX_INPROC_SERVER). Empty on
    // failure.
    static WmiLocator create();
    explicit operator bool() const { return static_cast<bool>(locator_); }

    // ConnectServer(ns, no user, password, locale or authority, flags 0, no
    // context); on success CoSetProxyBlanket(RPC_C_AUTHN_WINNT,
    // RPC_C_AUTHZ_NONE, no principal, RPC_C_AUTHN_LEVEL_CALL,
    // RPC_C_IMP_LEVEL_IMPERSONATE, no identity, EOAC_NONE). Empty on failure.
    WmiService connect(const std::wstring& ns) const;

private:
    static void release(IWbemLocator* locator);
    UniqueHandle<IWbemLocator*, &WmiLocator::release> locator_;
};

}  // namespace plat

// The numbers these calls take, under names of our own; the values are the
// platform's, checked against its headers by the Windows-side tests.
namespace win {

// HRESULTs are 32-bit; failures must stay negative where long is 64 bits wide
// too.
constexpr long hresult(std::uint32_t bits) { return static_cast<long>(static_cast<std::int32_t>(bits)); }
constexpr long kSOk = 0;
constexpr long kSFalse = 1;
constexpr long kRpcEChangedMode = hresult(0x80010106u);
constexpr long kEFail = hresult(0x80004005u);
constexpr long kWbemSTimedOut = 0x40004;
// What a connection answers once the service behind it is gone (stopped,
// restarted after an update, crashed): the proxy never works again.
constexpr long kRpcEDisconnected = hresult(0x80010108u);
constexpr long kRpcEServerDied = hresult(0x80010007u);
constexpr long kRpcEServerDiedDne = hresult(0x80010012u);
constexpr long kRpcSServerUnavailable = hresult(0x800706BAu);  // HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)
constexpr long kRpcSCallFailed = hresult(0x800706BEu);         // HRESULT_FROM_WIN32(RPC_S_CALL_FAILED)
constexpr long kRpcSCallFailedDne = hresult(0x800706BFu);      // HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE)
constexpr long kWbemETransportFailure = hresult(0x80041015u);
constexpr long kWbemEShuttingDown = hresult(0x80041033u);
constexpr long kWbemFlagForwardOnlyReturnImmediately = 0x30;
constexpr std::uint32_t kWbemInfinite = 0xFFFFFFFFu;

}  // namespace win
