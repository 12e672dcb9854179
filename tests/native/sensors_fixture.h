// A fresh simulated machine and sensor state for every sensor test.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"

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
