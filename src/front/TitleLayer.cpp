#include "front/TitleLayer.h"

#include "systems/MusicSystem.h"

namespace {

// The title theme's length, which is also the intro screen's.
constexpr double kTitleThemeSeconds = 26.122;

}  // namespace

TitleLayer* TitleLayer::create()
{
    auto* layer = new TitleLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void TitleLayer::playMusic()
{
    if (MusicSystem::hasSilenceTimer()) {
        return;
    }
    MusicSystem::loadBank("Title.bank");
    MusicSystem::setMusicFile("event:/TitleTheme");
    MusicSystem::play();
    MusicSystem::setSilenceTimer(kTitleThemeSeconds);
}
