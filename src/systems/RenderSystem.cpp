// Entity presentation.
//
//   state          the file-local values the frame pass and its setters share
//   frame pass     animate and its per-entity steps: movement animation,
//                  flips, reflection, animation frames, living glow, placement
//   status         the permadeath clock, the modified-data mark, the countdown
//   keys and z     getAnimKey, getAutoZ, setAutoZ, pauseAnimation
//   skins          setSkin and the hero skins it picks
//   tone levels    Levels, setLevels, the lighting block's textures
//   lighting       the program list, animateLights, the sorted lights, the
//                  blend centre and the full-screen focus
//   setters        performance, verbosity (and its dimming), timers, flux
//                  alpha, lightness
#include "systems/RenderSystem.h"
#include "systems/RenderSystem_local.h"

#include <algorithm>
#include <cmath>

#include "renderer/GXVec2.h"

#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Constants.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "base/Introsort.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "actions/GXAnimation.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/HealthComponent.h"
#include "components/GearComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "systems/AttackSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"
#include "systems/StorySystem.h"
#include "text/GXLabel.h"

// ---- state ------------------------------------------------------------------------------------

namespace {

float _fluxAlpha = 1.0f;
int _verbosity = 0;
int _performanceOption = 0;
int _doBlur = -1;
double _countdownTimer = 0.0;
gx::Label* _countdownLabel = nullptr;
double _livingGlowTimer = 0.0;
double _livingGlowDuration = 0.0;
double bossTimer = 0.0;
gx::Vec2 _parallax;
float _lightness = 1.0f;
float _outdoorness = 1.0f;
float _reflectivity = 1.0f;
// The lighting pass sets it when the light set changed; static entities
// with shadows are placed again then.
bool _lightsChanged = false;
Levels _outdoor;
Levels _indoor;
gx::Color3B _dirtColor = gx::Color3B::BLACK;
gx::Color3B _waterColor = gx::Color3B::BLACK;
gx::Color3B _dirtColorNow = gx::Color3B::BLACK;
gx::Color3B _waterColorNow = gx::Color3B::BLACK;
bool _isNight = false;
int _maxShadowOpacity = 128;
gx::Vec2 _blendCenter;
bool _heroLightManual = false;
bool _heroLightExact = false;
std::vector<SortedLight> _sortedLights;
std::vector<SortedLight> _lastSortedLights;
// The light components removed in the run when _sortedLights was filled:
// an entry's component may be gone once the count has moved on.
uint64_t _sortedLightRemovals = 0;
std::vector<gx::GLProgram*> _shaders;
gx::GLProgramState* _shaderCombine = nullptr;
int (*_tickSource)() = nullptr;
// The hour the frame pass read, which the shadows of the frame follow.
double _hour = 0.0;

gx::GLProgram::UniformsHalvaron& uniforms()
{
    static gx::GLProgram::UniformsHalvaron block;
    return block;
}

// The lit programs in the order they receive the block. "BlendFast" is
// asked for too but never cached by the game, so it never receives it.
// Strings made once: without a program the frame pass looks them all up
// again every frame.
const std::string kLitPrograms[] = {"Blend",          "BlendDark",          "BlendFast", "Reflection",
                                    "ReflectionNoRipple", "Blur", "BlurWater"};
// The light ellipses are drawn on the 420 by 240 view but measured on a
// window that is wider by an eighth of the difference.
constexpr float kLightAspect = 0.94642857f;  // mix(1, 240 / 420, 0.125)

constexpr double kPi = 3.14159265358979323846;
const std::string kStringRun = "run";
const std::string kStringEdge = "edge";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Whole world units, halves away from zero.
double snap(double v)
{
    return std::round(v);
}

// The frame of the animation that the elapsed time falls into; every frame
// gets an equal share of the duration.
void setFrame(System::Ent& ent, gx::Animation* animation, double elapsed, double duration)
{
    if (animation == nullptr) {
        return;
    }
    const int n = static_cast<int>(animation->getFrames().size());
    if (n == 0) {
        return;
    }
    if (duration <= 0) {
        duration = animation->getDuration();
    }
    const int index = clampi(static_cast<int>(std::trunc(elapsed / (duration / n))), 0, n - 1);
    ent.render->setFrame(ent, animation->getFrames().at(index)->getSpriteFrame());
}

gx::Animation* currentAnimation(const System::Ent& ent)
{
    return ent.profile->profile->getAnimation(ent.render->animName, ent.render->skin);
}

// ---- status ------------------------------------------------------------------------------------

void showStatusLabels(FluxType type)
{
    if (_verbosity != 0) {
        return;
    }
    if (Game::isPermadeath() && Game::getPlayTime() > 0) {
        std::string text;
        const double played = Game::getPlayTime();
        if (Area::area().active && type != kFluxIntro && type != kFluxOutro && type != kFluxEnding) {
            text = Kit::formatTimef(played);
            // The last boss split blinks at 1 Hz for 10 s after a victory.
            const std::vector<double>& victories = World::getBossVictoryTimes();
            const size_t n = victories.size();
            if (n > 1) {
                const double since = std::fabs(played - victories[n - 1]);
                if (since < 10.0 && std::fmod(since, 1.0) < 0.5) {
                    text += "\n";
                    text += Kit::formatTimef(std::fabs(victories[n - 1] - victories[n - 2]));
                }
            }
        }
        GameScene::setTickLabel(text, 255);
    }
    if (!Game::isChecksumSuccess()) {
        GameScene::setCameraLabel("M", 255);
    }
}

void runCountdown(double dt, FluxType type)
{
    if (_countdownTimer > 0) {
        if (_countdownLabel == nullptr && GameScene::getMainScene() != nullptr) {
            const gx::Size& buffer = Kit::getFramebufferSize();
            _countdownLabel = Kit::label(GameScene::getMainScene(), kFont, "",
                                         gx::Vec2(0.5f * buffer.width, 0.8f * buffer.height), gx::Vec2(0.5f, 0.5f),
                                         static_cast<int>(RenderComponent::getZOrder(kZOrderHigh, 1.0f)));
            _countdownLabel->retain();
            // Players of other languages read the numbers on the head-up
            // camera, which no screen effect distorts.
            const bool english = Game::getStringSetting("language", false) == "en";
            _countdownLabel->setCameraMask(english ? GameScene::getLastCameraFlag() : 1, true);
        }
        if (_countdownLabel != nullptr) {
            _countdownLabel->setString(Kit::formatTimef(_countdownTimer));
            _countdownLabel->setVisible(type != kFluxPause && type != kFluxGear);
        }
        const bool shown = _countdownLabel != nullptr && _countdownLabel->isVisible();
        if (!Game::isPaused() || shown) {
            _countdownTimer = std::max(_countdownTimer - dt, 0.0);
            if (_countdownTimer <= 0) {
                const System::Ent* hero = GameScene::hero(0);
                // Looked up now: the hero's handle may predate its health.
                const uint32_t eid = hero != nullptr ? hero->eid : 0;
                (void)HealthSystem::forceChangeHP(eid, -Entity::get<HealthComponent>(eid).maxHp, 0);
            }
        }
    }
    if (_countdownTimer <= 0 && _countdownLabel != nullptr) {
        _countdownLabel->removeFromParentAndCleanup(true);
        _countdownLabel->release();
        _countdownLabel = nullptr;
    }
}

// ---- frame pass, per entity -----------------------------------------------------------------

void animateMovement(System::Ent& ent, bool paused)
{
    RenderComponent& render = *ent.render;
    const bool runnable = !paused || (ent.ai->flags & AIComponent::kRunWhilePaused) != 0;
    if (!runnable || ent.move->empty() || (render.flags & RenderComponent::kFrozen) != 0) {
        return;
    }
    const bool moving = ent.move->dir != kCompassNone ||
                        ((ent.ai->flags & AIComponent::kVectorMovement) != 0 && !ent.ai->vector.isZero());
    const V3f& pos = ent.position->pos;
    const V3f& last = ent.position->lastPos;
    const bool changed = last.x != pos.x || last.y != pos.y || last.z != pos.z;
    const std::string key = RenderSystem::getAnimKey(ent, changed ? kStringRun : kStringEdge, false);
    const bool overridable = (render.flags & RenderComponent::kAnimOverridable) != 0;
    const Profile& profile = *ent.profile->profile;
    if (moving && overridable && changed && render.animName != key && profile.hasAnimation(key)) {
        render.setAnimation(key, -1);
    } else if (!contains(render.animName, kStringEdge) && overridable && !changed && moving &&
               profile.hasAnimation(key)) {
        // A blocked walker leans into the wall once, then holds.
        ent.setAnimation(key, 0, "edged", -1);
    } else if (!moving && (contains(render.animName, kStringRun) || contains(render.animName, kStringEdge))) {
        ent.setAnimation("idle", -1);
    }
}

void animateFlip(System::Ent& ent, double dt)
{
    RenderComponent& render = *ent.render;
    const bool wanted = render.flipX;
    if (dt == 0) {
        render.setFlipX(render.sprite->isFlippedX());
    }
    if (render.flipCooldown > 0) {
        render.flipCooldown = std::max(render.flipCooldown - dt, 0.0);
        if (render.flipCooldown <= 0 && wanted != render.sprite->isFlippedX()) {
            render.setFlipX(wanted);
        }
    }
    const V3f& pos = ent.position->pos;
    const V3f& last = ent.position->lastPos;
    if (ent.move->full() && (render.flags & RenderComponent::kAnimOverridable) != 0 && ent.move->slide.isZero() &&
        pos.x != last.x) {
        const bool flip = last.x > pos.x;
        if (flip != wanted) {
            render.setFlipX(flip);
        }
    }
}

// The reflection's vertical place: halfway up for a clipped reflection,
// a full offset below otherwise.
int reflectionScale(const ReflectionComponent& reflection)
{
    return reflection.clip ? 1 : 2;
}

void animateReflection(System::Ent& ent)
{
    ReflectionComponent& reflection = ent.reflection();
    if (reflection.empty() || reflection.makeSprite() == nullptr) {
        return;
    }
    Sprite& sprite = *ent.render->sprite;
    Sprite& mirror = *reflection.sprite;
    if (mirror.getParent() == nullptr) {
        sprite.addChild(&mirror, -1);
        mirror.setFlippedX(sprite.isFlippedX());
        reflection.setFrame(sprite.getShownFrame());
        mirror.setPosition(0.5f * sprite.getContentSize().width,
                           static_cast<float>(reflectionScale(reflection) * reflection.offsetY));
        if (Game::getBoolSetting("noReflection", false)) {
            mirror.setVisible(false);
        }
    }
    // A moving entity's reflection fades out between heights 5 and 10.
    const float fade = ent.move->empty() ? 1.0f : 1.0f - clampf01((std::fabs(ent.position->pos.z) - 5.0f) / 5.0f);
    const int o = clampi(static_cast<int>(lroundf(fade * (sprite.getOpacity() / 255.0f) * 128.0f * _reflectivity)),
                         0, 255);
    if (o != mirror.getOpacity()) {
        const auto faint = static_cast<uint8_t>(o >> 2);
        const auto full = static_cast<uint8_t>(o);
        mirror.setOpacity(faint, faint, full, full);
    }
}

// A pose that holds its entity: one the walk may not override, or one that
// locks the buttons. The game reads these inside its steps (may the hero
// throw, swing, blink, use an item?), so the steps end them by their own
// clock; the frame pass only draws them.
bool holds(const RenderComponent& render)
{
    return (render.flags & (RenderComponent::kAnimOverridable | RenderComponent::kAnimInputLocked)) !=
           RenderComponent::kAnimOverridable;
}

// How long one play of the animation lasts on this entity.
double playLength(const System::Ent& ent, const gx::Animation& animation)
{
    double duration = animation.getDuration();
    const float speed = ent.move->speedScale;
    if (ent.move->full() && speed != 0 && speed != 1 && ent.render->animName.compare(0, kStringRun.size(), kStringRun) == 0) {
        // Run cycles follow the speed at half strength.
        duration /= clampf(mixf(speed, 1.0f, 0.5f), 0.5f, 2.0f);
    }
    return duration;
}

// The pose's last play is over: the next one follows, taking over a lock
// the pose handed on.
void endPose(RenderComponent& render, const std::string& next)
{
    render.setAnimation(next, render.nextAnimLoops);
    if ((render.flags & RenderComponent::kNextAnimInputLocked) != 0) {
        render.flags &= ~RenderComponent::kNextAnimInputLocked;
        render.flags |= RenderComponent::kAnimInputLocked;
    }
}

// A locking pose the profile does not draw ends at once, as a drawn one
// would at its last frame: otherwise its entity stays frozen for good.
void endUndrawnPose(RenderComponent& render)
{
    if ((render.flags & RenderComponent::kAnimInputLocked) != 0 && !render.animName.empty()) {
        render.flags &= ~RenderComponent::kAnimInputLocked;
        endPose(render, render.nextAnimName != render.animName ? render.nextAnimName : std::string());
    }
}

// stepped: the steps run and end the holding poses; else (the intro plays
// without them) the drawn frames end every pose.
void animateFrames(System::Ent& ent, double dt, bool stepped)
{
    RenderComponent& render = *ent.render;
    gx::Animation* animation = currentAnimation(ent);
    if (animation == nullptr) {
        endUndrawnPose(render);
        return;
    }
    double elapsed = render.animTime + dt;
    const double duration = playLength(ent, *animation);
    if (elapsed > duration && stepped && holds(render)) {
        // Its end is the steps' to call: round again, or keep its last frame
        // until then (less than a step when the frames keep time).
        elapsed = render.animLoops != 0 ? std::fmod(elapsed, duration) : duration;
    } else if (elapsed > duration) {
        if (render.animLoops > 0) {
            --render.animLoops;
        }
        if (render.animLoops != 0) {
            elapsed -= duration;
        } else {
            const bool switches = !render.nextAnimName.empty() && render.nextAnimName != render.animName;
            const double kept = elapsed;
            endPose(render, std::string(render.nextAnimName));
            if (switches) {
                animation = currentAnimation(ent);
                elapsed = 0;
            } else {
                elapsed = kept;
            }
        }
    }
    render.animTime = elapsed;
    setFrame(ent, animation, elapsed, duration);
}

void place(System::Ent& ent, double dt, double alpha, Area& area)
{
    RenderComponent& render = *ent.render;
    Sprite& sprite = *render.sprite;
    const V3f& pos = ent.position->pos;
    const V3f& last = ent.position->lastPos;
    const uint32_t me = Game::getMyPlayerEid(0);
    double y = mix(static_cast<float>(last.y), static_cast<float>(pos.y), alpha);
    double x = mix(static_cast<float>(last.x), static_cast<float>(pos.x), alpha);
    const bool snapped = ent.move->dir == kCompassNone && ent.move->slide.isZero();
    double zz = 0;
    if (render.zLayer != kZOrderSplit || pos.z > 0) {
        zz = mix(static_cast<float>(last.z), static_cast<float>(pos.z), alpha);
        y += zz;
    }
    if (snapped) {
        x = snap(x);
        y = snap(y);
    }
    const double p = Kit::pixel();
    const gx::Vec2 at(static_cast<float>(x * p), static_cast<float>(y * p));
    if (at != sprite.getPosition()) {
        sprite.setPosition(at);
    }
    RenderSystem::setAutoZ(ent);
    if (dt != 0) {
        ReflectionComponent& reflection = ent.reflection();
        if (reflection.full() && reflection.sprite != nullptr) {
            float ry = static_cast<float>(reflectionScale(reflection) * reflection.offsetY);
            if (ent.move->empty()) {
                ry -= static_cast<float>(static_cast<int>(zz));
            }
            if (ry != reflection.sprite->getPositionY()) {
                reflection.sprite->setPositionY(ry);
            }
        }
        ShadowComponent& shadow = ent.shadow();
        if (shadow.full()) {
            rendersystem::moveShadow(area, ent, shadow, static_cast<float>(zz), _hour);
        }
    }
    render.setRects(ent);
    if (ent.eid == me && !_heroLightManual) {
        RenderSystem::setHeroPos(dt, sprite.getPosition());
    }
    if (ent.eid == me && area.width > 0 && area.height > 0) {
        const gx::Vec2& s = sprite.getPosition();
        const double w = area.width * Blocks::blockSizeX;
        const double h = area.height * Blocks::blockSizeY;
        const double sx = std::sin(((s.x / p) / w - 0.5) * kPi);
        const double sy = std::sin(((s.y / p) / h - 0.5) * kPi);
        _parallax = gx::Vec2(static_cast<float>(mix(_parallax.x, sx, dt)), static_cast<float>(mix(_parallax.y, sy, dt)));
    }
    if (_verbosity == 4 && ent.move->full() &&
        (ent.collision->category & (CollisionComponent::kNeutral | CollisionComponent::kFriend |
                                    CollisionComponent::kFoe)) != 0) {
        RenderComponent::setLabel(ent.eid, Kit::format("%s\n%ld %ld", pos.desc().c_str(),
                                                       lroundf(pos.x / Blocks::blockSizeX - 0.5f),
                                                       lroundf(pos.y / Blocks::blockSizeY)));
    }
    render.flags |= RenderComponent::kPlaced;
}

void placeLabel(const RenderComponent& render)
{
    if (render.label == nullptr) {
        return;
    }
    const gx::Vec2& s = render.sprite->getPosition();
    const float x = s.x - 0.5f * render.label->getContentSize().width + static_cast<float>(render.label->getStringLength());
    render.label->setPosition(std::round(x), std::round(s.y));
}

}  // namespace

