// A fresh simulated machine and sensor state for every sensor test.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"

// Both WMI namespaces present on the simulated machine, and connected.
inline void connectSimulatedWmi() {
    sim::addWmiNamespace(L"ROOT\\WMI", {});
    sim::addWmiNamespace(L"ROOT\\Microsoft\\Windows\\Storage", {});
    connectWmi();
}

class SensorsTest : public ::testing::Test {
protected:
    void SetUp() override { forgetEverything(); }
    void TearDown() override { forgetEverything(); }

    // Also for tables whose every row needs a fresh machine.
    static void forgetEverything() {
        releaseWmi();
        resetNvmlState();
        resetSensorState();
        sim::reset();
    }
};
