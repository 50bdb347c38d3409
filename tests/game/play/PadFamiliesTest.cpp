// Pad families and their default bindings: which layouts are known on each
// platform, and which unbound pad gets its family's defaults when it is
// plugged in, saved so the next start finds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/FakePads.h"
#include "game/GameFixture.h"
#include "play/Controllers.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "base/Kit_log.h"
#include "support/CapturedLog.h"

namespace {

using gametest::FakePads;

// The fake pads report this text as their vendor, and it also forms part of the device id written
// to the save file.
constexpr const char* kXboxVendor = "Microsoft X-Box 360 pad";

TEST(PadFamilies, LayoutsByPlatform)
{
    struct Case {
        const char* platform;
        InputType type;
        int axes;
        int buttons;
        int povs;
        const char* family;
    };
    // An empty family means no rule fits. Steam is known with no axes or buttons at all. The other
    // rows sit close to the edges: on Windows 6 axes go with 11 or 12 buttons but not 13, and 5
    // axes with 10 but not 11. The platform matters too: a PlayStation pad with 10 axes and 14
    // buttons is known on Linux only, one with 6 axes on Windows only.
    const Case cases[] = {
        {"linux", kInputSteam, 0, 0, 0, "steam"},
        {"linux", kInputXbox360, 6, 11, 1, "xbox-linux"},
        {"linux", kInputXbox360, 5, 10, 1, "xbox-linux"},
        {"linux", kInputXbox360, 6, 9, 1, ""},
        {"linux", kInputXbox360, 6, 11, 0, ""},
        {"linux", kInputXbox360, 4, 11, 1, ""},
        {"linux", kInputPs, 10, 14, 1, "playstation-mac"},
        {"linux", kInputPs, 10, 13, 1, ""},
        {"linux", kInputPs, 6, 14, 1, ""},
        {"linux", kInputMisc, 10, 14, 1, ""},
        {"windows", kInputSteam, 0, 0, 0, "steam"},
        {"windows", kInputXbox360, 5, 10, 1, "xbox-win"},
        {"windows", kInputXbox360, 6, 11, 1, "xbox-win"},
        {"windows", kInputXbox360, 6, 12, 1, "xbox-win"},
        {"windows", kInputXbox360, 6, 13, 1, ""},
        {"windows", kInputXbox360, 5, 11, 1, ""},
        {"windows", kInputXbox360, 6, 11, 0, ""},
        {"windows", kInputPs, 6, 14, 1, "playstation-win"},
        {"windows", kInputPs, 10, 14, 1, ""},
        {"windows", kInputMisc, 6, 14, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.type) + " " + std::to_string(c.axes) + "/" +
                     std::to_string(c.buttons) + "/" + std::to_string(c.povs));
        EXPECT_EQ(Controllers::familyOf(c.platform, c.type, c.axes, c.buttons, c.povs), c.family);
    }
}

TEST(PadFamilies, EveryFamilyHasItsTables)
{
    // Exact sizes, so a binding lost from a table or added to it fails here.
    const std::pair<const char*, size_t> sizes[] = {{"steam", 18},          {"playstation-win", 19},
                                                    {"playstation-mac", 19}, {"xbox-linux", 19},
                                                    {"xbox-win", 18}};
    for (const auto& [family, size] : sizes) {
        SCOPED_TRACE(family);
        ASSERT_EQ(Controllers::defaultBindings().at(family).size(), size);
        EXPECT_EQ(Controllers::defaultInvertedAxes().count(family), 1u);
        for (const Input::DefaultBinding& entry : Controllers::defaultBindings().at(family)) {
            EXPECT_FALSE(Input::unparseCode(entry.code).empty()) << entry.code;
            EXPECT_TRUE(entry.binding.isValid()) << entry.code;
            // An equality of two conditions, so it checks both directions: player 1 is used for
            // Steam codes from 1004 up, except 1040 to 1047, and nowhere else. Steam's 1003 and
            // 1040 must not be player 1, its 1004 and 1048 must.
            EXPECT_EQ(entry.binding.player == 1, std::string(family) == "steam" && entry.code >= 1004 &&
                                                     entry.code != 1040 && entry.code != 1041 && entry.code != 1042 &&
                                                     entry.code != 1043 && entry.code != 1044 && entry.code != 1045 &&
                                                     entry.code != 1046 && entry.code != 1047)
                << entry.code;
        }
    }
}