// ---- frame pass ---------------------------------------------------------------------------------

void RenderSystem::tick(double dt)
{
    static std::vector<uint32_t> held;
    held.clear();
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        const RenderComponent& render = Entity::get<RenderComponent>(eid);
        if (!render.empty() && !render.animName.empty() && holds(render)) {
            held.push_back(eid);
        }
    }
    // Ending a pose may start the next one's sounds or a lock, never an
    // entity: still, the list walked is a copy.
    for (uint32_t eid : held) {
        System::Ent ent(eid);
        RenderComponent& render = *ent.render;
        const gx::Animation* animation = currentAnimation(ent);
        if (animation == nullptr) {
            endUndrawnPose(render);
            continue;
        }
        render.poseTime += dt;
        const double duration = playLength(ent, *animation);
        if (render.poseTime <= duration) {
            continue;
        }
        if (render.animLoops > 0) {
            --render.animLoops;
        }
        if (render.animLoops != 0) {
            render.poseTime -= duration;
        } else {
            endPose(render, std::string(render.nextAnimName));
        }
    }
}

void RenderSystem::animate(double frameTime, double alpha)
{
    const double dt = frameTime;
    const bool paused = Game::isPaused();
    const FluxType type = Flux::getType();
    const bool fluxing = Flux::isFluxing() && type != kFluxPause && type != kFluxGear;
    const bool stepped = !(Flux::isFluxing() && type == kFluxIntro);
    const float psychedelic = Lens::Psychedelic::getStrength();
    Area& area = Area::area();

    // Programs exist only with a window; without one nothing is lit.
    if (Kit::hasGLContext()) {
        if (_shaders.empty()) {
            RenderSystem::findPrograms();
        }
        if (_shaderCombine == nullptr) {
            _shaderCombine = Kit::getBuiltShader("Combine");
            if (_shaderCombine != nullptr) {
                _shaderCombine->retain();
            }
        }
    }
    _hour = Game::getHour();
    animateLights(area, _hour);

    if (!paused) {
        bossTimer = std::max(bossTimer - dt, 0.0);
    }
    if (_livingGlowTimer > 0) {
        _livingGlowTimer = std::clamp(_livingGlowTimer - dt, 0.0, _livingGlowDuration);
    }
    showStatusLabels(type);
    runCountdown(dt, type);

    // A copy: an entity's step may not add or remove render components, but
    // the label and footstep calls reach code that could. The copy's storage
    // is kept from frame to frame, so a steady frame allocates nothing.
    static std::vector<uint32_t> drawn;
    const std::vector<uint32_t>& all = Entity::getAll(RenderComponent::cid);
    drawn.assign(all.begin(), all.end());
    for (uint32_t eid : drawn) {
        System::Ent ent(eid);
        if (ent.render->empty()) {
            continue;
        }
        RenderComponent& render = *ent.render;
        const bool mobile = ent.move->full();
        animateMovement(ent, paused);
        animateFlip(ent, dt);
        animateReflection(ent);
        animateFrames(ent, dt, stepped);
        if ((render.flags & RenderComponent::kLivingGlow) != 0) {
            render.sprite->setBlendFunc(_livingGlowTimer > 0 ? gx::BlendFunc::ADDITIVE : kDefaultBlendFunc);
        }
        if (ent.position->full()) {
            const uint32_t placing = render.flags & (RenderComponent::kInterpolate | RenderComponent::kPlaced);
            if (mobile || (ent.shadow().full() && (_lightsChanged || psychedelic > 0)) ||
                placing != RenderComponent::kPlaced || fluxing) {
                place(ent, dt, alpha, area);
            }
            if (!mobile) {
                ent.position->lastPos = ent.position->pos;
            }
            placeLabel(render);
            StorySystem::moveDialogue(ent, Flux::isFluxing());
        }
        if (mobile) {
            MoveSystem::playFootsteps(ent, dt);
        }
    }
}

