// The one base fixture: every test starts from freshProcess() and must leave
// nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "platform/sim/sim.h"
#include "tests/support/fresh_process.h"

namespace sim {
// How gtest shows a snapshot that differs.
inline void PrintTo(const LiveObjects& live, std::ostream* out) { *out << "{" << live.text() << "}"; }
}  // namespace sim

// Starts every test from freshProcess() and checks at the end, once the
// program's modules have let go of what they hold, that the machine has
// exactly the live objects it had at the start.
class FreshProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProcess();
        liveBefore_ = sim::liveObjects();
    }
    void TearDown() override {
        resetProgram();
        EXPECT_EQ(sim::liveObjects(), liveBefore_) << "the test left objects behind";
    }

    // What was live when the test (or its row) began.
    const sim::LiveObjects& liveBefore() const { return liveBefore_; }

    // For tables whose every row needs a new process and machine.
    void freshRow() {
        freshProcess();
        liveBefore_ = sim::liveObjects();
    }

private:
    sim::LiveObjects liveBefore_;
};
