// The scene build of the current area (Area::create) and its two masks.
//
// The build drives the music, the render, door and move systems, the
// effects, the transitions and the map of the play scene, all of which
// stand above the area room; it lives here, with the play scene it fills.
//
// Order matters twice over: later steps read what earlier ones made (the
// masks draw every sprite made before them), and every draw from the seeded
// table continues from the area's own position in it, so the same area with
// the same inventory always comes out the same.
//
// Sections: helpers; music and set-up reads; tiles and layers; exits;
// decals; light beams; weather and atmosphere; map and finish; masks.
#include "area/Area.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "services/Kit_sound.h"
#include "play/AreaTiles.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXRenderTexture.h"
#include "services/Steam.h"
#include "systems/DoorSystem.h"
#include "systems/ExitSystem.h"
#include "systems/InputSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/AreaPatterns.h"
#include "world/World.h"

namespace {

// ---- helpers ---------------------------------------------------------------------------------

constexpr int kShipDeckZ = -2;
constexpr uint64_t kConstantDamageIce = 0x1000000;
constexpr uint64_t kConstantDamageFear = 0x8000000;
constexpr StatType kStatDungeonsEntered = 4;
constexpr ItemType kItemFlaskFull2Type = 147;  // flask 2, full

const gx::Color3B kSunlight = rgb(0xfff2e0u);
const gx::Color3B kCoolLight = rgb(0xdfcde5u);
const gx::Color3B kShipLight = rgb(0xc4dde5u);

// ---- the masks' invisible tiles ------------------------------------------------------------------

// The mask sprites drawn for the pass under way; they exist only for it.
std::vector<Sprite*> invisibleTiles;

// A mask sprite over every tile of the kinds, north row first and each row
// east to west, each drawn into the render target in use at once.
void renderInvisibleTiles(Area& area, const std::vector<TileType>& kinds)
{
    gx::Node* layer = GameScene::getMainLayer();
    const float p = static_cast<float>(Kit::pixel());
    for (int y = area.height - 1; y >= 0; --y) {
        for (int x = area.width - 1; x >= 0; --x) {
            if (!Blocks::is(area.pos, x, y, kinds)) {
                continue;
            }
            const V3f at = tilePoint(x, y);
            Sprite* sprite = Kit::sprite(nullptr, "TileMask.png", true, gx::Vec2(at.x * p, at.y * p),
                                         gx::Vec2(0.5f, 0.0f), layer, 0, gx::Color3B::WHITE);
            sprite->visit();
            invisibleTiles.push_back(sprite);
        }
    }
}

void clearInvisibleTiles()
{
    for (Sprite* sprite : invisibleTiles) {
        sprite->removeFromParentAndCleanup(true);
    }
    invisibleTiles.clear();
}

// Mask textures kept from earlier builds. Making a frame-buffer-sized
// texture costs far more than clearing one (the driver allocates and fills
// megabytes), and an area is rebuilt at every visit, so a texture no area
// holds any more is cleared and drawn again. Areas alive at once (the two
// of a slide) each keep their own.
struct PooledMask {
    gx::RenderTexture* texture;
    int width;
    int height;
};
std::vector<PooledMask> maskPool;
constexpr size_t kMaskPoolSize = 4;

bool onlyPooled(const PooledMask& mask)
{
    return mask.texture->getReferenceCount() == 1;
}

// A w x h render texture retained for the caller: a free pooled one, else a
// new one (then pooled when there is room). Null when none can be made.
gx::RenderTexture* takeMaskTexture(int w, int h)
{
    for (const PooledMask& mask : maskPool) {
        if (mask.width == w && mask.height == h && onlyPooled(mask)) {
            mask.texture->retain();
            return mask.texture;
        }
    }
    // Free textures of another size will not be asked for again soon.
    maskPool.erase(std::remove_if(maskPool.begin(), maskPool.end(),
                                  [&](const PooledMask& mask) {
                                      if ((mask.width == w && mask.height == h) || !onlyPooled(mask)) {
                                          return false;
                                      }
                                      mask.texture->release();
                                      return true;
                                  }),
                   maskPool.end());
    // Made here rather than autoreleased, so that it is free for the next
    // build as soon as its area lets go, not only after the next frame.
    auto* texture = new gx::RenderTexture();
    if (!texture->initWithWidthAndHeight(w, h, gx::Texture2D::PixelFormat::RGBA8888)) {
        texture->release();
        return nullptr;
    }
    if (maskPool.size() < kMaskPoolSize) {
        texture->retain();
        maskPool.push_back({texture, w, h});
    }
    return texture;
}

// One mask: a frame-buffer-sized texture holding the invisible tiles and
// every sprite whose render flags have the mask's bit, each drawn at its
// entity's position with global z 0 and then put back exactly as it was.
// Null, with one log line, when the texture cannot be made.
gx::Node* renderMask(Area& area, uint32_t maskFlag, const std::vector<TileType>* tiles, bool needsPosition,
                     const char* what)
{
    const gx::Size& size = Kit::getFramebufferSize();
    gx::RenderTexture* texture = takeMaskTexture(static_cast<int>(size.width), static_cast<int>(size.height));
    if (texture == nullptr) {
        Kit::log("[%d] Area %d,%d,%d: no %s mask, a %dx%d render texture could not be made", Tick::getTick(),
                 area.pos.x, area.pos.y, area.pos.z, what, static_cast<int>(size.width),
                 static_cast<int>(size.height));
        return nullptr;
    }
    texture->beginWithClear(0, 0, 0, 0);
    if (tiles != nullptr) {
        renderInvisibleTiles(area, *tiles);
    }
    const float p = static_cast<float>(Kit::pixel());
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        const RenderComponent& render = System::Ent::getRender(eid);
        if (render.empty() || (render.flags & maskFlag) == 0 || render.sprite == nullptr) {
            continue;
        }
        const PositionComponent& position = System::Ent::getPosition(eid);
        Sprite* sprite = render.sprite;
        const float z = sprite->getGlobalZOrder();
        const gx::Vec2 before = sprite->getPosition();
        sprite->setGlobalZOrder(0);
        if (!needsPosition || position.full()) {
            sprite->setPosition(position.pos.x * p, position.pos.y * p);
        }
        sprite->visit();
        // Back where it stood: the sprite's position is already in the world
        // layer's space, so adding the layer's offset would shift it.
        sprite->setPosition(before);
        sprite->setGlobalZOrder(z);
    }
    texture->end();
    gx::Director::getInstance()->getRenderer()->render();
    clearInvisibleTiles();
    return texture;
}

