// The camera and its stack of screen effects.
//
//   state          the cameras, the stack, the switches and the render texture
//   cameras        Cameras
//   effects        the base Effect, Shake, Wander, Follow, Past
//   frame pass     animate, animateEffects, the two camera moves
//   the stack      pushing, the forever effects, clearing, the getters
//   render texture the one full-screen sprite the screen effects share
#include "fx/Lens.h"

#include <algorithm>
#include <cmath>

#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXMat4.h"
#include "runtime/GXDirector.h"
#include "scene/GXNode.h"

// ---- state -------------------------------------------------------------------------------

namespace {

// Starting timer of an effect built with a negative duration: 365 days of 86400 seconds.
constexpr double kYear = 31536000.0;
constexpr double kHalfPi = 1.5707963267948966;
// How long an additive switch takes to fade the offsets in or out.
constexpr double kBlendRamp = 0.5;
// A look-at eye exactly 1 above the plane would scale the picture; this
// one sits on it.
constexpr float kFlatEye = 1.1920929e-7f;
// Serves both as the sprite's order among the scene's children and as its global draw order.
constexpr float kRenderTextureZ = 3000.0f;

// The base cameras keep their values from frame to frame until an effect or a reset writes them;
// the final ones are worked out anew by each animate call.
Lens::Cameras camsBase;
Lens::Cameras camsFinal;
std::vector<Lens::Effect*> effects;
bool outsideAdditiveEnabled = true;
bool insideAdditiveEnabled = true;
// Seconds left of each switch's ramp. At zero the weight is plainly 1 or 0.
double outsideBlendTimer = 0;
double insideBlendTimer = 0;
bool cameraDirty = true;
// -1 undecided, 0 offsets keep their fractions, 1 whole pixels.
int doRound = -1;
// Holds a reference of its own, so it must be let go through forgetRenderTexture. It stays null
// without a scene or a GL context, and the functions here check for that.
Sprite* renderTexture = nullptr;
bool usingRenderTexture = false;
Lens::Stage stage;

// The weight offsets reach a camera with: 1 or 0 by the switch, ramping
// linearly for kBlendRamp seconds after it flipped.
float additiveWeight(bool enabled, double& timer, double dt)
{
    // The time is taken off before the weight is read. With 0.5 s on the timer and a dt of 0.1,
    // 0.4 s remain and t is 0.8, so the weight is 0.2 when switching on and 0.8 when switching
    // off. The factor 2.0 is one over kBlendRamp, and the two must change together.
    timer -= dt;
    if (timer <= 0) {
        timer = 0;
        return enabled ? 1.0f : 0.0f;
    }
    const double t = clampd01(2.0 * timer);
    return static_cast<float>(enabled ? 1.0 - t : t);
}

void setAll(const std::vector<gx::Node*>* nodes, const gx::Mat4& transform, const float* scale)
{
    // A stage that has not been set has no lists, and a list may hold null entries; both are
    // passed over. A null scale leaves the nodes' own scale as it is.
    if (nodes == nullptr) {
        return;
    }
    for (gx::Node* node : *nodes) {
        if (node == nullptr) {
            continue;
        }
        if (scale != nullptr) {
            node->setScale(*scale);
        }
        node->setAdditionalTransform(&transform);
    }
}

gx::Mat4 lookDown(float x, float y, float eye)
{
    gx::Mat4 view;
    // Eye and target share x and y, so the view is straight down the z axis with y up. The neutral
    // height 1 is swapped for a tiny one rather than 0, because an eye lying on its target would
    // give no direction to look in.
    gx::Mat4::createLookAt(gx::Vec3(x, y, eye == 1.0f ? kFlatEye : eye), gx::Vec3(x, y, 0), gx::Vec3(0, 1, 0), &view);
    return view;
}

bool isWholePixels()
{
    return stage.wholePixels != nullptr && stage.wholePixels();
}

// The timer of a forever effect: it steers nothing, but draws one number
// each frame, which replays depend on.
void runIdleTimer(Lens::Effect& effect, double dt)
{
    effect.remaining -= dt;
    // Wander and Follow have a duration of 0, so the second test holds on every frame and the
    // number is drawn whatever the timer says. Skipping the draw would shift every later number of
    // the generator.
    if (effect.remaining <= 0 || effect.duration <= 0 || effect.getAlpha(0) >= 1.0) {
        effect.remaining = 0.618 + 1.618 * drandf01();
    }
}

}  // namespace

