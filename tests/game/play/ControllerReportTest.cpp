// The log's report of the controllers: the input system's header once per
// run, each device once with its layout and force feedback, the service's
// controllers after the pads, and the header without an input system.
#include <gtest/gtest.h>

#include <string>

#include "base/Kit_log.h"
#include "base/KitTypes.h"
#include "game/FakePads.h"
#include "game/GameFixture.h"
#include "play/Controllers.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Steam.h"
#include "steam/SteamStandIn.h"
#include "support/CapturedLog.h"

namespace {

using gametest::FakePads;
using gametest::RecordingFeedback;

constexpr uint64_t kReportHandle = 0x20;

// Hex without leading zeros, so 0x0a3f reads a3f.
std::string padHashText(uint16_t hash)
{
    return Kit::format("%x", hash);
}

class ControllerReport : public gametest::GameFixture {
protected:
    void TearDown() override
    {
        // Controllers::get() outlives the test while _pads does not, so the fake pads are taken
        // away here.
        gametest::restoreDesktopPads();
        SteamStandIn::reset();
    }

    // The action set and the controller are in place before the login. Tests call this before
    // run(), so the first scan already counts the controller.
    static void steamController()
    {
        SteamStandIn::startService(480, 1, "Me");
        SteamStandIn::defineActionSet("InGameControls", {"A"});
        SteamStandIn::connectController(kReportHandle);
        Kit::communityLogin();
    }

    // Launch, then rescans for a few seconds.
    void run()
    {
        gametest::useFakePads(_pads);
        Controllers::get().preTick(Tick::kStep);
        Controllers::get().enableRefresh(true);
        // 240 steps are four seconds at 60 steps a second, enough idle time for a rescan, which
        // would repeat a device that was not remembered.
        for (int i = 0; i < 240; ++i) {
            Controllers::get().preTick(Tick::kStep);
        }
    }

    FakePads _pads;
};

TEST_F(ControllerReport, EachDeviceIsDescribedOnceAfterTheHeader)
{
    _pads.hasSystem = true;
    // Three parts in one number: 65536 + 768 + 0 = 66304, printed as v1.3.0.
    _pads.system.version = (1 << 16) | (3 << 8) | 0;
    _pads.system.name = "Linux";
    // The system counts the pad alone; the header's 2 adds the service's controller.
    _pads.system.joysticks = 1;
    _pads.add(5, "Generic USB Joystick", 6, 1, 11);
    const std::string log = gametest::capturedLog([this] {
        steamController();
        run();
    });
    // In order: device id 5, 11 buttons, 6 axes, 0, 1 hat, 0, then the vendor name. The closing
    // dot is part of the hashed text.
    const std::string padText = "linux.5.11.6.0.1.0.Generic USB Joystick.";
    const uint16_t padHash = Kit::hash16(padText.c_str());
    const int steamId = Controllers::steamId(kReportHandle);
    const std::string steamText = "linux." + std::to_string(steamId) + ".15.6.0.0.0.Steam Controller.";
    const uint16_t steamHash = Kit::hash16(steamText.c_str());
    // The pad's block is compared in full, the Steam controller's only down to its hash.
    const std::string expected = "OIS v1.3.0 Custom\n\tLinux\n\t2 joysticks\n"
                                 "Joystick 1\n\tVendor: Generic USB Joystick\n\tID: " + padText +
                                 "\n\tDevice ID: 5\n\tHash: " + padHashText(padHash) +
                                 "\n\tAxes: 6\n\tSliders: 0\n\tPOV/HATs: 1\n\tButtons: 11\n\tVector3: 0"
                                 "\n\tFF: not detected\n"
                                 "Joystick 2\n\tVendor: Steam\n\tID: " + steamText + "\n\tDevice ID: " +
                                 std::to_string(steamId) + "\n\tHash: " + padHashText(steamHash) + "\n";
    const size_t at = log.find("OIS v");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at, expected.size()), expected) << log;
    EXPECT_EQ(log.find("OIS v", at + 1), std::string::npos) << "once per run";
    EXPECT_EQ(log.find("Joystick 1", at + expected.size()), std::string::npos) << log;
    EXPECT_EQ(log.find("Joystick 2", at + expected.size()), std::string::npos) << log;
}

TEST_F(ControllerReport, ForceFeedbackListsItsAxesAndEffects)
{
    struct Case {
        std::vector<OIS::Effect::EType> effects;
        const char* ends;
    };
    const Case cases[] = {
        {{OIS::Effect::Constant, OIS::Effect::Sine}, "\n\tFF: 2 axes, effects: Constant Sine\n"},
        {{}, "\n\tFF: 2 axes, no effects found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ends);
        // Both cases share one fixture; without this the second would start with two pads.
        _pads.clear();
        _pads.add(1, "Microsoft X-Box 360 pad", 6, 1, 11, std::make_shared<RecordingFeedback>(c.effects));
        const std::string log = gametest::capturedLog([this] { run(); });
        // The text before the ending ties the line to its place right after the Vector3 count. An
        // empty effect list still reports 2 axes, unlike a pad with no feedback object.
        EXPECT_NE(log.find(std::string("\n\tVector3: 0") + c.ends), std::string::npos) << log;
    }
}

TEST_F(ControllerReport, WithoutAnInputSystemTheHeaderStillCountsTheControllers)
{
    // With no pad to list, the service's controller becomes Joystick 1 and the count is 1.
    _pads.available = false;
    const std::string log = gametest::capturedLog([this] {
        steamController();
        run();
    });
    EXPECT_NE(log.find("OIS v1.3.0 Custom\n\tno input system\n\t1 joysticks\nJoystick 1\n\tVendor: Steam\n"),
              std::string::npos)
        << log;
}

}  // namespace