gx::Texture2D* maskTexture(gx::Node* mask)
{
    auto* texture = static_cast<gx::RenderTexture*>(mask);
    return texture != nullptr && texture->getSprite() != nullptr ? texture->getSprite()->getTexture() : nullptr;
}

// ---- steps of the build -------------------------------------------------------------------------

// Step 4: a double boss room's music and lock follow the living boss.
void prepareDoubleBossRoom(Area& area)
{
    if ((area.flags & (kFlagBeforeBoss | kFlagBoss)) != 0) {
        area.ambienceFilename = "SilenceStereo.wav";
    }
    if ((area.flags & kFlagBeforeBoss) == 0) {
        return;
    }
    const uint32_t boss = System::Ent::findBoss();
    if (boss != 0 && System::Ent::getHealth(boss).hp > 0) {
        area.addFlags(kFlagLocked);
        area.removeLoopPosition("BeforeBoss");
    } else {
        area.clearFlags(kFlagLocked);
    }
}

// Steps 5 and 6: the music, held back in an unfinished boss fight.
void startMusic(Area& area, FluxType flux)
{
    area.setAmbienceFilename();
    if (flux != kFluxEnding) {
        MusicSystem::setMusicFile(area.ambienceFilename);
    }
    if (!MusicSystem::isPlaying()) {
        area.setMusicIndexParam(static_cast<float>(area.ambienceIndex));
    }
    bool defeated = World::getBossStatus(Constants::getLevelZ(area.pos.z)) == BossStatus::defeated;
    if (area.styleChar == 'T' && World::getStyleKey(area.pos.z) == "tower3") {
        defeated = false;  // the tower's last boss counts as never beaten here
    }
    if (flux != kFluxEnding && (area.flags & kFlagBoss) != 0 && !defeated && area.getCompletionFactor() < 1 &&
        (area.flags & kFlagSwordless) == 0 && !area.hasName("Kiel")) {
        MusicSystem::setSilenceTimer(0);
        MusicSystem::pause(true);
        RenderSystem::setBossTimer(4);
    }
}