// ---- cameras -----------------------------------------------------------------------------

Lens::Cameras::Cameras() : outside(0, 0, 1), inside(0, 0, 1) {}

Lens::Cameras::Cameras(const V3f& outside, const V3f& inside) : outside(outside), inside(inside) {}

bool Lens::Cameras::isZero() const
{
    return outside == V3f(0, 0, 1) && inside == V3f(0, 0, 1);
}

// ---- effects -----------------------------------------------------------------------------

Lens::Effect::Effect(double duration) : remaining(duration < 0 ? kYear : duration), duration(duration) {}

Lens::Effect::~Effect() = default;

double Lens::Effect::getAlpha(double dt)
{
    // The timer runs down before the progress is read, so a dt of 0 reads it without advancing.
    // Halfway through, linear gives 0.5 while both curves give about 0.354 (0.5 times the sine or
    // cosine of 45 degrees). Curve 2 then sinks back towards 0 and jumps to 1 when the time is up.
    // Callers take 1 as the sign that the effect is over.
    remaining -= dt;
    if (remaining <= 0 || duration <= 0) {
        return 1.0;
    }
    double p = (duration - remaining) / duration;
    if (ease == 1) {
        p = p * std::sin(p * kHalfPi);
    } else if (ease == 2) {
        p = p * std::cos(p * kHalfPi);
    }
    return std::clamp(std::fabs(p), 0.0, 1.0);
}

Lens::Shake::Shake(double duration, float strength) : Effect(duration), strength(strength) {}

bool Lens::Shake::animate(double dt, Cameras& /*base*/, Cameras& offsets)
{
    const double p = getAlpha(dt);
    if (p >= 1.0) {
        return false;
    }
    // The amplitude is a trapezoid over the progress: at 0.1 it is half, from 0.2 to 0.8 full, at
    // 0.9 half again.
    double ramp = 1.0;
    if (p < 0.2) {
        ramp = p / 0.2;
    } else if (p >= 0.8) {
        ramp = 1.0 - (p - 0.8) / 0.2;
    }
    // The frame's offsets start at zero, so each frame's shake replaces the last one instead of
    // adding up.
    offsets.outside.x += drandf() * static_cast<float>(ramp) * strength;
    offsets.outside.y += drandf() * static_cast<float>(ramp) * strength;
    return true;
}

Lens::Wander::Wander(float radius, float speed) : Effect(0), velocity(0, 0), offset(0, 0), radius(radius), speed(speed) {}

bool Lens::Wander::animate(double dt, Cameras& /*base*/, Cameras& offsets)
{
    runIdleTimer(*this, dt);
    // The velocity starts at zero, so the first frame picks a direction. The radius is tested
    // before the move, so the drift can pass it by one frame's step; the new direction then points
    // back on both axes.
    if ((velocity.x == 0 && velocity.y == 0) || std::fabs(offset.x) >= radius || std::fabs(offset.y) >= radius) {
        // Turn back towards the middle once the edge is reached.
        const float vx = drandf01() * (offset.x > 0 ? -1.0f : 1.0f);
        const float vy = drandf01() * (offset.y > 0 ? -1.0f : 1.0f);
        gx::Vec2 direction(vx, vy);
        // Normalizing first makes the drift run at speed pixels a second whatever the two draws
        // were.
        direction.normalize();
        velocity = V2f(direction.x * speed, direction.y * speed);
    }
    // The drift adds up in the effect's own offset, since the one passed in begins at zero each
    // frame.
    offset.x += velocity.x * static_cast<float>(dt);
    offset.y += velocity.y * static_cast<float>(dt);
    offsets.outside.x += offset.x;
    offsets.outside.y += offset.y;
    return true;
}

Lens::Follow::Follow(float strength) : Effect(0), strength(strength) {}