class PadFamilyBindings : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // Done after the base SetUp, and undone in TearDown so that later tests find the desktop
        // pads again.
        gametest::useFakePads(_pads);
    }
    void TearDown() override { gametest::restoreDesktopPads(); }

    // One scan is one game step. Tests call it after adding pads, which are not looked at before.
    void scan() { Controllers::get().preTick(Tick::kStep); }

    // The device hash fills the upper 16 bits of a code and the control the lower 16. A hash of
    // 0x1234 gives 0x12340000, and its control 1005 is 0x123403ed.
    static uint32_t base(int slot) { return static_cast<uint32_t>(Controllers::get().getSlotHash(slot)) << 16; }

    // The bindings of one device, by control.
    static std::map<uint32_t, Binding> bindingsOf(uint32_t device)
    {
        std::map<uint32_t, Binding> out;
        for (const auto& [code, binding] : Input::getBindings()) {
            // Entries whose binding is not valid are skipped, so an empty result means that the
            // device has no working control.
            if ((code & Input::kDeviceMask) == device && binding.isValid()) {
                out[code & Input::kCodeMask] = binding;
            }
        }
        return out;
    }

    FakePads _pads;
};

TEST_F(PadFamilyBindings, AnUnboundXboxPadGetsItsDefaultsSavedAndReadBack)
{
    // The numbers are axes, povs and buttons, in that order: 6, 1 and 11.
    _pads.add(0, kXboxVendor, 6, 1, 11);
    scan();
    const uint32_t pad = base(0);
    // With a base of 0, bindingsOf would collect codes that belong to no device.
    ASSERT_NE(pad, 0u);
    EXPECT_EQ(Controllers::get().getFamily(0), "xbox-linux");

    // Run twice, after the first scan and after the reload, so the saved bindings must equal the
    // ones set automatically.
    const auto check = [pad] {
        const std::map<uint32_t, Binding> bound = bindingsOf(pad);
        EXPECT_EQ(bound.size(), 19u);
        EXPECT_EQ(bound.at(1003), Binding(kButtonUp, 0));
        EXPECT_EQ(bound.at(1026), Binding(kButtonUp, 0));
        EXPECT_EQ(bound.at(1000), Binding(kButtonRight, 0));
        EXPECT_EQ(bound.at(1040), Binding(kButtonA, 0));
        EXPECT_EQ(bound.at(1004), Binding(kButtonL, 0));
        EXPECT_EQ(bound.at(1010), Binding(kButtonR, 0));
        EXPECT_EQ(bound.at(1048), Binding(kButtonSelect, 0));
        // The inverted axes carry the device part too, so they apply to this pad alone.
        EXPECT_EQ(Input::getInvertedAxes(), (std::vector<uint32_t>{pad | 1005, pad | 1011}));
    };
    check();

    // The next start reads them from the save file.
    Input::clearBindings(0);
    // Both tables are emptied in memory before the restart, so what the second check finds can
    // only have come from the save file.
    Input::clearInvertedAxes();
    restart();
    Game::loadBindings();
    check();
    EXPECT_NE(savedText().find(std::string("id  linux.0.11.6.0.1.0.") + kXboxVendor + "."), std::string::npos)
        << savedText();

    // A second scan leaves the now bound pad alone.
    Controllers::get().enableRefresh(true);
    // Repeated steps with refresh on must neither add to the 19 bindings nor drop any.
    for (int i = 0; i < 100; ++i) {
        scan();
    }
    EXPECT_EQ(bindingsOf(pad).size(), 19u);
}