// Steps 8 and 9: water depth and ground reflectivity.
void setGroundLooks(const Area& area)
{
    const ValTree& depth = area.attributes->getChild("waterDepth");
    Area::waterDepth = static_cast<float>(depth.isNull() ? World::getData().query("defaults.waterDepth").getFloat()
                                                         : depth.getFloat());
    const ValTree& reflective = area.data->query("ground.reflective");
    RenderSystem::setReflectivity(reflective.isNull() ? 1.0f : static_cast<float>(reflective.getFloat()));
    ReflectionComponent::setRipple(reflective.isNull());
}

// Step 11: the ship bridge's windows over the sky.
void createShipWindows(Area& area)
{
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const TileType t = Blocks::get(area.pos, x, y);
            const TileType above = Blocks::get(area.pos, x, y + 1);
            const TileType below = Blocks::get(area.pos, x, y - 1);
            const TileType left = Blocks::get(area.pos, x - 1, y);
            if ((t != kTileSky && below == kTileSky && above != kTileSkyEmpty) ||
                (t == kTileSkyEmpty && below != kTileSkyEmpty)) {
                area.autoEntity("window", x, y);
            }
            if (t != kTileSky && t != kTileSkyEmpty && (left == kTileSky || left == kTileSkyEmpty)) {
                area.autoEntity("windowL", x, y);
            }
        }
    }
}

// Step 14: the stairs along the way to the boss.
void createBossRouteStairs(Area& area, FluxType flux, uint64_t dungeonFlags)
{
    const int z = area.pos.z;
    if (flux == kFluxOutro || flux == kFluxSegue || (area.flags & kFlagSwordless) != 0 ||
        RenderSystem::hasCountdown() || !Constants::isLevel(Constants::getLevelZ(z)) ||
        Constants::isUndergroundEntrance(z)) {
        return;
    }
    const V3i beforeBoss =
        (area.flags & (kFlagEntrance | kFlagBeforeBoss)) != 0 ? World::findBeforeBoss(z) : V3i::INVALID;
    if (!beforeBoss.isValid()) {
        return;
    }
    if ((area.flags & kFlagEntrance) != 0 && GameScene::hasMapPos(beforeBoss, 2) && Constants::isLevel(z)) {
        area.createStairsTile(area.centerX + 2, area.centerY + 2);
    } else if ((area.flags & kFlagBeforeBoss) != 0 && area.styleChar != '8' && area.visited &&
               (dungeonFlags & kDungeonDoubleBossRoom) == 0) {
        area.createStairsTile(area.centerX - 4, area.centerY - 5);
    }
}

// Step 15: items dropped on earlier visits lie where they fell; hidden ones
// get their scan marker.
void restoreItemRecords(Area& area)
{
    const std::vector<ItemStatus> records = area.itemStatuses;
    for (const ItemStatus& record : records) {
        if (record.item != 0 && record.type == ItemStatus::dropped) {
            area.createItem(record.item, record.pos, false, V3f(), 0);
        } else if (record.type == ItemStatus::hidden) {
            area.scanLocation(record.pos, record.index);
        }
    }
}

// Step 17: one exit per side, whether or not a door leads on.
void createExits(Area& area)
{
    ExitSystem::forgetLock();  // they are made open, whatever the area before left locked
    const float w = area.size.x;
    const float h = area.size.y;
    const gx::Rect& m = area.margin;
    for (int d = kDirSouth; d <= kDirEast; ++d) {
        const auto side = static_cast<CompassDir>(d * 2);
        V3f p;
        V3f s(0, 0, 30);
        if (side == kCompassS || side == kCompassN) {
            s.x = w - 2 * m.origin.x;
            if (side == kCompassS) {
                s.y = m.origin.y;
                p = V3f(w / 2, 0, 0);
            } else {
                s.y = h - m.origin.y - m.size.height;
                p = V3f(w / 2, h - s.y, 0);
            }
        } else {
            s = V3f(m.origin.x, h, 30);
            p = V3f(side == kCompassE ? w - m.origin.x / 2 : m.origin.x / 2, 0, 0);
        }
        const DungeonDoor& door = area.getDoor(side);
        V3i target = area.pos;
        addCompassDir(side, target.x, target.y);
        if (!door.isValid()) {
            target = V3i::INVALID;
        }
        const uint32_t eid = Entity::create();
        if (eid == 0) {
            continue;
        }
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(p));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kExit, 0, s, 0, 0));
        Entity::addComponent(ExitComponent::cid, eid, new ExitComponent(target, kFluxSlide));
        area.entities.push_back(eid);
    }
}

