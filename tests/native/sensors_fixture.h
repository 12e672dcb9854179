// A fresh simulated machine and sensor state for every sensor test.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "sensors/wmi_access.h"
#include "tests/support/fresh_process_test.h"

// The storage counter queries sent since the WMI logs were cleared: the disk
// list, and the counters of single disks.
inline int diskQueries() {
    int count = 0;
    for (const sim::WmiQueryCall& call : sim::wmiQueryLog())
        count += call.wql == L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk" ? 1 : 0;
    return count;
}
inline int counterQueries() {
    int count = 0;
    for (const sim::WmiQueryCall& call : sim::wmiQueryLog()) count += call.wql.rfind(L"ASSOCIATORS OF", 0) == 0;
    return count;
}

class SensorsTest : public FreshProcessTest {
protected:
    // For tables whose every row needs a fresh machine.
    void forgetEverything() { freshRow(); }
};

// Both namespaces connected, the WMI logs cleared and the live WMI objects
// counted from here: whatever a test enumerates, it must have released again
// by the end, while the connections are still open. A test that drops a
// connection itself sets `liveBefore` anew.
class ConnectedWmiTest : public SensorsTest {
protected:
    void SetUp() override {
        SensorsTest::SetUp();
        sim::addWmiNamespace(L"ROOT\\WMI", {});
        sim::addWmiNamespace(L"ROOT\\Microsoft\\Windows\\Storage", {});
        connectWmi();
        sim::clearWmiLogs();
        liveBefore = sim::liveWmiObjects();
    }
    void TearDown() override {
        EXPECT_EQ(sim::liveWmiObjects(), liveBefore);
        SensorsTest::TearDown();
    }

    int liveBefore = 0;
};
