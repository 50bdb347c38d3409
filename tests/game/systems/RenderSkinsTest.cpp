// What the render system steers of how entities look: the animation key a
// facing and a stance give, the hero skins that follow gear and place, the
// automatic draw order, the bulk flag setters and the debug level's dimming.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "area/Area.h"
#include "base/ValTree.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "game/AreaTestSupport.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "scene/GXNode.h"
#include "support/Owned.h"
#include "text/GXLabel.h"
#include "systems/RenderSystem.h"
#include "world/AreaPatterns.h"
#include "world/World.h"

namespace {

// The automatic draw-order bits of the render flags.
constexpr uint32_t kAutoZLayer = 0x800;
// When both bits are set this one wins: the draw-order test leaves kAutoZLayer on, adds this bit
// and then expects a fixed order of 1.
constexpr uint32_t kNoAutoZ = 0x1000;

// Kinds whose animations exist by name (their frames do not matter here).
void makeKind(const std::string& name, const std::string& animations)
{
    // The text is a small tree whose nesting comes from leading tabs, with two spaces between a
    // key and its value. The kind's name sits at the top, "animations" one tab in, each animation
    // two tabs in and its format three, so a lost tab would move a node to another parent.
    ValTree tree;
    std::string text = "profile  " + name + "\n\tanimations\n";
    size_t start = 0;
    // Cuts the list at its commas. For "idle,charge" the first round takes 0 to 4, "idle", and
    // restarts at 5; the second finds no comma, takes 5 to 11, "charge", and sets start to 12,
    // which ends the loop. An empty list adds no animation.
    while (start < animations.size()) {
        size_t end = animations.find(',', start);
        // The last name has no comma after it. Were end left at npos, end + 1 would wrap to 0 and
        // the loop would begin again without end.
        if (end == std::string::npos) {
            end = animations.size();
        }
        text += "\t\t" + animations.substr(start, end - start) + "\n\t\t\tformat  SkinTestMissing#.png\n";
        start = end + 1;
    }
    // A failed ASSERT leaves only this function, so SetUp would carry on with the next kind. It
    // also needs the function to return void.
    ASSERT_TRUE(tree.parseData(text));
    // The result is dropped; the call is made so that the kind is known by name before drawn()
    // builds a ProfileComponent from that name alone.
    Profile::get(name, tree.getFirstChild());
}

// Shared setup for tests that call the render system directly on hand-built entities. A test
// builds an entity with drawn(), adds only the components its rule reads through face() or gear(),
// runs the static call and then looks at the entity's components. Entities, verbosity and world
// position are global state, so whatever a test depends on must be set before the call.
class RenderSkins : public ::testing::Test {
protected:
    void SetUp() override
    {
        gametest::clearEntities();
        gametest::setBlockSize(V3f(16, 16, 16));
        makeKind("SkinKeyKind", "walk,walkNE,idle,idle2,attack");
        makeKind("Vod", "idle");
        makeKind("Voz", "idle");
        makeKind("Velle", "idle,charge");
    }
    void TearDown() override
    {
        // The level is static and would outlive the test, so it goes back to 0 here. This runs
        // while _stage still exists, since fixture members are destroyed only after TearDown.
        RenderSystem::setVerbosity(0);
        gametest::clearEntities();
    }

    // An entity of the kind, drawn (its sprite on the stage), at pos.
    uint32_t drawn(const std::string& kind, const V3f& pos = V3f(100, 80, 0))
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(kind));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        _stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        auto* position = new PositionComponent();
        // Current and last position start out equal, so the entity has no movement between them.
        position->pos = position->lastPos = pos;
        Entity::addComponent(PositionComponent::cid, eid, position);
        return eid;
    }
    void face(uint32_t eid, CompassDir dir)
    {
        // The current and the last direction get the same value, so a case does not hinge on which
        // of the two is read.
        auto* move = new MoveComponent(1, gx::Vec2(40, 40), 0.1, 0.1);
        move->dir = dir;
        move->lastDir = dir;
        Entity::addComponent(MoveComponent::cid, eid, move);
    }
    GearComponent& gear(uint32_t eid, const std::map<ItemType, int>& counts)
    {
        // The reference returned is to the very component the entity now has, so tests can change
        // equipped, ready or counts afterwards and the next setSkin call sees it. A second call
        // for the same entity gives it a new component, so don't go on using the reference from
        // the first.
        auto* gear = new GearComponent();
        gear->active = true;
        gear->counts = counts;
        Entity::addComponent(GearComponent::cid, eid, gear);
        return *gear;
    }

    // The parent of every sprite made by drawn(). It is a fixture member, so it outlasts the test
    // body and TearDown.
    testsupport::Owned<gx::Node> _stage{testsupport::retained(gx::Node::create())};
};

