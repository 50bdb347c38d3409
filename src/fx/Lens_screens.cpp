// The lens's full-screen effects bound to a place: waves of light round a
// window point, and a bubble over one entity.
#include "fx/Lens.h"

#include <cmath>

#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "look/Sprites.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXMathBase.h"
#include "runtime/GXDirector.h"
#include "world/World.h"

namespace {

// The transition types the waves fade with.
constexpr int kTransitionSlide = 1;
constexpr int kTransitionGear = 11;

Lens::Transition currentTransition()
{
    // A stage without a transition hook gives a default Transition, so callers can read type and
    // alpha without testing the hook.
    const Lens::Stage& stage = Lens::getStage();
    return stage.transition != nullptr ? stage.transition() : Lens::Transition();
}

// The render texture back to rest, hidden.
void stopScreen(Sprite& sprite)
{
    sprite.setVisible(false);
    Lens::clearRenderTexture();
}

}  // namespace

// The area is noted when the waves are made; animate compares it with the current one to learn
// whether the world has moved on.
Lens::CubeWaves::CubeWaves(double duration, const gx::Vec2& center, float strength)
    : Effect(duration), center(center), strength(strength), area(World::getPos())
{
}

bool Lens::CubeWaves::animate(double dt, Cameras& /*base*/, Cameras& /*offsets*/)
{
    Sprite* sprite = getRenderTexture();
    if (sprite == nullptr) {
        return false;
    }
    const double p = getAlpha(dt);
    // A negative duration pins a at 0.5, so time alone never ends the waves; they then run until
    // the area changes outside a slide.
    const double a = duration >= 0 ? p : 0.5;
    const Transition transition = currentTransition();
    const bool moved = !(World::getPos() == area);
    if (transition.type != kTransitionSlide && moved) {
        stopScreen(*sprite);
        return false;
    }
    sprite->setVisible(a < 1.0);
    if (a >= 1.0) {
        clearRenderTexture();
        return false;
    }
    // When the render texture cannot be claimed, the effect skips drawing this frame but stays
    // alive to try again on the next.
    if (!claimRenderTexture()) {
        return true;
    }
    if (gx::GLProgramState* state = setRenderTextureShader("CubeWaves")) {
        const gx::Size& window = gx::Director::getInstance()->getWinSize();
        const Stage& stage = getStage();
        const double t = duration < 0 ? (stage.uptime != nullptr ? stage.uptime() : 0.0) : duration - remaining;
        // One pulse a second: t = 0.5 gives sin(pi / 2) = 1 and the full strength, while whole
        // seconds give a radius of about 0.
        const auto r = static_cast<float>(std::sin(std::fmod(t, 1.0) * gx::kPi) * strength);
        // The phase restarts every 1.676 s, offset by 0.21 s: t = 1.048 gives 0.838 / 1.676 = 0.5.
        // As fmod keeps the sign, t = 0 gives about -0.125.
        const auto phase = static_cast<float>(std::fmod(t - 0.21, 1.676) / 1.676);
        state->setUniformVec2("center", gx::Vec2(center.x / window.width, center.y / window.height));
        // Each axis is divided by its own window side, so equal pixel radii become different
        // fractions in a window that is not square.
        state->setUniformVec2("radius", gx::Vec2(r / window.width, r / window.height));
        state->setUniformFloat("time", phase);
    }
    // Waves left behind by a slide fade out with it; the gear screen hides
    // them.
    float f = 1.0f;
    // At alpha 0.25, waves of the area being left keep 0.75 (opacity 191) and waves made in the
    // new area have 0.25 (opacity 63).
    if (transition.type == kTransitionSlide) {
        f = moved ? 1.0f - transition.alpha : transition.alpha;
    } else if (transition.type == kTransitionGear) {
        f = 0.0f;
    }
    sprite->setColor(rgb(0xf1d1f7));
    sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    sprite->setOpacity(static_cast<uint8_t>(static_cast<int>(mixf(0.0f, 255.0f, f))));
    return true;
}

Lens::Sphere::Sphere(double duration, unsigned eid) : Effect(duration), eid(eid) {}

bool Lens::Sphere::animate(double dt, Cameras& /*base*/, Cameras& /*offsets*/)
{
    Sprite* sprite = getRenderTexture();
    if (sprite == nullptr) {
        return false;
    }
    const System::Ent ent(eid);
    // The frame's time is taken off here, so getAlpha is given 0 below. A duration of zero or less
    // ends this effect at once, with no endless form as in CubeWaves.
    remaining -= dt;
    if (remaining <= 0 || duration <= 0) {
        stopScreen(*sprite);
        return false;
    }
    const double p = getAlpha(0);
    sprite->setVisible(p < 1.0);
    if (p >= 1.0) {
        clearRenderTexture();
        return false;
    }
    const PositionComponent& position = *ent.position;
    // Standing still counts only in the second half, so a bubble over a resting entity still lasts
    // half its time.
    if (p > 0.5 && position.pos == position.lastPos) {
        // The bubble follows a moving entity; once it stops, it bursts.
        clearRenderTexture();
        return false;
    }
    if (!claimRenderTexture()) {
        return true;
    }
    const RenderComponent& render = *ent.render;
    if (!render.empty() && render.sprite != nullptr) {
        if (gx::GLProgramState* state = setRenderTextureShader("Sphere")) {
            const gx::Size& window = gx::Director::getInstance()->getWinSize();
            const gx::Vec2& at = render.sprite->getPosition();
            state->setUniformVec2("center", gx::Vec2(at.x / window.width, at.y / window.height));
            state->setUniformVec2("radius", gx::Vec2(50.0f / window.width, 50.0f / window.height));
        }
    }
    // Opacity peaks at 127. The rise is a share of the duration, the first fifth (p = 0.1 gives
    // 127 >> 1 = 63), but the fall is timed by the clock, over the last 0.2 s.
    int opacity = 127;
    if (p < 0.2) {
        opacity = static_cast<int>(p / 0.2 * 255.0) >> 1;
    } else if (remaining < 0.2) {
        opacity = static_cast<int>(remaining / 0.2 * 255.0) >> 1;
    }
    sprite->setOpacity(static_cast<uint8_t>(opacity));
    return true;
}