bool Lens::Follow::animate(double dt, Cameras& base, Cameras& offsets)
{
    runIdleTimer(*this, dt);
    const gx::Vec2& size = Kit::getFramebufferSizeVec2();
    const Focus focus = stage.focus != nullptr ? stage.focus() : Focus();
    const gx::Vec2& b = focus.center;
    // A frame buffer without a size would divide by zero below.
    const float w = size.x > 0 ? size.x : 1.0f;
    const float h = size.y > 0 ? size.y : 1.0f;
    const float u = clampf01(b.x / w);
    const float v = clampf01(b.y / h);
    // 1 with the focus in the middle of the window, 0 in a corner. At u 0.75 and v 0.5 the
    // distances are 0.5 and 0, so this gives 0.75; full engagement with a boss then makes s 0.375.
    const float centred = 1.0f - mixf(std::fabs(2.0f * (u - 0.5f)), std::fabs(2.0f * (v - 0.5f)), 0.5f);
    float s = clampf01(focus.engagement * centred);
    if (focus.boss) {
        s *= 0.5f;
    }
    // While an effect holds the base zoom below 1, the extra zoom fades out instead of adding to
    // it.
    const float target = base.outside.z >= 1.0f ? s : 0.0f;
    // Closes a share of dt / 2 of the gap each frame, about 1 % at a dt of 0.02, so the zoom eases
    // after sudden changes of engagement.
    amount = mixf(amount, target, static_cast<float>(dt * 0.5));
    const float dx = clampf(2.0f * (0.5f - b.x / w), -1.0f, 1.0f);
    const float dy = clampf(2.0f * (0.5f - b.y / h), -1.0f, 1.0f);
    offsets.outside.x += dx * -strength;
    // The vertical lean is weaker and lopsided: at strength 16 it would reach about 11.3 either
    // way, but the positive side stops at 6.
    offsets.outside.y += clampf(dy * (-strength * 0.707f), -18.0f, 6.0f);
    // On a neutral base this makes the zoom 0.9382 at rest and 0.8 at full amount, which
    // moveOutsideCamera turns into scales of about 1.07 and 1.25.
    offsets.outside.z += mixf(-0.0618f, -0.2f, amount);
    return true;
}

Lens::Past::Past(double duration) : Effect(duration) {}

bool Lens::Past::animate(double dt, Cameras& /*base*/, Cameras& /*offsets*/)
{
    if (renderTexture == nullptr) {
        return false;
    }
    // The countdown is done here, so getAlpha is called with 0 below; passing dt there too would
    // run the time down twice.
    remaining -= dt;
    if (remaining <= 0 || duration <= 0) {
        renderTexture->setVisible(false);
        clearRenderTexture();
        return false;
    }
    const double p = getAlpha(0);
    renderTexture->setVisible(p < 1.0);
    if (p >= 1.0) {
        clearRenderTexture();
        return false;
    }
    // Another effect has drawn on the sprite in this frame. The flashback leaves its look alone
    // but stays on the stack, with its time still running.
    if (!claimRenderTexture()) {
        return true;
    }
    setRenderTextureShader("Past");
    // Drawn a ninth larger, so the picture's edges stay out of sight.
    renderTexture->setScale(1.1111112f);
    return true;
}

// ---- frame pass ----------------------------------------------------------------------------

void Lens::animate(double frameTime)
{
    const double dt = frameTime;
    // Must come before the effects run: a claim left over from the last frame would keep them all
    // from drawing.
    usingRenderTexture = false;
    const float outsideWeight = additiveWeight(outsideAdditiveEnabled, outsideBlendTimer, dt);
    const float insideWeight = additiveWeight(insideAdditiveEnabled, insideBlendTimer, dt);
    // Asked once for each stage. Until there is a callback the value stays at -1 and offsets keep
    // their fractions.
    if (doRound < 0 && stage.wholePixels != nullptr) {
        doRound = isWholePixels() ? 1 : 0;
    }
    // Effects write straight into camsBase, so copies are needed to tell afterwards whether
    // anything moved.
    const Cameras baseBefore = camsBase;
    const Cameras finalBefore = camsFinal;

    // All zeros, not the default Cameras, whose zoom of 1 would be added on top of the base zoom.
    Cameras offsets(V3f(0, 0, 0), V3f(0, 0, 0));
    animateEffects(dt, camsBase, offsets);
    offsets.outside = offsets.outside * outsideWeight;
    offsets.inside = offsets.inside * insideWeight;
    // Rounding follows the weighting, as a ramp would bring fractions back. The zoom is left out
    // because it lives on fractions.
    if (doRound == 1) {
        offsets.outside.x = std::round(offsets.outside.x);
        offsets.outside.y = std::round(offsets.outside.y);
        offsets.inside.x = std::round(offsets.inside.x);
        offsets.inside.y = std::round(offsets.inside.y);
    }
    camsFinal.outside = camsBase.outside + offsets.outside;
    camsFinal.inside = camsBase.inside + offsets.inside;

    // The dirty flag makes a new stage's nodes take their transform even when no camera value
    // changed.
    if (cameraDirty || camsBase != baseBefore || camsFinal != finalBefore) {
        cameraDirty = false;
        moveOutsideCamera();
        moveInsideCamera();
    }
    if (stage.debugLabels != nullptr) {
        stage.debugLabels();
    }
}