// ---- keys and z ----------------------------------------------------------------------------------

std::string RenderSystem::getAnimKey(const System::Ent& ent, const std::string& name, bool forced)
{
    if (name.empty()) {
        return name;
    }
    const Profile& profile = *ent.profile->profile;
    const std::string& skin = ent.render->skin;
    const auto has = [&](const std::string& key) { return profile.getAnimation(key, skin) != nullptr; };
    const CompassDir dir = ent.getAnyDir();
    std::string base = name;
    if (ent.attack->full() && (name == "idle" || name == "run")) {
        base = name + "2";
        if (ent.attack->attackCount % 2 == 0 || !has(base)) {
            base = name;
        }
    }
    const char* suffix = nullptr;
    if (dir == kCompassN) {
        suffix = "N";
    } else if (dir == kCompassS) {
        suffix = "S";
    } else if (!forced && (dir == kCompassNW || dir == kCompassNE)) {
        suffix = "NE";
    } else if (!forced && (dir == kCompassSW || dir == kCompassSE)) {
        suffix = "SE";
    }
    if (suffix != nullptr) {
        const std::string key = base + suffix;
        if (forced || has(key)) {
            return key;
        }
    }
    return has(base) ? base : name;
}

float RenderSystem::getAutoZ(const System::Ent& ent)
{
    RenderComponent& render = *ent.render;
    float z = render.sprite->getGlobalZOrder();
    const V3f& pos = ent.position->pos;
    if ((render.flags & 0x800u) != 0) {  // autoZLayer
        render.zLayer = pos.z < 0 ? kZOrderLow : kZOrderMid;
        if ((render.flags & 0x1000u) != 0) {  // noAutoZ
            return 1.0f;
        }
    } else if ((render.flags & 0x1000u) != 0 || z < -900.0f || z > 1900.0f) {
        return z;
    }
    z = render.getZOrder(pos);
    // A hovering creature that stands still is drawn over what it hovers on.
    if (ent.ai->full() && ent.move->full() && render.zLayer == kZOrderMid && pos.z > 1.0f && pos == ent.position->lastPos &&
        contains(ent.profile->profile->getTitle(), "Jiter")) {
        z += Area::blockSize.y;
    }
    return z;
}

