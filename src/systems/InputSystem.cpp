// The players' input each step: buttons read into each player's
#include "systems/InputSystem.h"

namespace {

PlaybackType playbackType = kPlaybackNone;

}  // namespace

void InputSystem::preTick(double step) {}

void InputSystem::tick(double step) {}

void InputSystem::postTick(double step) {}

void InputSystem::setPlaybackMode(PlaybackType mode)
{
    playbackType = mode;
}

PlaybackType InputSystem::getPlaybackMode()
{
    return playbackType;
}
