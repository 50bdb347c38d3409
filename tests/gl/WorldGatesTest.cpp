// The gate pillars of the build's own archive, in a real seed's start area:
// each stands against every blow but the one its gate asks for, falls to
// that one (its heap shown, its way open), and is built fallen again when
// the area is entered anew. The pillars are laid on open tiles of the area
// before it is built, so the area's own tile creators make them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "flow/Flux.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "support/HandClock.h"
#include "systems/AttackSystem.h"
#include "systems/HealthSystem.h"
#include "world/Blocks.h"
#include "world/World.h"

// Named, as the test files are built together.
namespace worldgates {

constexpr int kWidth = 420;
constexpr int kHeight = 240;
constexpr char kSeed[] = "BADGER";

using C = CollisionComponent;

// Every weapon and element a pillar may meet.
const std::vector<std::pair<const char*, uint64_t>>& blows()
{
    static const std::vector<std::pair<const char*, uint64_t>> list = {
        {"sword", C::kSword},   {"top hat", C::kTophat},    {"bomb", C::kBomb},     {"super bomb", C::kSuperBomb},
        {"ghost sword", C::kGhostSword}, {"fire", C::kFire}, {"lighter", C::kLighter}, {"ice", C::kIce},
        {"lightning", C::kLightning}, {"poison", C::kPoison}, {"fear", C::kFear},
    };
    return list;
}

struct Gate {
    const char* name;
    TileType tile;
    uint64_t fellers;  // the blows that bring it down
};

const Gate kGates[] = {
    {"BombablePillar", kTileBombablePillar, C::kBomb | C::kSuperBomb},
    {"GhostPillar", kTileGhostPillar, C::kGhostSword},
    {"AcidPillar", kTileAcidPillar, C::kPoison},
};

class WorldGates : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kWidth, kHeight, kSeed);
        // The scene is hidden: under a software renderer a frame's drawing
        // is most of its time, and nothing checked here is drawn (a fallen
        // pillar's heap is the frame its sprite shows).
        if (_scene != nullptr) {
            _scene->setVisible(false);
        }
    }
    void TearDown() override
    {
        if (_scene != nullptr) {
            _scene->setVisible(true);
        }
        ArchiveScene::TearDown();
    }

    // That many drawn frames, four steps of the loop each.
    static void frames(int n) { playSteps(4 * n); }

    // Open tiles of the start area, three apart from each other and from
    // where the hero starts (the tile playInCurrentArea puts it on), so that
    // no blow reaches two of them or the hero.
    static std::vector<std::pair<int, int>> openTiles(int count)
    {
        const Area& area = Area::area();
        std::vector<std::pair<int, int>> found;
        const auto apart = [](int x, int y, int u, int v) { return std::abs(x - u) >= 3 || std::abs(y - v) >= 3; };
        for (int y = 2; y < area.height - 2 && static_cast<int>(found.size()) < count; ++y) {
            for (int x = 2; x < area.width - 2 && static_cast<int>(found.size()) < count; ++x) {
                bool open = apart(x, y, 10, 9);
                for (int dy = -1; dy <= 1 && open; ++dy) {
                    for (int dx = -1; dx <= 1 && open; ++dx) {
                        open = Blocks::get(area.pos, x + dx, y + dy) == kTileEmpty;
                    }
                }
                for (const auto& f : found) {
                    open = open && apart(x, y, f.first, f.second);
                }
                if (open) {
                    found.emplace_back(x, y);
                }
            }
        }
        return found;
    }

    // The one entity of that name standing on the tile.
    static uint32_t pillarAt(const char* name, int x, int y)
    {
        std::vector<uint32_t> named;
        NameComponent::findAll(named, name, 0, 0);
        uint32_t at = 0;
        for (uint32_t eid : named) {
            int tx = -1;
            int ty = -1;
            Area::getTilePos(System::Ent::getPosition(eid).pos, tx, ty);
            if (tx == x && ty == y) {
                EXPECT_EQ(at, 0u) << "two " << name << " on " << x << "," << y;
                at = eid;
            }
        }
        return at;
    }

    // A blow of that kind over the pillar's tile, as a bomb's blast or a
    // weapon's stroke strikes (a box of its category for one moment), and
    // time for it to land, for the hit's pause and for what follows a fall.
    // The start area's creatures go for the hero meanwhile (a heart about
    // every second once they reach it); it has twenty hearts here and is
    // healed before each blow, so that nothing ends the run.
    void strike(uint32_t pillar, uint64_t category)
    {
        HealthSystem::setHP(_hero, System::Ent::getHealth(_hero).maxHp, false);
        const V3f at = System::Ent::getPosition(pillar).pos;
        const V3f& bs = Area::blockSize;
        AttackSystem::aoeDamage(V3f(at.x, at.y - 0.25f * bs.y, 0.0f), V3f(bs.x, 1.5f * bs.y, 10.0f * bs.z),
                                -Constants::hp(2.0f), category, 0);
        frames(40);
        ASSERT_EQ(Flux::fluxType, 0) << "the blow ended the hero's run";
    }

    static bool blocks(uint32_t pillar)
    {
        const auto* collision = static_cast<const C*>(Entity::getComponent(C::cid, pillar));
        return collision != nullptr && (collision->category & C::kStatic) != 0;
    }

    // Whether the pillar shows its last frame, the fallen heap.
    static bool showsHeap(uint32_t pillar, const char* name)
    {
        const std::string heap = std::string(name) + Area::area().styleChar + "1.png";
        gx::SpriteFrame* frame = Kit::getSpriteFrame(heap);
        EXPECT_NE(frame, nullptr) << heap << " is not in the archive";
        const Sprite* sprite = System::Ent::getRender(pillar).sprite;
        return frame != nullptr && sprite != nullptr && sprite->getSpriteFrame() == frame;
    }

    uint32_t _hero = 0;
};