void RenderSystem::setAutoZ(const System::Ent& ent)
{
    if (ent.render->empty()) {
        return;
    }
    const float z = getAutoZ(ent);
    ent.render->sprite->setGlobalZOrder(z);
    for (Sprite* extra : ent.render->extraSprites) {
        if (extra != nullptr) {
            const auto offset = static_cast<int>(reinterpret_cast<intptr_t>(extra->getUserData()));
            extra->setGlobalZOrder(z + static_cast<float>(offset));
        }
    }
}

void RenderSystem::pauseAnimation(System::Ent& ent)
{
    if (ent.render->empty()) {
        return;
    }
    ent.render->setAnimation("", 0);
    const std::string key = getAnimKey(ent, "idle", false);
    ent.render->setFrame(ent, ent.profile->profile->getSpriteFrame(key, ent.render->skin, 0));
}

// ---- skins ------------------------------------------------------------------------------------

namespace {


constexpr ItemType kItemSword = 9;
constexpr ItemType kItemTophat = 16;
constexpr ItemType kItemVozStashe = 86;
constexpr ItemType kItemVozLight = 88;

std::string vodSkin(const System::Ent& ent)
{
    const GearComponent& gear = *ent.gear;
    const Area& area = Area::area();
    const bool hasSword = gear.count(kItemSword) > 0 && (area.flags & kFlagSwordless) == 0;
    const bool ready = gear.isReady(kItemSword);
    // The hat is off while it lies on the crafting bench's slots or flies
    // as an attack.
    const bool hatless = (area.canCraft() && (gear.equipped[0] == kItemTophat || gear.equipped[1] == kItemTophat)) ||
                         AttackSystem::find(CollisionComponent::kTophat) != 0;
    std::string skin;
    if (hasSword) {
        skin = ready ? "-sword" : "-sheath";
    }
    if (hatless) {
        skin += "-hatless";
    }
    return skin;
}

void dressVoz(const System::Ent& ent)
{
    const GearComponent& mine = System::Ent::getGear(Game::getMyPlayerEid(0));
    ent.render->skin = mine.count(kItemVozStashe) > 0 ? "-stashe" : "";
    // The lights it wears: each of the three kinds, held by the companion
    // itself (a second player's finds) or by the hero (whose finds they are
    // in a game alone: the companion picks nothing up then).
    int lights = 0;
    for (ItemType kind = kItemVozLight; kind < kItemVozLight + 3; ++kind) {
        lights += ent.gear->count(kind) > 0 || mine.count(kind) > 0 ? 1 : 0;
    }
    const float d = clampf(static_cast<float>(lights) * 0.05f + 0.07f, 0.0f, 0.4f);
    if (d <= 0) {
        return;
    }
    // Knocked out, it lies dark: its size waits in baseSize, which its
    // revival restores (a door or an item picked up meanwhile must not light
    // it again).
    const bool down = ent.health->full() && ent.health->hp == 0;
    auto* light = static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, ent.eid));
    if (light != nullptr && light->full()) {
        light->baseSize = V3f(d, d, 0);
        if (!down) {
            light->size = light->baseSize;
        }
        return;
    }
    const gx::Color3B tone = applyTone(Constants::getItemColor(kItemVozLight), 2.0f);
    const gx::Color4F color(tone.r / 255.0f, tone.g / 255.0f, tone.b / 255.0f, 0.0f);
    auto* made = new LightComponent(V3f(d, d, 0), V3f(0, 0, 0), color,
                                    LightComponent::kCastShadows | LightComponent::kTransient |
                                        LightComponent::kNoRemove);
    if (down) {
        made->size = V3f(0, 0, 0);
    }
    Entity::addComponent(LightComponent::cid, ent.eid, made);
    // The new light casts shadows of its own.
    RenderSystem::createShadows();
}

}  // namespace

