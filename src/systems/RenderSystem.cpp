// Entity presentation.
//
//   state          the file-local values the frame pass and its setters share
//   frame pass     animate and its per-entity steps: movement animation,
//                  flips, reflection, animation frames, living glow, placement
//   status         the permadeath clock, the modified-data mark, the countdown
//   keys and z     getAnimKey, getAutoZ, setAutoZ, pauseAnimation
//   tone levels    Levels, setLevels, the lighting block's textures
//   setters        performance, verbosity, timers, flux alpha, lightness
#include "systems/RenderSystem.h"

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
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "actions/GXAnimation.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"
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

gx::GLProgram::UniformsHalvaron& uniforms()
{
    static gx::GLProgram::UniformsHalvaron block;
    return block;
}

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

void animateFrames(System::Ent& ent, double dt)
{
    RenderComponent& render = *ent.render;
    gx::Animation* animation = currentAnimation(ent);
    if (animation == nullptr) {
        return;
    }
    double elapsed = render.animTime + dt;
    double duration = animation->getDuration();
    const float speed = ent.move->speedScale;
    if (ent.move->full() && speed != 0 && speed != 1 && render.animName.compare(0, kStringRun.size(), kStringRun) == 0) {
        // Run cycles follow the speed at half strength.
        duration /= clampf(mixf(speed, 1.0f, 0.5f), 0.5f, 2.0f);
    }
    if (elapsed > duration) {
        if (render.animLoops > 0) {
            --render.animLoops;
        }
        if (render.animLoops != 0) {
            elapsed -= duration;
        } else {
            const bool switches = !render.nextAnimName.empty() && render.nextAnimName != render.animName;
            const std::string next = render.nextAnimName;
            const int nextLoops = render.nextAnimLoops;
            const double kept = elapsed;
            render.setAnimation(next, nextLoops);
            if (switches) {
                animation = currentAnimation(ent);
                elapsed = 0;
            } else {
                elapsed = kept;
            }
            if ((render.flags & RenderComponent::kNextAnimInputLocked) != 0) {
                render.flags &= ~RenderComponent::kNextAnimInputLocked;
                render.flags |= RenderComponent::kAnimInputLocked;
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
    }
    render.setRects(ent);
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

void RenderSystem::animate(double frameTime, double alpha)
{
    const double dt = frameTime;
    const bool paused = Game::isPaused();
    const FluxType type = Flux::getType();
    const bool fluxing = Flux::isFluxing() && type != kFluxPause && type != kFluxGear;
    const float psychedelic = Lens::Psychedelic::getStrength();
    Area& area = Area::area();

    if (!paused) {
        bossTimer = std::max(bossTimer - dt, 0.0);
    }
    if (_livingGlowTimer > 0) {
        _livingGlowTimer = std::clamp(_livingGlowTimer - dt, 0.0, _livingGlowDuration);
    }
    showStatusLabels(type);
    runCountdown(dt, type);

    // A copy: an entity's step may not add or remove render components, but
    // the label and footstep calls reach code that could.
    const std::vector<uint32_t> drawn = Entity::getAll(RenderComponent::cid);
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
        animateFrames(ent, dt);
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

namespace {
gx::Vec2 blendCenter;
}  // namespace

void RenderSystem::setBlendCenter(const gx::Vec2& center)
{
    blendCenter = center;
}

const gx::Vec2& RenderSystem::getBlendCenter()
{
    return blendCenter;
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

void RenderSystem::setVerbosity(int level)
{
    _verbosity = level;
}

int RenderSystem::getVerbosity()
{
    return _verbosity;
}

void RenderSystem::setAttributes(const V3i& pos)
{
    const Area& area = Area::area(pos);
    _outdoorness = area.outdoorness;
    _lightness = area.lightness;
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
