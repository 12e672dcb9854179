// The two WMI connections and the one query pattern every WMI read follows.
#pragma once

#include <functional>
#include <string>

#include "platform/wmi.h"

extern plat::WmiService g_wmi;         // "ROOT\WMI"
extern plat::WmiService g_wmiStorage;  // "ROOT\Microsoft\Windows\Storage"

// COM for the thread, process security, and the two connections, each tried
// whether or not the other could be made. Either connection may stay empty;
// nothing is reported.
void connectWmi();
// Releases both connections (g_wmi, then g_wmiStorage) and forgets their
// rests.
void releaseWmi();

constexpr std::uint32_t kWmiNextTimeoutMs = 4000;

// ExecQuery (WQL, forward-only, return immediately), then Next with 4000 ms
// for one object at a time, handing each object to `perObject`, until Next
// stops. False when the query failed or gave no enumerator.
//
// A Next that times out on g_wmi or g_wmiStorage rests that namespace
// (wmi_rest.h): until the rest is over its queries are not sent and answer
// false, and a query that was running (one whose `perObject` ran the query
// that timed out) asks for no further object. A query on it that ends without
// a time-out, in it or in the queries run inside it, ends the rest.
bool forEachWmiObject(const plat::WmiService& service, const std::wstring& wql,
                      const std::function<void(const plat::WmiObject&)>& perObject);

// The same query, but only its first object: one Next with 4000 ms, handed to
// `use` when it arrives. False when the query failed or gave no enumerator,
// or the namespace rests.
bool firstWmiObject(const plat::WmiService& service, const std::wstring& wql,
                    const std::function<void(const plat::WmiObject&)>& use);