void RenderSystem::setSkin(const System::Ent& ent)
{
    if (ent.render->empty()) {
        return;
    }
    const std::string& title = ent.profile->profile->getTitle();
    if (title == "Vod") {
        ent.render->skin = vodSkin(ent);
    } else if (title == "Voz") {
        dressVoz(ent);
    } else if (title == "Velle") {
        // A charge keeps its facing whichever way the dash carries it.
        if (ent.render->animName.find("charge") != std::string::npos) {
            ent.render->flags |= RenderComponent::kNoFlipX;
        } else {
            ent.render->flags &= ~RenderComponent::kNoFlipX;
        }
    }
}

// ---- tone levels ----------------------------------------------------------------------------------

Levels::Levels() = default;

void Levels::set(const ValTree& node)
{
    if (node.isNull()) {
        return;
    }
    const struct {
        const char* key;
        V2f Levels::*pair;
    } pairs[] = {
        {"levels", &Levels::levels},         {"levelsMin", &Levels::levelsMin},
        {"levelsMax", &Levels::levelsMax},   {"finalLevelsMin", &Levels::finalLevelsMin},
        {"finalLevelsMax", &Levels::finalLevelsMax}, {"colorBurn", &Levels::colorBurn},
        {"softLight", &Levels::softLight},   {"darkOffset", &Levels::darkOffset},
        {"lightScale", &Levels::lightScale}, {"lightStrength", &Levels::lightStrength},
        {"nightAmount", &Levels::nightAmount},
    };
    for (const auto& entry : pairs) {
        const ValTree& value = node.getChild(entry.key);
        if (!value.isNull()) {
            (this->*entry.pair).set(value.getStr(), ',');
        }
    }
    const struct {
        const char* key;
        float Levels::*value;
    } singles[] = {
        {"nightDuration", &Levels::nightDuration},
        {"sunsetWindow", &Levels::sunsetWindow},
        {"sunsetTime", &Levels::sunsetTime},
        {"shadows", &Levels::shadows},
    };
    for (const auto& entry : singles) {
        const ValTree& value = node.getChild(entry.key);
        if (!value.isNull()) {
            this->*entry.value = static_cast<float>(value.getFloat());
        }
    }
    const ValTree& north = node.getChild("lightNorth");
    if (!north.isNull()) {
        lightNorth = static_cast<int>(north.getInt());
    }
}

void RenderSystem::setLevels(int z)
{
    const ValTree& data = World::getData();
    _outdoor.set(data.query("defaults.shader.outdoor"));
    _indoor.set(data.query("defaults.shader.indoor"));
    const ValTree& style = World::getData(z);
    _outdoor.set(style.query("attributes.shader.outdoor"));
    _indoor.set(style.query("attributes.shader.indoor"));
}

const Levels& RenderSystem::getOutdoorLevels()
{
    return _outdoor;
}

const Levels& RenderSystem::getIndoorLevels()
{
    return _indoor;
}

void RenderSystem::setUniformTexture(int slot, gx::Texture2D* texture)
{
    if (slot < 0 || slot > 3) {
        return;
    }
    uniforms().tex[slot] = texture != nullptr ? texture->getName() : 0;
}

unsigned RenderSystem::getUniformTexture(int slot)
{
    return slot >= 0 && slot <= 3 ? uniforms().tex[slot] : 0;
}

// ---- lighting ---------------------------------------------------------------------------------

