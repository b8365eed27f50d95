// The window tests run inside one QApplication that ends before the program
// does (a QApplication left to the exit handlers crashes on its way out).
// The window's timers keep their state (active, interval) but never fire by
// themselves: every tick a test needs, it runs by hand. The built curve
// component is registered in a private registry, as the program registers it
// at start.
#include "../curve/support/com_test_support.h"
#include "shell/held_timers.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Headless unless told otherwise (test discovery runs this without the test environment).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef SPLINORA_PATH
    kxtest::useTemporaryRegistry();
    if (kxtest::runProgram(REGSVR32_PATH, {"/s", SPLINORA_PATH}) != 0)
        return 1;
#endif
    QApplication app(argc, argv);
    kx::HeldTimers held;
    app.installEventFilter(&held);
    return RUN_ALL_TESTS();
}