TEST_F(WorldGates, EachGatePillarFallsOnlyToItsOwnBlowAndIsBuiltFallenOnTheNextVisit)
{
    const Area& area = Area::area();
    // A fourth pillar: a ghost pillar for the top hat thrown while the
    // ghost sword is held without the sword.
    const auto tiles = openTiles(4);
    ASSERT_EQ(tiles.size(), 4u) << "the start area has too little open ground";
    for (size_t i = 0; i < 3; ++i) {
        Blocks::set(area.pos, tiles[i].first, tiles[i].second, kGates[i].tile);
        Blocks::setData(area.pos, tiles[i].first, tiles[i].second, 0);
    }
    Blocks::set(area.pos, tiles[3].first, tiles[3].second, kTileGhostPillar);
    Blocks::setData(area.pos, tiles[3].first, tiles[3].second, 0);
    _hero = playInCurrentArea();
    const uint32_t hero = _hero;
    ASSERT_NE(hero, 0u);
    System::Ent(hero).health->maxHp = Constants::hp(20.0f);
    frames(30);
    ASSERT_EQ(System::Ent(hero).gear->count(kItemSword), 0) << "the start's hero holds no sword";
    ASSERT_EQ(System::Ent(hero).gear->count(kItemGhostSword), 0);

    for (size_t i = 0; i < 3; ++i) {
        const Gate& gate = kGates[i];
        SCOPED_TRACE(gate.name);
        const uint32_t pillar = pillarAt(gate.name, tiles[i].first, tiles[i].second);
        ASSERT_NE(pillar, 0u) << "the tile made no " << gate.name;
        const int full = System::Ent::getHealth(pillar).maxHp;
        ASSERT_GT(full, 0);
        EXPECT_TRUE(blocks(pillar)) << "a standing pillar does not block the way";
        EXPECT_FALSE(showsHeap(pillar, gate.name)) << "a standing pillar shows its heap";
        uint64_t felling = 0;
        for (const auto& blow : blows()) {
            if ((gate.fellers & blow.second) != 0) {
                felling = felling != 0 ? felling : blow.second;
                continue;
            }
            strike(pillar, blow.second);
            EXPECT_EQ(System::Ent::getHealth(pillar).hp, full) << "a " << blow.first << " hurt it";
            EXPECT_TRUE(blocks(pillar)) << "a " << blow.first << " opened the way";
        }
        ASSERT_NE(felling, 0u);
        strike(pillar, felling);
        EXPECT_EQ(System::Ent::getHealth(pillar).hp, 0) << "its own blow did not bring it down";
        EXPECT_FALSE(blocks(pillar)) << "fallen, it still blocks the way";
        EXPECT_TRUE(showsHeap(pillar, gate.name)) << "fallen, it does not show its heap";
    }
    // The hat the hero throws counts as the ghost sword's stroke while the
    // ghost sword is held without the sword.
    const uint32_t ghost = pillarAt("GhostPillar", tiles[3].first, tiles[3].second);
    ASSERT_NE(ghost, 0u);
    strike(ghost, C::kTophat);
    EXPECT_TRUE(blocks(ghost)) << "the hat brought the ghost pillar down without the ghost sword";
    System::Ent(hero).gear->counts[kItemGhostSword] = 1;
    HealthSystem::setState(*GameScene::hero(0));
    strike(ghost, C::kTophat);
    EXPECT_EQ(System::Ent::getHealth(ghost).hp, 0) << "the hat did not bring the ghost pillar down";
    EXPECT_FALSE(blocks(ghost));

    // Entered anew, the area builds every fallen pillar fallen: no way
    // blocked, its heap shown.
    Area::area().deleteEntities();
    World::createArea();
    frames(5);
    for (size_t i = 0; i < 4; ++i) {
        const char* name = i < 3 ? kGates[i].name : "GhostPillar";
        SCOPED_TRACE(name);
        const uint32_t pillar = pillarAt(name, tiles[i].first, tiles[i].second);
        ASSERT_NE(pillar, 0u) << "the tile made no " << name << " on the next visit";
        EXPECT_EQ(System::Ent::getHealth(pillar).hp, 0) << "it stands again on the next visit";
        EXPECT_FALSE(blocks(pillar)) << "it blocks the way again on the next visit";
        EXPECT_TRUE(showsHeap(pillar, name)) << "it does not show its heap on the next visit";
    }
}

}  // namespace worldgates