namespace {

// One pair of the tone tables as this frame's value: dark and light ends
// by lightness, indoor and outdoor by outdoorness.
float blendPair(const V2f Levels::*pair, float lightness)
{
    const V2f& in = _indoor.*pair;
    const V2f& out = _outdoor.*pair;
    return mix4f(_outdoorness, lightness, in.x, in.y, out.x, out.y);
}

gx::Vec2 mixVec(const gx::Vec2& a, const gx::Vec2& b, float t)
{
    return gx::Vec2(mixf(a.x, b.x, t), mixf(a.y, b.y, t));
}

float blendSingle(float Levels::*value)
{
    return mixf(_indoor.*value, _outdoor.*value, _outdoorness);
}

// A window coordinate pushed away from the centre as far as the layer's
// zoom pushes the picture.
float spreadByZoom(float p, float extent, float scale)
{
    if (scale <= 1.0f) {
        return p;
    }
    const float sign = p < extent * 0.5f ? -1.0f : 1.0f;
    return p + sign * (extent * 0.5f) * (scale - 1.0f) * 0.5f;
}

void sortLights(const Area& area, float flickerDraw)
{
    _lastSortedLights.swap(_sortedLights);
    _sortedLights.clear();
    if (area.outdoorness > 0) {
        SortedLight sun;
        sun.strength = 1.0f;
        _sortedLights.push_back(sun);
    }
    const bool dark = (area.flags & kFlagDark) != 0;
    const System::Ent* second = GameScene::hero(1);
    const uint32_t secondEid = second != nullptr ? second->eid : 0;
    const std::vector<uint32_t>& lit = Entity::getAll(LightComponent::cid);
    for (uint32_t eid : lit) {
        auto* light = static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, eid));
        const auto* position = static_cast<const PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
        if (light == nullptr || light->empty() || position == nullptr || position->empty()) {
            continue;
        }
        SortedLight entry;
        entry.eid = eid;
        entry.x = position->pos.x + light->offset.x;
        entry.y = position->pos.y + light->offset.y + position->pos.z + light->offset.z;
        entry.strength = clampf01(((light->size.x + light->size.y) * 0.5f - 0.1f) / 0.15f);
        entry.light = light;
        if (secondEid != 0 && eid == secondEid) {
            // The second hero carries a faint lamp, a full one when it is
            // the only light in a dim place; the opacity reaches the
            // shaders on the next frame.
            light->color.a = dark ? mixf(0.333f, 1.0f, _fluxAlpha) : 0.333f;
            if (lit.size() == 1 && (area.outdoorness < 0.5f || _isNight)) {
                light->color.a = 0.707f;
                entry.strength = 1.0f;
            }
            if (area.styleChar == '9') {
                entry.strength += 0.05f * flickerDraw;
            }
        }
        _sortedLights.push_back(entry);
    }
    _sortedLightRemovals = Entity::getRemovals(LightComponent::cid);
    introsort(_sortedLights.begin(), _sortedLights.end(), [](const SortedLight& a, const SortedLight& b) {
        return a.eid == 0 || a.strength > b.strength;
    });
    _lightsChanged = false;
    if (_sortedLights.size() != _lastSortedLights.size()) {
        _lightsChanged = true;
        return;
    }
    for (size_t i = _sortedLights.size(); i-- > 0;) {
        const SortedLight& now = _sortedLights[i];
        if (!(now == _lastSortedLights[i]) || (now.light != nullptr && (now.light->flags & LightComponent::kFlicker) != 0)) {
            _lightsChanged = true;
            return;
        }
    }
}

}  // namespace

void RenderSystem::findPrograms()
{
    forgetPrograms();
    // Asked every frame, on the front end's screens too, which draw with
    // none of them: programs still waiting to be built are left to their
    // turn, and the set is looked up afresh once the last is built.
    for (const std::string& name : kLitPrograms) {
        gx::GLProgramState* state = Kit::getBuiltShader(name);
        if (state != nullptr && state->getGLProgram() != nullptr) {
            // Held, so a program cache emptied under us leaves no dangling
            // pointer behind.
            state->getGLProgram()->retain();
            _shaders.push_back(state->getGLProgram());
        }
    }
}

void RenderSystem::forgetPrograms()
{
    for (gx::GLProgram* program : _shaders) {
        program->release();
    }
    _shaders.clear();
    if (_shaderCombine != nullptr) {
        _shaderCombine->release();
        _shaderCombine = nullptr;
    }
    // Without programs the lighting pass no longer runs to refresh the sorted
    // lights, whose entries point at light components that may go next.
    _sortedLights.clear();
    _lastSortedLights.clear();
}

size_t RenderSystem::getProgramCount()
{
    return _shaders.size();
}

const gx::GLProgram::UniformsHalvaron& RenderSystem::getUniforms()
{
    return uniforms();
}

