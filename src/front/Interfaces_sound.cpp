// The sound page of the settings: the music and sound volumes in tenths and
// the low-health beep.
#include <algorithm>
#include <cmath>
#include <string>

#include "front/Interface.h"
#include "front/Interfaces.h"
#include "look/Kit_display.h"
#include "play/Game.h"
#include "services/Kit_sound.h"
#include "systems/HealthSystem.h"
#include "systems/MusicSystem.h"
#include "text/GXLabel.h"

namespace {

// One volume line of the page: the float setting it edits, the key of its caption, and whether a
// change goes to the music or to the other sounds.
struct VolumeRow {
    const char* setting;
    const char* textKey;
    bool music;
};
// The update and change callbacks keep references to these rows after sound() has returned, so the
// table must have static storage.
const VolumeRow kVolumeRows[] = {{"musicVolume", "menuSettingsMusic", true},
                                 {"soundVolume", "menuSettingsSound", false}};

void showVolume(Choice& choice, const VolumeRow& row)
{
    // Rounding rather than cutting keeps float error out of the display: a stored 0.7 may multiply
    // out slightly below 7 and still shows 7. A setting outside 0 to 1 shows as 0 or 10.
    const long tenths =
        std::clamp(std::lround(Game::getFloatSetting(row.setting, false) * 10.0f), 0L, 10L);
    choice.text = Game::getLocalizedString(row.textKey) + " < " + std::to_string(tenths) + " >";
    // The text is stored even while the choice has no label yet; an existing label is set only
    // when the words differ, as this runs on each update.
    if (choice.label != nullptr && choice.label->getString() != choice.text) {
        choice.label->setString(choice.text);
    }
}

void updateBeep(Choice& self)
{
    // A setting that was never stored gets an explicit "0", meaning the beep is on, before the
    // label is made from it.
    if (Game::getStringSetting("disableBeep", false).empty()) {
        Game::setStringSetting("disableBeep", "0");
    }
    self.setLabelForSetting("disableBeep", "menuSettingsBeep");
}

void changeBeep(Choice& self, bool forward)
{
    // The setting must be cycled first, because the next call reads the new value back. It stores
    // "disabled" while the health system takes "enabled", hence the negation.
    self.cycleStringSetting("disableBeep", Interfaces::kBeepOptions, forward);
    HealthSystem::enableLowHPBeep(!Game::getBoolSetting("disableBeep", false));
}

// The music is heard while its volume is set: the pause transition lets
// its clock run as long as this screen shows.
bool soundScreenShows()
{
    return Interface::get()->screen == &Interfaces::sound;
}

}  // namespace

namespace Interfaces {

void sound()
{
    MusicSystem::setPauseClockQuery(&soundScreenShows);
    Interface* widget = Interface::get();
    // soundScreenShows() compares against this pointer, so the pause clock query answers true only
    // once it is set.
    widget->screen = &sound;
    widget->backScreen = &settings;
    widget->flags |= Interface::kCycleValues;
    if ((widget->flags & Interface::kInGame) != 0) {
        // The hub paused it; here the player hears the volume being set.
        MusicSystem::pause(false);
    }
    float y = 0.3958f;
    for (const VolumeRow& row : kVolumeRows) {
        Choice& choice = widget->pushChoice();
        choice.position = gx::Vec2(-0.4256f, y);
        showVolume(choice, row);
        choice.onUpdate = [&row](Choice& self) { showVolume(self, row); };
        choice.onChange = [&row](Choice& self, bool forward) {
            // As with the beep, the setting changes first and the output then gets the stored
            // value, so that what is heard matches what is kept.
            self.cycleFloatSetting(row.setting, forward);
            const float volume = Game::getFloatSetting(row.setting, false);
            if (row.music) {
                MusicSystem::setVolume(volume);
            } else {
                Kit::setGlobalSoundVolume(volume);
            }
        };
        // The first row sits at 0.3958 and the second at 0.25. This fixed value serves two rows
        // only; a third in the table would land on the second.
        y = 0.25f;
    }
    Choice& beep = widget->pushChoice();
    beep.position = gx::Vec2(-0.4256f, 0.1042f);
    beep.text = Game::getLocalizedString("menuSettingsBeep");
    beep.onUpdate = &updateBeep;
    beep.onChange = &changeBeep;
    if (Kit::pixel() == 1 && Game::getStringSetting("language", false) == "ru") {
        beep.scale = 0.56f * kMenuFontScale;
    }
    Choice& back = widget->pushChoice();
    back.position = gx::Vec2(-0.4256f, -0.0416f);
    back.text = Game::getLocalizedString("menuBack");
    back.nextScreen = &settings;
}

}  // namespace Interfaces