void Lens::animateEffects(double dt, Cameras& base, Cameras& offsets)
{
    // The size is read again on each turn, so an effect pushed during the pass already runs in
    // this frame. After a removal the index stays, because the next effect has moved into its
    // place.
    for (size_t i = 0; i < effects.size();) {
        Effect* effect = effects[i];
        if (effect->animate(dt, base, offsets)) {
            ++i;
            continue;
        }
        // The effect may have pushed others: find it again before removing.
        effects.erase(std::find(effects.begin(), effects.end(), effect));
        delete effect;
    }
}

void Lens::moveOutsideCamera()
{
    const float z = camsFinal.outside.z;
    float scale = 1.0f;
    float eye = 1.0f;
    // Below 1 the zoom becomes a node scale, above 1 an eye height. A z of 0.8 gives scale 1.25; a
    // z of 2 gives a seventh of the full height, about 665 or 277 on a small screen, and 8 gives
    // all of it. Exactly 1, and 0 or below, leave both neutral.
    if (z > 0 && z < 1) {
        scale = 1.0f / z;
    } else if (z > 1) {
        eye = (z - 1) / 7 * (Kit::isSmallScreen() ? 1942.0f : 4656.0f);
    }
    // The position is divided by the scale the same nodes are given: at z 0.5 the scale is 2, and
    // an x of 100 looks at 50.
    const gx::Mat4 view = lookDown(camsFinal.outside.x / scale, camsFinal.outside.y / scale, eye);
    setAll(stage.cameras, view, &scale);
}

void Lens::moveInsideCamera()
{
    // Here the zoom is used directly as the eye height, and the layers keep their own scale.
    const gx::Mat4 view = lookDown(camsFinal.inside.x, camsFinal.inside.y, camsFinal.inside.z);
    setAll(stage.layers, view, nullptr);
}

void Lens::enableOutsideAdditive(bool enabled)
{
    // Only the target and the timer are set; the weight itself changes in the next animate.
    outsideAdditiveEnabled = enabled;
    outsideBlendTimer = kBlendRamp;
}

void Lens::enableInsideAdditive(bool enabled)
{
    insideAdditiveEnabled = enabled;
    insideBlendTimer = kBlendRamp;
}

// ---- the stack ---------------------------------------------------------------------------

void Lens::setStage(const Stage& newStage)
{
    // Effects and camera positions carry over to the new stage; whoever wants a fresh start clears
    // them separately.
    stage = newStage;
    cameraDirty = true;
    // A new scene decides the rounding on its first frame.
    doRound = -1;
}

const Lens::Stage& Lens::getStage()
{
    return stage;
}

void Lens::pushEffect(Effect* effect)
{
    if (effect == nullptr) {
        return;
    }
    // The old swirls are deleted before the new one is appended, so it does not remove itself. The
    // effect must come from new and be pushed only once, since each entry of the stack is deleted
    // on its own.
    if (dynamic_cast<Psychedelic*>(effect) != nullptr) {
        for (size_t i = 0; i < effects.size();) {
            if (dynamic_cast<Psychedelic*>(effects[i]) == nullptr) {
                ++i;
                continue;
            }
            Effect* old = effects[i];
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
            delete old;
        }
    }
    effects.push_back(effect);
}

void Lens::addForeverEffects()
{
    if (isWholePixels()) {
        return;
    }
    // The push order is also the order in which the two draw their random numbers each frame.
    pushEffect(new Wander(2.0f, 0.75f));
    pushEffect(new Follow(16.0f));
}

void Lens::clearAll()
{
    // Swapping the list out first means that the stack is already empty while the destructors run.
    std::vector<Effect*> gone;
    gone.swap(effects);
    for (Effect* effect : gone) {
        delete effect;
    }
    if (!gone.empty()) {
        clearRenderTexture();
    }
    // The strength belongs to the effects just ended.
    Psychedelic::resetStrength();
}