TEST_F(PadFamilyBindings, OnlyOneFamilyOfUnboundPadsIsBound)
{
    // povs come before buttons here, as in FakePads::add, unlike the order in LayoutsByPlatform.
    struct Pad {
        const char* vendor;
        int axes;
        int povs;
        int buttons;
    };
    struct Case {
        const char* name;
        std::vector<Pad> pads;
        int boundSlot;  // -1: none
        const char* logged;
    };
    const Pad xbox{kXboxVendor, 6, 1, 11};
    const Pad ps{"Sony PLAYSTATION(R)4 Controller", 10, 1, 14};
    const Pad misc{"Generic USB Joystick", 6, 1, 11};
    const Pad smallXbox{kXboxVendor, 2, 0, 8};
    // Two different families leave all pads unbound, but two pads of one family do not: the one in
    // slot 1 is bound and slot 0 is left alone. A pad of no family does not stand in the way of a
    // known one.
    const Case cases[] = {
        {"two families", {xbox, ps}, -1, "because there are 2 available, "},
        {"one family twice", {xbox, xbox}, 1, "Setting automatic controller bindings for player 1"},
        {"a pad of no family", {misc}, -1, "because there are 0 available"},
        {"a layout of no rule", {smallXbox}, -1, "because there are 0 available"},
        {"one known, one unknown", {misc, ps}, 1, "type playstation-mac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bindings of the case before would make its pads count as already bound, so each case
        // starts without them.
        Input::clearBindings(0);
        Input::clearInvertedAxes();
        _pads.clear();
        for (size_t i = 0; i < c.pads.size(); ++i) {
            _pads.add(static_cast<int>(i), c.pads[i].vendor, c.pads[i].axes, c.pads[i].povs, c.pads[i].buttons);
        }
        const std::string log = gametest::capturedLog([this] {
            gametest::useFakePads(_pads);
            scan();
        });
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // The capture ran in a child: scan here too, for the bindings.
        gametest::useFakePads(_pads);
        scan();
        for (int slot = 0; slot < static_cast<int>(c.pads.size()); ++slot) {
            // One comparison covers both outcomes: the bound slot must have bindings and the
            // others none. A boundSlot of -1 matches no slot, so all of them must be empty.
            EXPECT_EQ(bindingsOf(base(slot)).empty(), slot != c.boundSlot) << slot;
        }
    }
}

TEST_F(PadFamilyBindings, APlayerWhoUsesAConnectedPadGetsNoDefaults)
{
    _pads.add(0, kXboxVendor, 6, 1, 11);
    _pads.add(1, kXboxVendor, 6, 1, 11);
    scan();
    // Undo what the first scan bound, and bind one button of pad 0 instead.
    const uint32_t pad0 = base(0);
    const uint32_t pad1 = base(1);
    // The first scan has already bound one of the pads. Clearing that makes the single binding
    // below the only one when the pads are scanned again.
    Input::clearBindings(0);
    Input::clearInvertedAxes();
    // One bound control on either pad is enough to stop the defaults for both.
    Input::setBinding(pad0 | 1045, kButtonR, 0);
    const std::string log = gametest::capturedLog([this] {
        gametest::useFakePads(_pads);
        scan();
        Controllers::get().enableRefresh(true);
        for (int i = 0; i < 100; ++i) {
            scan();
        }
    });
    // The log names the device by its hash in hex, which shifting the base back by 16 bits gives
    // again.
    const std::string line = "Not setting automatic controller bindings for " +
                             std::string(Kit::format("%x", pad0 >> 16)) + " because it already has bindings";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // The second search starts just behind the first hit, so the line must occur exactly once in
    // more than a hundred scans.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "only until the pad is described";
    gametest::useFakePads(_pads);
    // The scans above ran in the capture's child process, so this one does the work whose result
    // is checked here.
    scan();
    EXPECT_EQ(bindingsOf(pad1).size(), 0u) << "the unbound pad is left alone";
}

}  // namespace