void RenderSystem::animateLights(Area& area, double /*hour*/)
{
    if (_shaders.empty()) {
        return;
    }
    gx::GLProgram::UniformsHalvaron& block = uniforms();
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const gx::Size& buffer = Kit::getFramebufferSize();
    const gx::Layer* layer = GameScene::getMainLayer();
    const float scale = layer != nullptr ? layer->getScale() : 1.0f;
    const V3f& camera = Lens::getInsideCameraPos();
    const gx::Vec2 blendOffset(_blendCenter.x - camera.x, _blendCenter.y - camera.y);

    // The flicker changes every second tick and leaves the game's own
    // sequence where it was.
    float r1 = 0;
    float r2 = 0;
    {
        const Kit::DrandIndexGuard keep(static_cast<unsigned>((_tickSource != nullptr ? _tickSource() : 0) >> 1));
        r1 = drandf();
        r2 = drandf();
    }
    const float L = getLightness();

    const float t = clampf(L, 0.5f, 1.0f);
    const float u = clampf(_outdoorness, 0.25f, 1.0f);
    _dirtColorNow = applyTone(ColorHSV::shiftHue(_dirtColor, 0.1f), t * 0.162f * u);
    _waterColorNow = applyTone(ColorHSV::shiftHue(_waterColor, 0.1f), t * 0.25f * u);

    const float levels = blendPair(&Levels::levels, L);
    const float levelsMin = blendPair(&Levels::levelsMin, L);
    const float levelsMax = blendPair(&Levels::levelsMax, L);
    const float finalLevelsMin = blendPair(&Levels::finalLevelsMin, L);
    const float finalLevelsMax = blendPair(&Levels::finalLevelsMax, L);
    const float colorBurn = blendPair(&Levels::colorBurn, L);
    const float softLight = blendPair(&Levels::softLight, L);
    const float darkOffset = blendPair(&Levels::darkOffset, L);
    float lightScale = blendPair(&Levels::lightScale, L);
    float lightStrength = blendPair(&Levels::lightStrength, L);
    const float nightAmount = clampf01(blendPair(&Levels::nightAmount, L));
    const float sunsetWindow = blendSingle(&Levels::sunsetWindow);
    const float sunsetTime = blendSingle(&Levels::sunsetTime);
    const float shadows = blendSingle(&Levels::shadows);

    const float s = clampf01((0.5f - std::fabs(L - sunsetTime)) * 2.0f);
    const float g = sunsetWindow != 0 ? (s - (1.0f - sunsetWindow)) / sunsetWindow : 0.0f;
    const float sunset =
        clampf01(mixf(0.0f, static_cast<float>(std::sin(clampf01(g) * kPi * 0.5)), _outdoorness));

    _isNight = nightAmount > 0.25f;
    _maxShadowOpacity = clampi(static_cast<int>(shadows * 255.0f), 0, 255);

    if ((area.flags & kFlagDark) != 0) {
        lightScale *= mixf(1.0f, 0.375f, _fluxAlpha);
    }
    if (area.styleChar == '9') {
        lightScale += 0.05f * r1 - 0.05f;
    }
    double boss = 1.0;
    if (bossTimer > 0) {
        const double b = std::clamp(1.0 - bossTimer * 0.25, 0.01, 1.0);
        boss = mix(1.0 - _fluxAlpha, b, static_cast<double>(_fluxAlpha));
        lightStrength *= static_cast<float>(std::sin(boss * kPi * 0.5));
    }
    const auto B = static_cast<float>(boss);
    lightScale *= B;

    block.lights[0] = gx::Vec4(blendOffset.x / window.width, blendOffset.y / window.height,
                               reciprocal(kLightAspect * lightScale * scale), reciprocal(lightScale * scale));
    block.lights[1] = gx::Vec4(0, 0, 0, lightStrength);

    int written = 0;
    constexpr int kMaxEntityLights = 15;
    for (uint32_t eid : Entity::getAll(LightComponent::cid)) {
        if (written >= kMaxEntityLights) {
            break;
        }
        const auto* light = static_cast<const LightComponent*>(Entity::getComponent(LightComponent::cid, eid));
        // A light flat on either axis would divide by zero in the shaders;
        // it still casts shadows through the sorted list.
        if (light == nullptr || light->empty() || light->size.x == 0 || light->size.y == 0) {
            continue;
        }
        const PositionComponent& position = Entity::get<PositionComponent>(eid);
        float px = position.pos.x + light->offset.x - camera.x;
        float py = position.pos.y + light->offset.y - camera.y;
        px = spreadByZoom(px, window.width, scale);
        py = spreadByZoom(py, window.height, scale);
        float alpha = light->color.a;
        if ((light->flags & LightComponent::kTransient) == 0) {
            if ((light->flags & LightComponent::kBeingAdded) != 0) {
                alpha *= _fluxAlpha;
            }
            if ((light->flags & LightComponent::kBeingRemoved) != 0) {
                alpha *= 1.0f - _fluxAlpha;
            }
        }
        const int k = 1 + written;
        block.lights[2 * k] = gx::Vec4(px / window.width, py / window.height,
                                       1.0f / (light->size.x * scale * B * kLightAspect),
                                       1.0f / (light->size.y * scale * B));
        block.lights[2 * k + 1] = gx::Vec4(1.0f - light->color.r, 1.0f - light->color.g, 1.0f - light->color.b, alpha);
        ++written;
    }
    for (int i = 2 * (1 + written); i < gx::GLProgram::kMaxHalvaronLights; ++i) {
        block.lights[i] = gx::Vec4(0, 0, 0, 0);
    }
    block.res = gx::Vec4(buffer.width, buffer.height, (camera.x + (layer != nullptr ? layer->getPositionX() : 0)) / buffer.width,
                         (camera.y - (layer != nullptr ? layer->getPositionY() : 0)) / buffer.height);
    block.llld = gx::Vec4(levels, levelsMin, levelsMax, darkOffset);
    block.numLights = 1 + written;
    block.csnt = gx::Vec4(colorBurn, softLight, nightAmount, sunset);

    for (gx::GLProgram* program : _shaders) {
        program->setHalvaronUniforms(block);
    }
    if (_shaderCombine != nullptr) {
        _shaderCombine->setUniformVec2("finalLevels", gx::Vec2(finalLevelsMin, finalLevelsMax));
    }
    sortLights(area, r2);
}

const std::vector<SortedLight>& RenderSystem::getSortedLights()
{
    // The lights are sorted once a frame, in the lighting pass; an area torn
    // down and another built before the next frame (its shadows placed at
    // once) would otherwise read the old area's freed light components. A
    // light gone since keeps its entry but lights nothing.
    const uint64_t removals = Entity::getRemovals(LightComponent::cid);
    if (removals != _sortedLightRemovals) {
        for (SortedLight& entry : _sortedLights) {
            if (entry.light != nullptr && Entity::getComponent(LightComponent::cid, entry.eid) != entry.light) {
                entry.light = nullptr;
            }
        }
        _sortedLightRemovals = removals;
    }
    return _sortedLights;
}

bool RenderSystem::haveLightsChanged()
{
    return _lightsChanged;
}

bool RenderSystem::isNight()
{
    return _isNight;
}

int RenderSystem::getMaxShadowOpacity()
{
    return _maxShadowOpacity;
}

void RenderSystem::setDirtColor(const gx::Color3B& color)
{
    _dirtColor = color;
}

void RenderSystem::setWaterColor(const gx::Color3B& color)
{
    _waterColor = color;
}

const gx::Color3B& RenderSystem::getDirtColor()
{
    return _dirtColor;
}

const gx::Color3B& RenderSystem::getWaterColor()
{
    return _waterColor;
}

const gx::Color3B& RenderSystem::getDirtShadowColor()
{
    return _dirtColorNow;
}

const gx::Color3B& RenderSystem::getWaterShadowColor()
{
    return _waterColorNow;
}

void RenderSystem::setHeroLightManual(bool manual)
{
    _heroLightManual = manual;
}

void RenderSystem::setHeroLightExact(bool exact)
{
    _heroLightExact = exact;
}

void RenderSystem::setTickSource(int (*tick)())
{
    _tickSource = tick;
}

void RenderSystem::setFocalPoint(const gx::Vec2& point)
{
    if (_shaderCombine == nullptr) {
        if (!Kit::hasGLContext()) {
            return;
        }
        _shaderCombine = Kit::getShader("Combine");
        if (_shaderCombine == nullptr) {
            return;
        }
        _shaderCombine->retain();
    }
    const gx::Size& buffer = Kit::getFramebufferSize();
    const V3f& camera = Lens::getInsideCameraPos();
    _shaderCombine->setUniformVec2("center",
                                   gx::Vec2((point.x - camera.x) / buffer.width, (point.y - camera.y) / buffer.height));
}

