// The play scene as the camera stack sees it.
#include "play/LensStage.h"

#include <sstream>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Words.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "systems/HealthSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"

namespace {

// The flux that shows an item being taken.
constexpr FluxType kFluxItem = 12;

// Handed over as a function pointer, so the settings are read at each call and not fixed when the
// stage is installed.
bool wholePixels()
{
    // The screen-capture switch is a development one: read ignoring what
    // is stored, so only the 240-line window rounds.
    return Game::getStringSetting("windowSize", false) == "240p" || Game::getBoolSetting("alwaysScreencap", true);
}

Lens::Focus focus()
{
    Lens::Focus f;
    f.center = RenderSystem::getBlendCenter();
    const System::Ent* hero = GameScene::hero(0);
    // No hero counts as not sitting; a hero that exists must have its input component.
    const bool sitting = hero != nullptr && (hero->input->flags & InputComponent::kSitting) != 0;
    // Waiting for input, showing an item or sitting gives full engagement at once, whatever the
    // battle timer says.
    if (StorySystem::isWaitingForInput() || Flux::is(kFluxItem) || sitting) {
        f.engagement = 1.0f;
    } else {
        // Scales the timer to 0..1: 2.1 gives 0.5, and 4.2 or more gives 1.
        f.engagement = clampf01(static_cast<float>(HealthSystem::getBattleTimer() / 4.2));
    }
    f.boss = System::Ent::findBoss() != 0;
    return f;
}

Lens::Transition transition()
{
    Lens::Transition t;
    t.type = static_cast<int>(Flux::getType());
    t.alpha = RenderSystem::getFluxAlpha();
    return t;
}

gx::Vec2 parallax()
{
    return RenderSystem::getParallax();
}

}  // namespace

// Connects the camera stack to the play scene by pointers and callbacks, so cameras, layers, focus
// and transition are read as they stand when used. The main scene is the exception: its value is
// taken here, so it has to be set before this call.
void LensStage::install()
{
    Lens::Stage stage;
    stage.cameras = &GameScene::_cameras;
    stage.layers = &GameScene::_layers;
    stage.scene = GameScene::getMainScene();
    stage.wholePixels = &wholePixels;
    stage.focus = &focus;
    stage.remakeShadows = &RenderSystem::createShadows;
    stage.debugLabels = &LensStage::writeDebugLabels;
    stage.hudY = &GameScene::setHudY;
    stage.transition = &transition;
    stage.uptime = &Tick::getUptime;
    stage.parallax = &parallax;
    Lens::setStage(stage);
}

void LensStage::writeDebugLabels()
{
    const int level = RenderSystem::getVerbosity();
    // Level 1 writes the full texts, 2 the short ones and 3 empties the labels; at other levels
    // they keep their last text.
    if (level < 1 || level > 3) {
        return;
    }
    std::ostringstream tick;
    std::ostringstream area;
    std::ostringstream camera;
    if (level != 3) {
        tick << " tick " << Tick::getTick() << "." << Tick::getSubTick() << "\n fps " << Tick::getFPS();
        const Area& here = Area::area();
        area << "area " << here.pos.desc();
        camera << "out " << Lens::getCameraPos().desc(1) << "\nin " << Lens::getInsideCameraPos().desc(1);
        if (level == 1) {
            const unsigned important = Sprites::count(true);
            const unsigned sprites = important + Sprites::count(false);
            const gx::Layer* layer = GameScene::getMainLayer();
            // The zero test avoids a division by zero when there are no sprites. With 30 important
            // ones among 120, x100 is given 0.25.
            tick << "\n " << Entity::count() << " entities"
                 << "\n " << sprites << " sprites"
                 << "\n " << x100(sprites > 0 ? static_cast<float>(important) / static_cast<float>(sprites) : 0.0f)
                 << "% important"
                 << "\n " << (layer != nullptr ? layer->getChildrenCount() : 0) << " children";
            area << "\nexit " << here.exitDest.desc() << "\n" << Words::reverseLookup(Words::kPatterns, here.pattern);
            // Item 0 means the area has none, and the line is left out.
            if (here.getItem() != 0) {
                area << "\n" << Constants::getItemKey(here.getItem());
            }
            camera << "\nmem " << Kit::getMemoryUsage() / 1024 << "k";
        }
    }
    // Set even when the texts are empty, which is how level 3 blanks what an earlier level wrote.
    GameScene::setTickLabel(tick.str(), 255);
    GameScene::setAreaLabel(area.str(), 255);
    GameScene::setCameraLabel(camera.str(), 255);
}