// Step 19: decals kept from earlier visits, found again by the area's key.
void restoreSavedSprites(Area& area)
{
    gx::Layer* layer = GameScene::getMainLayer();
    void* const key = reinterpret_cast<void*>(static_cast<uintptr_t>(area.pos.hashVP()));
    for (const SavedSprite& saved : area.savedSprites) {
        Sprite* sprite = Kit::spriteBlend(saved.frame, saved.frameName, false, saved.position, gx::Vec2(0.5f, 0.5f),
                                          layer, saved.globalZOrder, gx::Color3B::WHITE);
        sprite->setFlippedX(saved.flippedX);
        sprite->setFlippedY(saved.flippedY);
        sprite->setScaleX(saved.scaleX);
        sprite->setScaleY(saved.scaleY);
        sprite->setColor(saved.color);
        sprite->setOpacity(static_cast<uint8_t>(saved.opacity));
        sprite->setRotation(saved.rotation);
        sprite->setUserData(key);
    }
}

// ---- light beams ----------------------------------------------------------------------------

// The sunbeams through the trees or the sky: how many, where and how strong
// all come from the tiles' stored bytes.
void createSunbeams(Area& area)
{
    const V3i& at = area.pos;
    const int r = Blocks::getRand2(at, 7, 7);
    bool beams = false;
    if (at.z > 0) {
        beams = r <= 199 || !area.hasNames() || (area.flags & kFlagInterest) != 0;
    } else {
        beams = r <= 199 && isStyleDark(area.style);
    }
    if (!beams) {
        beams = isStyleLight(area.style) &&
                static_cast<float>(area.getTileCount(kTileTree)) >= 0.1f * static_cast<float>(area.width * area.height);
    }
    if (!beams) {
        return;
    }
    const float a = Blocks::getRand1f(at, 3, 3);
    const float b = Blocks::getRand2f(at, 3, 3);
    const float c = Blocks::getRand3f(at, 3, 3);
    const float d = Blocks::getRand1f(at, 3, 4);
    const float e = Blocks::getRand2f(at, 2, 0);
    const float f = Blocks::getRand3f(at, 0, 2);
    const float g = Blocks::getRand1f(at, 0, 1);
    float strength = 0.509f + 0.309f * g;
    if (area.styleChar == '9') {
        strength *= 0.618f;
    }
    const int n = (r % 3) + 1;
    const float spacing = 0.2f + 0.1f * a;
    const float x0 = 0.2f + 0.6f * b;
    const float dd = 3 * d;
    const float width = 0.4f + 0.4f * static_cast<float>(3 - n) / 3 + 0.2f * f;
    for (int k = 0; k < n; ++k) {
        const float x = x0 + static_cast<float>(k) * spacing;
        if (x >= 1) {
            continue;  // off the area's east edge; the next ones are tested on their own
        }
        const float y = 0.4f + 0.3f * c + 0.2f * Blocks::getRand2f(at, 4 + k, 2);
        const float rotation = (20 - static_cast<float>(n) * dd) * e - 10 + static_cast<float>(k) * dd;
        area.createLightBeam(x, y, rotation, width, strength, kSunlight);
        if (Blocks::getRand2(at, 7, k) <= 127) {
            const float sign = Blocks::getRand2(at, 8, k) > 127 ? 1.0f : -1.0f;
            area.createLightBeam(x + sign * 0.125f * width, y, rotation, 0.1f, strength, kSunlight);
        }
    }
}

