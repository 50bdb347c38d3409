// The sound settings screen: the music and sound volumes in tenths.
#include <cmath>
#include <string>

#include "front/Interface.h"
#include "front/Interfaces.h"
#include "play/Game.h"
#include "services/Kit_sound.h"
#include "systems/MusicSystem.h"
#include "text/GXLabel.h"

namespace {

struct VolumeRow {
    const char* setting;
    const char* textKey;
    bool music;
};
const VolumeRow kVolumeRows[] = {{"musicVolume", "menuMusic", true}, {"soundVolume", "menuSound", false}};

void showVolume(Choice& choice, const VolumeRow& row)
{
    const long tenths = std::lround(Game::getFloatSetting(row.setting, false) * 10.0f);
    choice.text = Game::getLocalizedString(row.textKey) + " < " + std::to_string(tenths) + " >";
    if (choice.label != nullptr) {
        choice.label->setString(choice.text);
    }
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
    widget->screen = &sound;
    widget->flags |= Interface::kCycleValues;
    for (const VolumeRow& row : kVolumeRows) {
        Choice& choice = widget->pushChoice();
        showVolume(choice, row);
        choice.onUpdate = [&row](Choice& self) { showVolume(self, row); };
        choice.onChange = [&row](Choice& self, bool forward) {
            self.cycleFloatSetting(row.setting, forward);
            const float volume = Game::getFloatSetting(row.setting, false);
            if (row.music) {
                MusicSystem::setVolume(volume);
            } else {
                Kit::setGlobalSoundVolume(volume);
            }
        };
    }
    widget->align(-0.1f, 0.15f);
}

}  // namespace Interfaces
