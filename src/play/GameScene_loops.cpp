// Ambient sound loops: one looping sound per source name near the hero,
// its volume following the hero's distance from the source.
#include <cmath>

#include "area/Area.h"
#include "base/Constants.h"
#include "flow/Flux.h"
#include "play/GameScene.h"
#include "base/Kit_numbers.h"
#include "services/Kit_sound.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "components/PositionComponent.h"
#include "systems/RenderSystem.h"

// Sound ids by source name. An id of -1 marks a paused loop, which animateLoops starts again as if
// it had no entry.
std::map<std::string, int> GameScene::loopIds;
std::map<std::string, gx::Vec2> GameScene::loopPositions;

namespace {

// Patterns with this flag hear no sources of their neighbours.
constexpr uint32_t kPatternNoNearbyLoops = 0x40000;
constexpr double kLoopFadeOut = 0.5;
constexpr double kLoopPauseFade = 1.0;

}  // namespace

void GameScene::animateLoops(double)
{
    const V3f& h = hero(0)->position->pos;
    // During a slide the flux alpha is left out, so the loops follow distance alone.
    const float alpha = Flux::getType() == kFluxSlide ? 1.0f : RenderSystem::getFluxAlpha();
    for (const auto& [name, p] : loopPositions) {
        if (p.x == 0 && p.y == 0) {
            continue;  // a source without a position
        }
        const float dx = h.x - p.x;
        const float dy = (h.y - p.y) * kLoopVerticalFactor;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= kLoopRange) {
            continue;
        }
        // A source at half the range gives 0.5 before alpha is applied; at the range itself the
        // loop was already skipped.
        const float volume = clampf01(1 - d / kLoopRange) * alpha;
        auto it = loopIds.find(name);
        if (it != loopIds.end() && it->second != -1) {
            Kit::setVolume(it->second, volume);
        } else {
            loopIds[name] = Kit::playSound(name, true, volume, 0, false);
        }
    }
}

void GameScene::addNearbyLoops(const Area& area)
{
    loopPositions = area.getLoopPositions();
    if ((Constants::getPatternFlags(area.pattern) & kPatternNoNearbyLoops) == 0) {
        for (int d = 0; d < 8; ++d) {
            const V3i step(static_cast<CompassDir>(d));
            const Area& next = Area::area(V3i(area.pos.x + step.x, area.pos.y + step.y, area.pos.z));
            for (const auto& [name, p] : next.getLoopPositions()) {
                // A neighbour's positions are moved into this area's coordinates: in an area 320
                // wide, x 10 in the eastern neighbour becomes 330.
                loopPositions[name] = gx::Vec2(p.x + step.x * area.size.x, p.y + step.y * area.size.y);
            }
        }
    }
    // Loops whose name is still present keep their id and play on across the change of area; the
    // others fade out and are forgotten.
    for (auto it = loopIds.begin(); it != loopIds.end();) {
        if (loopPositions.count(it->first) == 0) {
            Kit::fadeSound(it->second, kFadeOut, kLoopFadeOut, 0);
            it = loopIds.erase(it);
        } else {
            ++it;
        }
    }
}

void GameScene::changeLoops(const std::string& from, const std::string& to)
{
    Area::renameLoops(loopPositions, from, to);
    // Dropping the id of a stopped loop lets the next animateLoops start whatever name now stands
    // in loopPositions.
    for (auto it = loopIds.begin(); it != loopIds.end();) {
        if (contains(it->first, from)) {
            Kit::stopSound(it->second);
            it = loopIds.erase(it);
        } else {
            ++it;
        }
    }
}

void GameScene::moveLoops(const gx::Vec2& offset)
{
    for (auto& entry : loopPositions) {
        entry.second += offset;
    }
}

// Takes the positions of started loops too, otherwise the next animateLoops would start them
// again. Sources not yet started keep theirs.
void GameScene::stopLoops(float seconds)
{
    for (const auto& [name, id] : loopIds) {
        Kit::fadeSound(id, kFadeOut, seconds, 0);
        loopPositions.erase(name);
    }
    loopIds.clear();
}

void GameScene::pauseLoops()
{
    for (auto& entry : loopIds) {
        Kit::fadeSound(entry.second, kFadeOut, kLoopPauseFade, 0);
        // Positions stay, so the next animateLoops, from resumeLoops or elsewhere, starts the loop
        // anew.
        entry.second = -1;
    }
}

void GameScene::resumeLoops()
{
    animateLoops(0);
}

// Forgets the bookkeeping without stopping or fading any sound.
void GameScene::clearLoops()
{
    loopIds.clear();
    loopPositions.clear();
}