// Step 21: the first case that applies, and no other.
void createLightBeams(Area& area, FluxType flux)
{
    const int z = area.pos.z;
    if ((area.flags & kFlagGate) != 0 || area.getItem() == kItemSword || Constants::isSecret(z) ||
        Constants::isStore(z) || Constants::isInterest(z)) {
        area.createLightBeam(0.485f, 0.5f, -7, 1, 0.618f, kSunlight);
    } else if ((area.flags & kFlagBoss) != 0 && area.styleChar != '8') {
        const int r2 = Blocks::getRand2(area.pos, 1, 1);
        const int r3 = Blocks::getRand3(area.pos, 1, 1);
        const gx::Color3B base = area.colors.size() > 4 ? area.colors[4] : gx::Color3B::WHITE;
        const ColorHSV hsv(base);
        area.createLightBeam(0.5f, 0.5f, 0, 3.907f, 0.358f, ColorHSV::toRGB(hsv.h, 0.71f, 0.4f));
        area.createLightBeam(0.23f, 0.68f, static_cast<float>(-35 - 5 * (r2 % 3)), 0.107f,
                             0.618f - 0.1f * static_cast<float>(r3 % 3), kCoolLight);
        area.createLightBeam(0.77f, 0.67f, static_cast<float>(35 + 5 * (r3 % 3)), 0.107f,
                             0.618f - 0.1f * static_cast<float>(r2 % 3), kCoolLight);
    } else if (z == kShipDeckZ && area.pattern == kPatternShipSmith && firstHeroGear().count(kItemDroidsmith) == 0) {
        area.createLightBeam(0.33f, 0.5f, -40, 0.707f, 0.618f, kCoolLight);
        area.createLightBeam(0.67f, 0.5f, 40, 0.707f, 0.618f, kCoolLight);
    } else if (area.pattern == kPatternVelleVelle) {
        area.createLightBeam(0.33f, 0.5f, 3, 0.618f, 0.618f, kCoolLight);
        area.createLightBeam(0.67f, 0.5f, 10, 0.35f, 0.5f, kCoolLight);
        area.createLightBeam(0.8f, 0.5f, 10, 0.05f, 0.4f, kCoolLight);
    } else if (Constants::isUndergroundEntrance(z) && area.pos.y == 0) {
        area.createLightBeam(0.29f, 0.5f, -10, 0.207f, 0.4f, kCoolLight);
        area.createLightBeam(0.27f, 0.5f, -10, 0.07f, 0.3f, kCoolLight);
    } else if (area.pattern == kPatternShipBridge && flux == kFluxOutro) {
        area.createLightBeam(0.27f, 0.5f, -45, 0.07f, 0.5f, kShipLight);
        area.createLightBeam(0.24f, 0.4f, -45, 0.207f, 0.533f, kShipLight);
        area.createLightBeam(0.28f, 0.2f, -45, 0.107f, 0.518f, kShipLight);
    } else {
        createSunbeams(area);
    }
}

// ---- weather and atmosphere ------------------------------------------------------------------

// Lightning flashes while the storm's area is current and outdoors.
void scheduleLightning(const V3i& at)
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return;
    }
    const float first = 1.618f * static_cast<float>(drand(4) + 1);
    const float interval = 1.618f * static_cast<float>(drand(4) + 4);
    const auto repeats = static_cast<unsigned>(drand(3));
    layer->unschedule("lightningFlashes");
    layer->schedule(
        [at, layer](float) {
            if (Area::area().outdoorness <= 0) {
                layer->unschedule("lightningFlashes");
            } else if (World::getPos() == at) {
                Anims::lightningFlash(0.01f, static_cast<int>(drand(40) + 20));
            }
        },
        interval, repeats, first, "lightningFlashes");
}

// Step 23.
void startWeather(Area& area)
{
    const int kind = World::getWeatherType();
    if (area.outdoorness > 0 && !Flux::is(std::vector<FluxType>{kFluxEnding, kFluxOutro})) {
        if (kind == 0) {
            return;
        }
        const float sign = Game::getWindVector().x > 0 ? 1.0f : -1.0f;
        const char* loop = nullptr;
        if (kind == 1 || kind == 2) {
            const float u1 = drandf01();
            const float u2 = drandf01();
            if (kind == 1) {
                Anims::rain(area, 0.75f + 0.25f * u1, sign * 0.2f * u2, 1.25f, 0.5f);
                loop = "rain1";
            } else {
                Anims::rain(area, 0.75f + 0.25f * u1, sign * 0.3f * u2, 1.5f, 1.0f);
                loop = "rain2";
            }
        } else if (kind == 3 || kind == 4) {
            const float u1 = drandf01();
            const float u2 = drandf01();
            const float u3 = drandf01();
            const float u4 = drandf01();
            const float drift = kind == 3 ? 0.25f + 0.5f * u2 : 0.25f + 0.75f * u2;
            Anims::rain(area, 0.75f + 0.25f * u1, sign * drift, 1.5f + u3, 1.5f + 0.5f * u4);
            loop = "rain4";
        }
        if (loop != nullptr) {
            Profile::get(kCommon)->playSound(loop, true, 0, false);
        }
        if (kind == 4) {
            scheduleLightning(area.pos);
        } else if (kind == 5) {
            const float u1 = drandf01();
            const float u2 = drandf01();
            Anims::snow(sign * 0.1f * u2, 0.21f + 0.05f * u1, 0.5f);
        }
        return;
    }
    // Indoors in a storm: the rain is heard through the stairs up.
    if (area.exitDest.isValid() && (kind == 3 || kind == 4) && Area::area(area.exitDest).outdoorness > 0 &&
        !(area.hiddenStairs == V3i())) {
        area.loopPositions["RainInside.wav"] = gx::Vec2((static_cast<float>(area.hiddenStairs.x) + 0.5f) * Area::blockSize.x,
                                                        static_cast<float>(area.hiddenStairs.y) * Area::blockSize.y);
    }
}