void Lens::clearEffects(bool forever)
{
    bool removed = false;
    for (size_t i = 0; i < effects.size();) {
        Effect* effect = effects[i];
        // Forever is judged by a duration of 0 or below, not by type, so a wave effect with a
        // negative duration counts too.
        if (effect->isForever() != forever) {
            ++i;
            continue;
        }
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
        delete effect;
        removed = true;
    }
    if (removed) {
        clearRenderTexture();
    }
    // Done even when nothing was removed. The final cameras follow in the next animate, which sees
    // that they differ from the last frame's.
    camsBase = Cameras();
}

void Lens::clearForeverEffects()
{
    clearEffects(true);
}

void Lens::clearTemporaryEffects()
{
    clearEffects(false);
}

void Lens::resetCamera()
{
    camsBase = Cameras();
    camsFinal = Cameras();
}

bool Lens::isCameraZoomed()
{
    // Reads the base, so shakes and the forever effects' lean do not count as a zoom.
    return camsBase.outside != V3f(0, 0, 1);
}

bool Lens::isBlockingDialogue()
{
    return std::any_of(effects.begin(), effects.end(),
                       [](const Effect* effect) { return dynamic_cast<const Past*>(effect) != nullptr; });
}

const std::vector<Lens::Effect*>& Lens::getEffects()
{
    // This is the live list: pushing or clearing effects invalidates iterators into it.
    return effects;
}

const V3f& Lens::getCameraPos()
{
    return camsFinal.outside;
}

const V3f& Lens::getInsideCameraPos()
{
    return camsFinal.inside;
}

const V3f& Lens::getBaseCameraPos()
{
    return camsBase.outside;
}

const V3f& Lens::getBaseInsideCameraPos()
{
    return camsBase.inside;
}

// ---- render texture ----------------------------------------------------------------------

void Lens::forgetRenderTexture()
{
    if (renderTexture != nullptr) {
        // Leaving the parent gives up the scene's reference, the release gives up ours. With the
        // pointer null, a running flashback ends on its next frame.
        renderTexture->removeFromParentAndCleanup(true);
        renderTexture->release();
        renderTexture = nullptr;
    }
}

void Lens::createRenderTexture(gx::Texture2D* texture)
{
    // The old sprite goes before the checks, so a call without a scene or GL context leaves none
    // at all.
    forgetRenderTexture();
    // Without a window there is no program to draw the sprite with.
    if (stage.scene == nullptr || !Kit::hasGLContext()) {
        return;
    }
    auto* sprite = new Sprite();
    sprite->initWithTexture(texture);
    // Stays hidden until an effect shows it.
    sprite->setVisible(false);
    sprite->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE);
    const gx::Vec2& size = Kit::getFramebufferSizeVec2();
    sprite->setPosition(size.x * 0.5f, size.y * 0.5f);
    sprite->setBlendFunc(kDefaultBlendFunc);
    sprite->setCameraMask(Kit::getCameraFlag(), true);
    // Frame-buffer textures come out upside down.
    sprite->setFlippedY(true);
    stage.scene->addChild(sprite, static_cast<int>(kRenderTextureZ));
    sprite->setGlobalZOrder(kRenderTextureZ);
    // The creation reference stays ours: the scene's tree may be taken
    // apart before the next sprite replaces this one.
    renderTexture = sprite;
}

void Lens::clearRenderTexture()
{
    if (renderTexture == nullptr) {
        return;
    }
    // The shader is not put back here, so each effect must set its own before it draws.
    renderTexture->setColor(gx::Color3B::WHITE);
    renderTexture->setBlendFunc(kDefaultBlendFunc);
    renderTexture->setOpacity(255);
    renderTexture->setVisible(false);
    // The flashback draws the frame a ninth larger; the next effect must
    // not inherit that.
    renderTexture->setScale(1.0f);
}

gx::GLProgramState* Lens::setRenderTextureShader(const std::string& name)
{
    // Programs exist only with a window.
    if (renderTexture == nullptr || !Kit::hasGLContext()) {
        return nullptr;
    }
    gx::GLProgramState* state = Kit::getShader(name);
    if (state != nullptr) {
        renderTexture->setGLProgramState(state);
    }
    return state;
}

Sprite* Lens::getRenderTexture()
{
    return renderTexture;
}

bool Lens::claimRenderTexture()
{
    // The first effect to ask in a frame gets the sprite, so push order decides between several.
    // The claim lasts until the next animate.
    if (usingRenderTexture) {
        return false;
    }
    usingRenderTexture = true;
    return true;
}
