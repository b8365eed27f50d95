// The chart's curve client against the built server in a private registry.
#include "analysis/curve_client.h"
#include "support/com_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The built server and the registration tool are found through paths fixed at build time.
const std::string kServer = SPLINORA_PATH;
const std::string kRegsvr32 = REGSVR32_PATH;

TEST(CurveClient, CreatesOnFirstUseAndSamplesEachCurve)
{
    // Each test works in a temporary registry, so registering the server leaves the machine's own
    // registry untouched; regsvr32 with /s runs without dialogs and must exit with 0.
    kxtest::useTemporaryRegistry();
    ASSERT_EQ(kxtest::runProgram(kRegsvr32, {"/s", kServer}), 0);
    kx::CurveClient client;
    // No object exists until the first sample call creates one.
    EXPECT_FALSE(client.holdsObject());
    // Three points give 22 samples: the middle point's x is expected at index 10, its y at index
    // 11, and the last sample at the final x.
    const auto curve = client.sample({{0, 0}, {40, 30}, {80, 0}});
    ASSERT_EQ(curve.size(), 22u);
    EXPECT_EQ(curve[10].pixX, 40);
    EXPECT_EQ(curve[11].pixY, 30);
    EXPECT_EQ(curve.back().pixX, 80);
    EXPECT_TRUE(client.holdsObject());
    EXPECT_EQ(client.sample({{0, 0}, {3, 2}}).size(), 2u); // the same object, new points
    // A single point yields an empty curve rather than a failure.
    EXPECT_TRUE(client.sample({{7, 7}}).empty());
    client.release();
    EXPECT_FALSE(client.holdsObject());
}

TEST(CurveClient, UnregisteredServerFailsWithTheCreationErrorNumber)
{
    kxtest::useTemporaryRegistry(); // empty: nothing registered
    kx::CurveClient client;
    try {
        client.sample({{0, 0}, {40, 30}});
        FAIL() << "no failure";
    } catch (const kx::Failure &f) {
        // With nothing registered, creation fails with this error number, and the client still
        // holds no object afterwards.
        EXPECT_EQ(f.number(), kx::kErrCannotCreateObject);
    }
    EXPECT_FALSE(client.holdsObject());
}

TEST(CurveClient, RegistrationCommandNamesToolAndServerByAbsolutePath)
{
    const auto cmd = kx::curveRegistrationCommand("/opt/kormix/app/");
    EXPECT_EQ(cmd.program, "/opt/kormix/app/regsvr32");
    ASSERT_EQ(cmd.arguments.size(), 2u);
    EXPECT_EQ(cmd.arguments[0], "/opt/kormix/app/Splinora.so");
    EXPECT_EQ(cmd.arguments[1], "/s");
    // Even a relative folder yields an absolute program path.
    EXPECT_EQ(kx::curveRegistrationCommand("relative").program[0], '/');

    // The command as built for the real program folder registers the server.
    kxtest::useTemporaryRegistry();
    const auto real = kx::curveRegistrationCommand(std::filesystem::path(kServer).parent_path().string());
    EXPECT_EQ(kxtest::runProgram(real.program, real.arguments), 0);
    kx::CurveClient client;
    EXPECT_EQ(client.sample({{0, 0}, {100, 0}}).size(), 26u);
}

} // namespace