// Step 24: three gradient layers tinted by the area's water.
void startAtmosphere(const Area& area)
{
    ColorHSV hsv(area.getColorMix(4, area.centerX, area.centerY));
    hsv.v = (area.constantDamage & kConstantDamageIce) != 0 ? 0.5f : 1.0f;
    const gx::Color3B c = hsv.toRGB();
    Anims::Atmosphere base;
    base.quadrant = 2;
    base.color = c;
    base.vector = gx::Vec2(0, -1);
    base.rotation = 7 * drandf();
    base.startOpacity = 255;
    base.endOpacity = 0;
    base.additive = true;
    if (area.constantDamage == 0 || (area.constantDamage & kConstantDamageFear) != 0) {
        base.target = gx::Vec2(0, 0.5f);
        base.scale = gx::Vec2(1, 0.5f);
        base.pulseMin = 62;
        base.pulseMax = 96;
    } else {
        base.target = gx::Vec2(0, 0);
        base.scale = gx::Vec2(1.2f, 1.2f);
        base.pulseMin = 128;
        base.pulseMax = 192;
    }
    Anims::atmosphere(base);
    const gx::Color3B dark = applyTone(c, 0);
    for (int quadrant : {1, 0}) {
        Anims::Atmosphere shade;
        shade.quadrant = quadrant;
        shade.color = dark;
        shade.vector = gx::Vec2(0, 1);
        shade.target = gx::Vec2(quadrant == 1 ? -0.4f : 0.4f, -0.4f);
        shade.scale = gx::Vec2(1, 0.5f);
        shade.rotation = quadrant == 1 ? 45 + 3 * drandf() : 3 * drandf() - 45;
        shade.startOpacity = 255;
        shade.endOpacity = 0;
        shade.pulseMin = 250;
        shade.pulseMax = 255;
        Anims::atmosphere(shade);
    }
}

// Step 26.
void updateMap(Area& area, FluxType flux)
{
    const int z = area.pos.z;
    if (flux != kFluxSegue) {
        if ((area.flags & kFlagEntrance) != 0 && Constants::isLevel(z) && !GameScene::hasMapPos(area.pos, 2)) {
            Kit::communityAddStat(kStatDungeonsEntered, 1);
        }
        if (InputSystem::getPlaybackMode() != kPlaybackPlay) {
            Kit::communitySetPresence(z == kShipDeckZ ? 4 : World::isSwordless(z) ? 3 : Constants::isLevel(z) ? 2 : 1);
        }
        if (flux == kFluxIntro) {
            GameScene::setMap(nullptr, gx::Vec2::ZERO, gx::Vec2::ZERO);
            GameScene::drawMap(area.pos);
            GameScene::addNearbyLoops(area);
            return;
        }
        GameScene::addMapPos(area.pos, true);
    }
    GameScene::setMap(nullptr, gx::Vec2::ZERO, gx::Vec2::ZERO);
    GameScene::drawMap(area.pos);
    if (flux != kFluxOutro && flux != kFluxEnding) {
        GameScene::addNearbyLoops(area);
    }
}

}  // namespace

// ---- the build ----------------------------------------------------------------------------------