// Unforced, a direction's suffix is used only if the kind has that animation, otherwise the plain
// name comes back. Forced, the suffix is added without looking: "attackN" is expected although
// SkinKeyKind lists only "attack".
TEST_F(RenderSkins, TheFacingAndTheStancePickTheAnimationKey)
{
    const struct {
        CompassDir dir;
        const char* name;
        bool forced;
        const char* key;
    } cases[] = {
        {kCompassNW, "walk", false, "walkNE"},   // the north-east form serves both diagonals
        {kCompassNE, "walk", false, "walkNE"},
        {kCompassW, "walk", false, "walk"},      // west and east mirror the plain form
        {kCompassS, "walk", false, "walk"},      // no south form: the plain one
        {kCompassSW, "walk", false, "walk"},
        {kCompassN, "attack", true, "attackN"},  // forced: north given untested
        {kCompassE, "attack", true, "attack"},
        {kCompassNE, "walk", true, "walk"},      // forced: diagonals not tried
        {kCompassN, "jump", false, "jump"},      // the name itself when the kind lacks it
        {kCompassN, "", false, ""},
    };
    // Each case gets a new entity, so no MoveComponent is left over from the case before.
    for (const auto& c : cases) {
        const uint32_t eid = drawn("SkinKeyKind");
        face(eid, c.dir);
        EXPECT_EQ(RenderSystem::getAnimKey(System::Ent(eid), c.name, c.forced), c.key)
            << c.name << " facing " << c.dir << (c.forced ? " forced" : "");
    }

    // The idle stance alternates with each attack.
    const uint32_t fighter = drawn("SkinKeyKind");
    // This entity has no MoveComponent, so the attack count alone decides the key.
    auto* attack = new AttackComponent();
    attack->mask = 1;
    Entity::addComponent(AttackComponent::cid, fighter, attack);
    const char* stances[] = {"idle", "idle2", "idle", "idle2"};
    for (int count = 0; count < 4; ++count) {
        // The component is changed in place after it was added. Even counts give "idle" and odd
        // ones "idle2", so 0 to 3 covers two full turns.
        attack->attackCount = count;
        EXPECT_EQ(RenderSystem::getAnimKey(System::Ent(fighter), "idle", false), stances[count]) << count;
    }
    // The count has to be odd here: an even one would give the plain "run" anyway and the fallback
    // would go untested.
    attack->attackCount = 1;
    EXPECT_EQ(RenderSystem::getAnimKey(System::Ent(fighter), "run", false), "run") << "no run2: the plain run";
}