void RenderSystem::setHeroPos(double dt, const gx::Vec2& h)
{
    if (_heroLightManual) {
        return;
    }
    const auto p = static_cast<float>(Kit::pixel());
    if (StorySystem::isWaitingForInput()) {
        gx::Vec2 target;
        for (uint32_t eid : Entity::getAll(DialogueComponent::cid)) {
            const DialogueComponent& dialogue = Entity::get<DialogueComponent>(eid);
            if (dialogue.empty() || dialogue.type == 2 || dialogue.layer == nullptr || !dialogue.layer->isVisible()) {
                continue;
            }
            const V3f& pos = Entity::get<PositionComponent>(eid).pos;
            target = gx::Vec2(pos.x, pos.y + dialogue.height + 0.5f * dialogue.layer->getContentSize().height);
            break;
        }
        if (target.x != 0 || target.y != 0) {
            const gx::Vec2 focal = mixVec(_blendCenter, target, static_cast<float>(dt));
            setFocalPoint(focal);
            _blendCenter = focal;
            return;
        }
    }
    setFocalPoint(gx::Vec2(h.x, h.y + 22 * p));
    const gx::Vec2 lightPoint(h.x, h.y + 6 * p);
    if (_heroLightExact) {
        _blendCenter = lightPoint;
        return;
    }
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const float hw = window.width * 0.5f;
    const float hh = window.height * 0.5f;
    const float dx = h.x - hw;
    const float dy = lightPoint.y - hh;
    float t = 0;
    if (std::fabs(dx) > std::fabs(dy + 10 * p)) {
        t = hw > 0 ? std::fabs(dx) / hw : 0.0f;
    } else {
        t = hh > 0 ? std::fabs(dy + 10 * p) / hh : 0.0f;
    }
    gx::Vec2 target = lightPoint;
    if (t <= 0.707f) {
        // Near the middle the light is pulled towards the window's centre.
        const auto pull = static_cast<float>(1.0 - 0.5 * std::sin(t * kPi));
        target = gx::Vec2(hw + dx * pull, hh + dy * pull);
    }
    double r = gx::Director::getInstance()->getAnimationInterval();
    const double k = dt * 0.1 * 15;
    if (k != 0) {
        r = 2 * r < k ? r : k;
    }
    if (Flux::isFluxing()) {
        r *= 2;
    }
    _blendCenter = mixVec(_blendCenter, target, static_cast<float>(r));
}

// ---- setters ----------------------------------------------------------------------------------

void RenderSystem::setPerformance(int level)
{
    const int previous = _performanceOption;
    _performanceOption = clampi(level, 0, 2);
    _doBlur = _performanceOption == 0 ? 1 : 0;
    if (level != previous && Entity::count() > 0) {
        // Shadows take their programs when they are made.
        for (uint32_t eid : Entity::getAll(ShadowComponent::cid)) {
            auto* shadow = static_cast<ShadowComponent*>(Entity::getComponent(ShadowComponent::cid, eid));
            if (shadow != nullptr && shadow->full()) {
                shadow->enableShader(_doBlur == 1);
            }
        }
    }
}

int RenderSystem::getPerformance()
{
    return _performanceOption;
}

int RenderSystem::getBlur()
{
    return _doBlur;
}

void RenderSystem::setReflectivity(float reflectivity)
{
    _reflectivity = clampf(reflectivity, 0.0f, 1.0f);
}

void RenderSystem::setFluxAlpha(float alpha)
{
    _fluxAlpha = alpha;
}

float RenderSystem::getFluxAlpha()
{
    return _fluxAlpha;
}

void RenderSystem::setBlendCenter(const gx::Vec2& center)
{
    _blendCenter = center;
}

const gx::Vec2& RenderSystem::getBlendCenter()
{
    return _blendCenter;
}

void RenderSystem::setCountdown(int seconds)
{
    _countdownTimer = seconds > 0 ? seconds : 0.0;
}

bool RenderSystem::hasCountdown()
{
    return _countdownTimer > 0.0;
}

void RenderSystem::setLivingGlowTimer(double seconds)
{
    _livingGlowTimer = seconds;
    _livingGlowDuration = seconds;
}

gx::Vec2& RenderSystem::getParallax()
{
    return _parallax;
}

int RenderSystem::getVerbosity()
{
    return _verbosity;
}

double rendersystem::currentHour()
{
    return Game::getHour();
}

void rendersystem::setSortedLights(const std::vector<SortedLight>& lights)
{
    _sortedLights = lights;
    _sortedLightRemovals = Entity::getRemovals(LightComponent::cid);
}

void rendersystem::setMaxShadowOpacity(int opacity)
{
    _maxShadowOpacity = opacity;
}

void rendersystem::setShadowColors(const gx::Color3B& dirt, const gx::Color3B& water)
{
    _dirtColorNow = dirt;
    _waterColorNow = water;
}

Levels& rendersystem::outdoorLevels()
{
    return _outdoor;
}

void RenderSystem::setVerbosity(int level)
{
    _verbosity = level;
    if (level == 0) {
        GameScene::setTickLabel("", 255);
        GameScene::setAreaLabel("", 255);
        GameScene::setCameraLabel("", 255);
    }
    // Level 3 dims every sprite so the overlays stand out.
    const uint8_t opacity = level == 3 ? 160 : 255;
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
        if (render == nullptr || render->empty()) {
            continue;
        }
        if (render->sprite != nullptr) {
            render->sprite->setOpacity(opacity);
        }
        if (render->label != nullptr) {
            render->label->removeFromParentAndCleanup(true);
            render->label->release();
            render->label = nullptr;
        }
    }
    for (uint32_t eid : Entity::getAll(CollisionComponent::cid)) {
        auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
        if (collision != nullptr && collision->debugNode != nullptr) {
            collision->debugNode->setVisible(level > 1);
        }
    }
    Anims::showTileZs(level == 4);
}

void RenderSystem::setAttributes(const V3i& pos)
{
    const Area& area = Area::area(pos);
    setLevels(pos.z);
    _outdoorness = area.outdoorness;
    _lightness = area.lightness;
    _dirtColor = area.getColor(0, gx::Color3B::BLACK);
    _waterColor = area.getColor(4, gx::Color3B::BLACK);
}

void RenderSystem::setOutdoorness(float outdoorness)
{
    _outdoorness = outdoorness;
}

void RenderSystem::setLightness(float lightness)
{
    _lightness = lightness;
}

float RenderSystem::getLightness()
{
    if (_outdoorness > 0.0f && !World::isClear()) {
        return mixf(_lightness, _lightness * static_cast<float>(Game::getLight()), _outdoorness);
    }
    return _lightness;
}

void RenderSystem::setBossTimer(double seconds)
{
    bossTimer = seconds;
}

double RenderSystem::getBossTimer()
{
    return bossTimer;
}