void Area::create()
{
    if (size.x == 0) {
        return;  // never set up
    }
    Kit::log("[%d] Creating area %d,%d,%d", Tick::getTick(), pos.x, pos.y, pos.z);
    const int verbosity = RenderSystem::getVerbosity();
    const FluxType flux = Flux::getType();
    buildFlux = flux;
    const uint64_t dungeonFlags = World::getDungeon(pos.z).getFlags();
    createdTick = Tick::getTick();
    setDrandIndex(rand);
    RenderSystem::clearRenderMasks();
    RenderSystem::addLightFlags(LightComponent::kBeingRemoved);
    npcCount = 0;

    if ((dungeonFlags & kDungeonDoubleBossRoom) != 0) {
        prepareDoubleBossRoom(*this);
    }
    startMusic(*this, flux);
    if (pos.z == 0 && hasName("Thief") &&
        (firstHeroGear().count(kItemFlaskFull2Type) > 0 || firstHeroGear().count(kItemFlaskEmpty2) > 0)) {
        clearName("Thief");
    }
    setGroundLooks(*this);

    // ---- tiles and layers: from the top margin row south, each row west to east
    for (int y = height + tileMarginY1 - 1; y >= -tileMarginY0; --y) {
        for (int x = -tileMarginX0; x <= width + tileMarginX1 - 1; ++x) {
            createTile(Blocks::get(pos, x, y), x, y);
        }
    }
    Kit::log("[%d] Creating area, done with tiles", Tick::getTick());
    Anims::debugOpenPaths();
    if (verbosity == 4) {
        Anims::showTileZs(true);
    }
    if (pattern == kPatternShipBridge) {
        createShipWindows(*this);
    }
    const auto background = kBgFuncs->find(bgStyle);
    if (background != kBgFuncs->end()) {
        background->second(*this);
    }
    const auto ground = kGroundFuncs->find(groundStyle);
    if (ground != kGroundFuncs->end()) {
        ground->second(*this);
    }
    if (!(hiddenStairs == V3i())) {
        createStairsTile(hiddenStairs.x, hiddenStairs.y);
    }
    createBossRouteStairs(*this, flux, dungeonFlags);

    // ---- what lies and lives in the area
    restoreItemRecords(*this);
    createItems();
    createNamedPlaces();
    createNames();
    createExits(*this);
    createNPCs();
    restoreSavedSprites(*this);
    DoorSystem::openDoors(Game::getMyPlayerEid(0));

    // ---- light, weather and atmosphere
    createLightBeams(*this, flux);
    Profile::get(kCommon)->fadeLoops(kFadeOut, 1.618);
    startWeather(*this);
    startAtmosphere(*this);
    MoveComponent& move = Entity::getWritable<MoveComponent>(Game::getMyPlayerEid(0));
    if (move.full()) {
        move.speedScale = 1;
    }
    MoveSystem::syncLastPos();
    updateMap(*this, flux);

    // ---- finish
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        RenderSystem::setAutoZ(System::Ent(eid));
    }
    RenderSystem::addRenderFlags(entities, RenderComponent::kFadingIn);
    prepReflections();
    prepShadows();
    RenderSystem::createShadows();
    Anims::startLightBeams();
    Anims::resetAlerts();
    setMusicParams();
    Profile::fadeAllLoops(kFadeIn, 1.618);
    if (verbosity == 3) {
        RenderSystem::setVerbosity(3);
    }
    uptime = 0;
    visited = true;
    active = true;
}

// ---- the area's music ----------------------------------------------------------------------------