TEST_F(RenderSkins, TheHerosSkinFollowsItsSwordItsHatAndThePlace)
{
    Area& field = gametest::addArea(V3i(0, 0, 0));
    Area& smithy = gametest::addArea(V3i(1, 0, -2));
    smithy.pattern = kPatternShipSmith;  // where the bench crafts
    Area& swordless = gametest::addArea(V3i(2, 0, 0), kFlagSwordless);
    (void)field;
    (void)swordless;
    const struct {
        const char* what;
        V3i area;
        int swords;
        bool drawnOut;
        int hatSlot;  // -1 none
        const char* skin;
    } cases[] = {
        {"sword out", V3i(0, 0, 0), 1, true, -1, "-sword"},
        {"sword put away", V3i(0, 0, 0), 1, false, -1, "-sheath"},
        {"no sword", V3i(0, 0, 0), 0, false, -1, ""},
        {"hat on the bench, no sword", V3i(1, 0, -2), 0, false, 1, "-hatless"},
        {"hat on the bench, sword out", V3i(1, 0, -2), 1, true, 0, "-sword-hatless"},
        {"hat on slot 2 is worn", V3i(1, 0, -2), 1, false, 2, "-sheath"},
        {"hat on a slot away from the bench", V3i(0, 0, 0), 0, false, 1, ""},
        {"a swordless place", V3i(2, 0, 0), 1, true, -1, ""},
    };
    for (const auto& c : cases) {
        World::getPos() = c.area;
        const uint32_t hero = drawn("Vod");
        // Item 9 is the sword and 16 the hat. The sword's entry is present even with a count of 0,
        // so the "no sword" cases also check that a zero count means not owned. The hat is always
        // owned; only its slot varies.
        GearComponent& held = gear(hero, {{9, c.swords}, {16, 1}});
        if (c.swords > 0) {
            // equipped maps a slot to an item, and ready at the same index tells whether it is
            // drawn. The sword keeps to slot 3, so it never collides with the hat in slots 0 to 2.
            // With the hat in slot 0 and the sword ready at the bench, the two suffixes join as
            // "-sword-hatless".
            held.equipped[3] = 9;
            held.ready[3] = c.drawnOut;
        }
        // The guard matters because -1 cast to size_t would become a huge index.
        if (c.hatSlot >= 0) {
            held.equipped[static_cast<size_t>(c.hatSlot)] = 16;
        }
        RenderSystem::setSkin(System::Ent(hero));
        EXPECT_EQ(Entity::get<RenderComponent>(hero).skin, c.skin) << c.what;
    }
}

TEST_F(RenderSkins, TheCompanionsLightGrowsWithItsLightsAndItsStacheIsTheLeaders)
{
    // The expected sizes start at 0.07 and grow by 0.05 for each of items 88, 89 and 90 held: none
    // gives 0.07, one 0.12, all three 0.07 + 0.15 = 0.22.
    const struct {
        std::map<ItemType, int> counts;
        float size;
    } cases[] = {{{{88, 1}, {89, 1}, {90, 1}}, 0.22f}, {{}, 0.07f}, {{{88, 1}}, 0.12f}};
    for (const auto& c : cases) {
        const uint32_t voz = drawn("Voz");
        gear(voz, c.counts);
        RenderSystem::setSkin(System::Ent(voz));
        // The test adds no LightComponent to the companion; setSkin has to create it.
        const LightComponent& light = Entity::get<LightComponent>(voz);
        ASSERT_TRUE(light.full());
        EXPECT_FLOAT_EQ(light.size.x, c.size);
        EXPECT_FLOAT_EQ(light.size.y, c.size);
        EXPECT_EQ(light.size.z, 0.0f);
        EXPECT_EQ(light.flags, 49u) << "casts shadows, transient, never removed";
        EXPECT_EQ(light.color.a, 0.0f);
    }

    // A second call resizes the light it has; the stache is the leader's.
    const uint32_t leader = drawn("Vod");
    gear(leader, {{86, 1}});
    Game::setMyPlayerEid(leader, 0);
    const uint32_t voz = drawn("Voz");
    GearComponent& held = gear(voz, {});
    RenderSystem::setSkin(System::Ent(voz));
    // The address is kept to show that the second setSkin changes the existing component and does
    // not put a new one in its place.
    const LightComponent* first = &Entity::get<LightComponent>(voz);
    held.counts[89] = 1;
    RenderSystem::setSkin(System::Ent(voz));
    EXPECT_EQ(&Entity::get<LightComponent>(voz), first) << "the same light";
    EXPECT_FLOAT_EQ(Entity::get<LightComponent>(voz).size.x, 0.12f);
    EXPECT_EQ(Entity::get<RenderComponent>(voz).skin, "-stashe");

    // Alone, the hero is the one who finds them; a kind both hold counts once.
    gear(leader, {{86, 1}, {88, 1}, {89, 1}});
    RenderSystem::setSkin(System::Ent(voz));
    EXPECT_FLOAT_EQ(Entity::get<LightComponent>(voz).size.x, 0.17f) << "the hero's two finds and its own";
}

