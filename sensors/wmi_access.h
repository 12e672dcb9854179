// The two WMI connections and the one query pattern every WMI read follows.
#pragma once

#include <functional>
#include <string>

#include "platform/wmi.h"

extern plat::WmiService g_wmi;         // "ROOT\WMI"
extern plat::WmiService g_wmiStorage;  // "ROOT\Microsoft\Windows\Storage"

// COM for the thread, process security, and the two connections, each tried
// whether or not the other could be made. Either connection may stay empty;
// nothing is reported. Once COM is up, a namespace without a connection (not
// made here, or dropped because its service went away) is connected again by
// the first query after its rest (below).
void connectWmi();
// Releases both connections (g_wmi, then g_wmiStorage) and forgets their
// rests.
void releaseWmi();

constexpr std::uint32_t kWmiNextTimeoutMs = 4000;
// A namespace that fails rests this long first (source_rest.h).
constexpr std::uint64_t kFirstWmiRestMs = 60000;

// ExecQuery (WQL, forward-only, return immediately), then Next with 4000 ms
// for one object at a time, handing each object to `perObject`, until Next
// stops. False when the query failed or gave no enumerator.
//
// A Next that times out on g_wmi or g_wmiStorage rests that namespace
// (source_rest.h): until the rest is over its queries are not sent and answer
// false, and a query that was running (one whose `perObject` ran the query
// that timed out) asks for no further object. An ExecQuery or Next that
// answers that the service behind the connection is gone (RPC_E_DISCONNECTED,
// RPC_S_SERVER_UNAVAILABLE, RPC_S_CALL_FAILED, WBEM_E_TRANSPORT_FAILURE,
// WBEM_E_SHUTTING_DOWN and their kin) does the same and also drops that
// connection; so does a connection that cannot be made. The first query
// after the rest connects the namespace again (a failed attempt rests it for
// twice as long). A query on it that ends without either, in it or in the
// queries run inside it, ends the rest. The other namespace is not touched.
bool forEachWmiObject(const plat::WmiService& service, const std::wstring& wql,
                      const std::function<void(const plat::WmiObject&)>& perObject);

// The same query, but only its first object: one Next with 4000 ms, handed to
// `use` when it arrives. False when the query failed or gave no enumerator,
// or the namespace rests.
bool firstWmiObject(const plat::WmiService& service, const std::wstring& wql,
                    const std::function<void(const plat::WmiObject&)>& use);