void Area::setAmbienceFilename()
{
    // An area keeps its first choice; the home music and silence follow
    // the hero's progress and are chosen anew.
    if (!ambienceFilename.empty() && ambienceFilename != "SilenceStereo.wav" && ambienceFilename != "event:/Home") {
        return;
    }
    const int z = pos.z;
    const GearComponent& gear = firstHeroGear();
    const bool hasSword = gear.count(kItemSword) > 0;
    const bool defeated = World::getBossStatus(Constants::getLevelZ(z)) == BossStatus::defeated;
    const uint64_t dungeonFlags = World::getDungeon(z).getFlags();
    const FluxType flux = Flux::getType();
    const std::string& event = attributes->query("music.event").getStr();
    const ValTree& files = attributes->query("music.files");
    const int fileCount = static_cast<int>(files.size());
    const int n = fileCount > 0 ? fileCount : (z == 0 ? 12 : 4);
    if (Flux::hasStyleDifference()) {
        globalAmbienceIndex = 0;
        ambienceIndex = 0;
    } else {
        ambienceIndex = globalAmbienceIndex % n;
    }
    // An overworld entrance never opens with the first file; with a single
    // file there is no other, so it keeps that one.
    if (z == 0 && (flags & kFlagEntrance) != 0 && ambienceIndex == 0 && n > 1) {
        ambienceIndex = globalAmbienceIndex % (n - 1) + 1;
    }

    std::string name;
    if (z == 0 && (!hasSword || (Game::isPermadeath() && World::countBosses(BossStatus::defeated) == 0))) {
        name = "event:/Home";
    } else if (z == 0 && pattern == kPatternHome && gear.count(kItemShipFall) == 2) {
        name = "SilenceStereo.wav";
    } else if (z == -1 && (!hasSword || flux == 5)) {
        name = "event:/Home";
    } else if ((dungeonFlags & kDungeonDoubleBossRoom) != 0 && (flags & kFlagLocked) != 0 &&
               (flags & kFlagBeforeBoss) != 0) {
        name = "event:/Boss";
    } else if (pattern == kPatternTowerBrain) {
        name = "event:/BeforeBoss";
    } else if ((flags & kFlagBeforeBoss) != 0) {
        name = (flags & kFlagSwordless) != 0 ? "event:/BeforeBossSwordless" : "event:/BeforeBoss";
    } else if ((flags & kFlagGoal) != 0 && (dungeonFlags & kDungeonBoss) != 0) {
        name = "event:/Goal";
    } else if (pattern == kPatternItem) {
        name = "event:/ItemRoom";
    } else if ((flags & kFlagBoss) != 0 && (flags & kFlagSwordless) != 0) {
        name = "event:/AfterBoss";
    }
    if (name.empty() && (flags & kFlagBoss) != 0) {
        if (styleChar == 'T') {
            if (outdoorness >= 0.5f) {
                name = "event:/BossFinal";
            } else if (Constants::getExtra(z) <= 5) {
                name = "event:/Miniboss";
            }
        } else if (!hasName("Kiel")) {
            name = defeated ? "event:/AfterBoss" : "event:/Boss";
        }
    }
    if (name.empty()) {
        if ((flags & kFlagBossSwitch) != 0 && Constants::isLevel(z) && !items.empty()) {
            name = gear.count(items.front()) > 0 ? "event:/AfterBoss" : "event:/Miniboss";
        } else if (z == -18) {
            name = "event:/Cryo";
        } else if (pattern == kPatternFoeCryo) {
            name = flux == 3 ? "SilenceStereo.wav" : "event:/ItemRoom";
        } else if (pattern == kPatternOverworldSecret1) {
            name = "event:/Guitar";
        } else if (!event.empty()) {
            name = event;
        } else if (fileCount == 0) {
            name = "event:/World";
        } else {
            int at = 0;
            for (const ValTree& file : files) {
                if (at++ == std::max(0, std::min(ambienceIndex, fileCount - 1))) {
                    name = file.getStr();
                    break;
                }
            }
        }
    }
    ambienceFilename = name;
    ++globalAmbienceIndex;
}

// ---- masks ---------------------------------------------------------------------------------------

void Area::releaseMaskTextures()
{
    for (const PooledMask& mask : maskPool) {
        mask.texture->release();
    }
    maskPool.clear();
}

void Area::prepShadows()
{
    if (shadowMask != nullptr) {
        shadowMask->release();
    }
    shadowMask = renderMask(*this, RenderComponent::kShadowMask, &*kTilesNoShadow, false, "shadow");
    if (gx::Texture2D* texture = maskTexture(shadowMask)) {
        RenderSystem::setUniformTexture(0, texture);
    }
}

void Area::prepReflections()
{
    if (reflectionMask != nullptr) {
        reflectionMask->release();
    }
    const bool reflective = data->query("ground.reflective").getFloat() > 0;
    reflectionMask = renderMask(*this, RenderComponent::kReflectionMask, reflective ? &*kTilesInvisible : nullptr, true,
                                "reflection");
    if (gx::Texture2D* texture = maskTexture(reflectionMask)) {
        RenderSystem::setUniformTexture(1, texture);
    }
}