TEST_F(RenderSkins, AChargeKeepsItsFacingAndTheHeroStatesPutOnTheSkin)
{
    const uint32_t velle = drawn("Velle");
    auto& render = Entity::getWritable<RenderComponent>(velle);
    // The flag follows the animation name at the time of the call, so setSkin must run again after
    // the name changes. The second call shows that it also clears the flag.
    render.animName = "chargeLoop";
    RenderSystem::setSkin(System::Ent(velle));
    EXPECT_NE(render.flags & RenderComponent::kNoFlipX, 0u);
    render.animName = "idle";
    RenderSystem::setSkin(System::Ent(velle));
    EXPECT_EQ(render.flags & RenderComponent::kNoFlipX, 0u);

    gametest::addArea(V3i(0, 0, 0));
    World::getPos() = V3i(0, 0, 0);
    const uint32_t hero = drawn("Vod");
    GearComponent& held = gear(hero, {{9, 1}});
    // The sword sits in slot 0 here and in slot 3 in the table test; any slot will do as long as
    // ready is set at the same index.
    held.equipped[0] = 9;
    held.ready[0] = true;
    System::Ent ent(hero);
    // setHeroStates takes no argument and works on the heroes registered before, so addHero has to
    // come first.
    GameScene::addHero(ent);
    GameScene::setHeroStates();
    EXPECT_EQ(Entity::get<RenderComponent>(hero).skin, "-sword");
    held.ready[0] = false;
    GameScene::setHeroStates();
    EXPECT_EQ(Entity::get<RenderComponent>(hero).skin, "-sheath");
}

TEST_F(RenderSkins, AHighDrawOrderStaysUnlessTheLayerIsAutomatic)
{
    const uint32_t eid = drawn("SkinKeyKind", V3f(100, 80, 0));
    auto& render = Entity::getWritable<RenderComponent>(eid);
    auto* extra = new Sprite();
    testsupport::Owned<Sprite> keepExtra(extra);
    // The user data is no address but the number 3 stored in the pointer: this extra's offset from
    // the main sprite's order, hence 2005 + 3 = 2008 below.
    extra->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(3)));
    render.extraSprites.push_back(extra);
    render.sprite->setGlobalZOrder(2005.0f);
    RenderSystem::setAutoZ(System::Ent(eid));
    EXPECT_FLOAT_EQ(render.sprite->getGlobalZOrder(), 2005.0f) << "on the high band it keeps its order";
    EXPECT_FLOAT_EQ(extra->getGlobalZOrder(), 2008.0f) << "extras follow by their offsets";

    // With this bit the high order set by hand no longer counts, and the order is worked out from
    // the position again.
    render.flags |= kAutoZLayer;
    RenderSystem::setAutoZ(System::Ent(eid));
    const float byPosition = render.getZOrder(V3f(100, 80, 0));
    EXPECT_FLOAT_EQ(render.sprite->getGlobalZOrder(), byPosition);
    EXPECT_LT(byPosition, 1900.0f);
    EXPECT_EQ(render.zLayer, kZOrderMid);

    render.flags |= kNoAutoZ;
    RenderSystem::setAutoZ(System::Ent(eid));
    EXPECT_FLOAT_EQ(render.sprite->getGlobalZOrder(), 1.0f);
    // keepExtra goes out of scope before TearDown clears the entities, so the component must not
    // still list the sprite by then.
    render.extraSprites.clear();
}

