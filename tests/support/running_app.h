// The whole program running on the simulated machine, for tests that act on
// it as the user would: the body runs once start-up is done and the message
// loop waits, and the run then ends with the Exit command unless the body
// already ended it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "app/shell_state.h"
#include "app/startup.h"
#include "app/tray_menu.h"
#include "app/widget_window.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "app/report_window.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"
#include "tests/support/fresh_process_test.h"

namespace running_app {

inline plat::WindowHandle widget() {
    const auto widgets = sim::windowsOfClass(kWidgetClass);
    return widgets.size() == 1 ? widgets.front() : nullptr;
}

class RunningAppTest : public FreshProcessTest {
protected:
    // A new machine and program state; tests that loop over several runs call
    // it before each.
    void freshMachine() { freshRow(); }

    // Returns the program's exit code.
    int run(const std::function<void()>& whileRunning) {
        bool acted = false;
        sim::setMessageLoopIdle([&] {
            if (acted) return;
            acted = true;
            ASSERT_NE(widget(), nullptr) << "start-up made no widget";
            whileRunning();
            if (widget()) plat::sendMessage(widget(), win::kWmCommand, kCommandExit, 0);
        });
        const int code = runOndravel();
        EXPECT_TRUE(acted) << "the program never waited for the user";
        return code;
    }

    static std::intptr_t send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        return plat::sendMessage(widget(), message, wParam, lParam);
    }
    static std::intptr_t trayEvent(std::intptr_t code) { return send(win::kTrayCallbackMessage, 0, code); }
    static void command(std::uintptr_t id) { send(win::kWmCommand, id, 0); }
};

}  // namespace running_app