TEST_F(RenderSkins, TheDebugLevelDimsSpritesAndLetsLabelsGo)
{
    const uint32_t a = drawn("SkinKeyKind");
    const uint32_t b = drawn("SkinKeyKind");
    gx::Label* label = gx::Label::create();
    label->retain();  // as the render component holds its label
    Entity::getWritable<RenderComponent>(a).label = label;
    auto* collision = new CollisionComponent();
    // The test owns this node and the component gets only the raw pointer, which is why it is set
    // back to null at the end, before the owner goes out of scope.
    auto debug = testsupport::retained(gx::Node::create());
    collision->debugNode = debug.get();
    Entity::addComponent(CollisionComponent::cid, b, collision);

    const struct {
        int level;
        uint8_t opacity;
        bool boxes;
    } levels[] = {{3, 160, true}, {1, 255, false}, {2, 255, true}, {0, 255, false}};
    // The order is chosen to go down as well as up: 3 to 1 must undo both the dimming and the
    // boxes, and 2 must bring back the boxes without the dimming. The label is set once, so the
    // first round drops it and the later ones check that it stays null.
    for (const auto& l : levels) {
        RenderSystem::setVerbosity(l.level);
        EXPECT_EQ(RenderSystem::getVerbosity(), l.level);
        EXPECT_EQ(Entity::get<RenderComponent>(a).sprite->getOpacity(), l.opacity) << l.level;
        EXPECT_EQ(Entity::get<RenderComponent>(b).sprite->getOpacity(), l.opacity) << l.level;
        EXPECT_EQ(Entity::get<RenderComponent>(a).label, nullptr) << "labels go at every level";
        EXPECT_EQ(debug->isVisible(), l.boxes) << l.level;
    }
    collision->debugNode = nullptr;
}

TEST_F(RenderSkins, BulkFlagSettersTouchOnlyTheListedAndTheLights)
{
    const uint32_t a = drawn("SkinKeyKind");
    const uint32_t b = drawn("SkinKeyKind");
    // Listed below among the others to show that the setters pass over an entity without a
    // RenderComponent.
    const uint32_t bare = Entity::create();  // no render component
    Entity::addComponent(LightComponent::cid, a,
                         new LightComponent(V3f(0.2f, 0.2f, 0), V3f(0, 0, 0), gx::Color4F(1, 1, 1, 1), 0));
    // This light starts with flag 4, which is kBeingAdded, and the other with 0, so the checks can
    // tell adding a bit from overwriting the flags.
    Entity::addComponent(LightComponent::cid, b,
                         new LightComponent(V3f(0.2f, 0.2f, 0), V3f(0, 0, 0), gx::Color4F(1, 1, 1, 1), 4));
    auto flags = [](uint32_t eid) { return Entity::get<RenderComponent>(eid).flags; };
    const uint32_t before = flags(b);
    RenderSystem::addRenderFlags({a, bare}, RenderComponent::kFadingIn | RenderComponent::kShadowMask);
    EXPECT_EQ(flags(a) & RenderComponent::kFadingIn, RenderComponent::kFadingIn);
    EXPECT_EQ(flags(b), before) << "only the listed entities";
    // Takes no list: it clears the shadow mask bits and must leave kFadingIn, set in the same
    // call, alone.
    RenderSystem::clearRenderMasks();
    EXPECT_EQ(flags(a) & RenderComponent::kShadowMask, 0u);
    EXPECT_NE(flags(a) & RenderComponent::kFadingIn, 0u) << "the masks only";
    RenderSystem::clearRenderFlags({a, b, bare}, RenderComponent::kFadingIn);
    EXPECT_EQ(flags(a) & RenderComponent::kFadingIn, 0u);

    // The light setters take no list either and reach both lights: the first goes from 0 to
    // kBeingRemoved, the second keeps kBeingAdded beside it until the clear below.
    RenderSystem::addLightFlags(LightComponent::kBeingRemoved);
    EXPECT_EQ(Entity::get<LightComponent>(a).flags, LightComponent::kBeingRemoved);
    EXPECT_EQ(Entity::get<LightComponent>(b).flags, LightComponent::kBeingAdded | LightComponent::kBeingRemoved);
    RenderSystem::clearLightFlags(LightComponent::kBeingAdded);
    EXPECT_EQ(Entity::get<LightComponent>(b).flags, LightComponent::kBeingRemoved);
}

}  // namespace
