// The story's action words that start transitions or run on the game's
// clock. Each handler takes the text after its word; entity names are the
// first entity of that name, and a name, item or pattern that matches
// nothing leaves the game unchanged.
#include "flow/StoryActions.h"

#include <functional>
#include <string>
#include <vector>

#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "components/DialogueComponent.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/StoryNode.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Kit_sound.h"
#include "systems/DoorSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/World.h"
#include "scene/GXLayer.h"
#include "scene/GXNode.h"

namespace {

// The transitions the story starts that the shell does not name.
constexpr FluxType kFluxItem = 12;
// These numbers are keys of kPhases: 14 queues the cut-scene phase and 23 a lone walk, so they
// must change together with that table.
constexpr FluxType kFluxCutscene = 14;
constexpr FluxType kFluxWalkTo = 23;
// The collision category of foes.
constexpr uint64_t kFoeCategory = 0x40;

std::vector<std::string> storyWords(const std::string& argument)
{
    std::vector<std::string> pieces;
    split(argument, ' ', pieces, true);
    return pieces;
}

// A missing word reads as empty, so the handlers can ask for optional words by position without
// checking the count first.
std::string piece(const std::vector<std::string>& w, size_t i)
{
    return i < w.size() ? w[i] : std::string();
}

// 0 means that no entity has the name; callers treat it as nothing to do.
uint32_t storyNamed(const std::string& name)
{
    return NameComponent::find(name, 0, 0);
}

// An item key, else an entry of the overworld's pool; 0 for neither.
ItemType storyItem(const std::string& word)
{
    // The pool is asked first, so a word known to both gives the pool's item. An empty word ends
    // here, before either lookup.
    if (word.empty()) {
        return 0;
    }
    const ItemType pooled = StoryNode::parseWorldItem(word);
    return pooled != 0 ? pooled : Constants::getItemType(word);
}

// A transition of the story for player 0 at the current area, with the
// item or text it carries set only when it is taken: a refused one must not
// change what the running transition carries.
void storyTransition(FluxType type, ItemType item, const std::string* text)
{
    // The order matters: ask first, then set what the transition carries, then start it. An item
    // of 0 or a null text leaves the stored value as it is.
    const V3i& here = World::getPos();
    if (!Flux::accepts(here, type)) {
        return;
    }
    if (item != 0) {
        Flux::setItem(item);
    }
    if (text != nullptr) {
        Flux::setString(*text);
    }
    // The item transition runs on the hero's entity, the others on the player's. Its hero is used
    // without a test, so a caller passing kFluxItem must know that hero 0 exists, as itemAction
    // does.
    Flux::transition(here, type == kFluxItem ? GameScene::hero(0)->eid : Game::getMyPlayerEid(0), type);
}

// ---- creatures -------------------------------------------------------------------------

void spawnAction(const std::string& argument)
{
    const std::vector<std::string> w = storyWords(argument);
    if (w.empty()) {
        return;
    }
    // The words are the name, a count and an item, in that order; without a count one creature
    // comes.
    const int count = w.size() > 1 ? parseInt(w[1]) : 1;
    const std::string itemText = piece(w, 2);
    // Searched for in the whole argument, so the arrival word may stand anywhere after the name.
    // The leading space keeps the name itself from matching. If several are given, teleportIn goes
    // before holoIn and holoIn before dropIn.
    const int placement = contains(argument, " teleportIn") ? 1
                          : contains(argument, " holoIn")   ? 2
                          : contains(argument, " dropIn")   ? 3
                                                            : 0;
    Area& area = Area::area();
    const V3i& here = World::getPos();
    Kit::log("[%d] Story spawning %s x %d with item %s into %s", Tick::getTick(), w[0].c_str(), count,
             itemText.c_str(), here.desc().c_str());
    // A story foe that was killed here does not come back.
    if (area.hasName(w[0])) {
        return;
    }
    // Recorded once the name test has passed, so a refused spawn leaves no mark on this place.
    StorySystem::spawnedIn(here);
    // Those who arrive plainly or by teleport take the place of the foes
    // present; holograms and drops join them.
    if (placement <= 1) {
        // Has to come before the spawn below, or the newcomers of the same category would be
        // removed as well.
        area.unspawnAll(kFoeCategory);
    }
    area.spawn(w[0], count, placement, storyItem(itemText));
}

void unspawnAction(const std::string& argument)
{
    // Tested before names, so "foes" stands for the whole category and is not looked up as an
    // entity.
    if (argument == "foes") {
        Area::area().unspawnAll(kFoeCategory);
        return;
    }
    const std::vector<std::string> w = storyWords(argument);
    const uint32_t eid = w.empty() ? 0 : storyNamed(w[0]);
    if (eid == 0) {
        return;
    }
    // A plain removal takes effect at once; the hologram's waits for its animation, which is why
    // it needs the checks further down.
    if (!contains(argument, " holoOut")) {
        Area::area().unspawn(eid);
        return;
    }
    // The hologram fades out first, then leaves the area where it was told
    // to go (not one entered meanwhile).
    const System::Ent ent(eid);
    ent.setAnimation("holoEnd", 0);
    if (const Profile* common = Profile::get(kCommon)) {
        common->playSound("holoEnd", false, 0, false);
    }
    // A copy of the position, because the scheduled function runs later and compares it with where
    // the game is then.
    const V3i where = World::getPos();
    Tick::scheduleBeforeTick(
        [eid, where] {
            // The entity may have gone by other means while the fade ran, so its id is tested
            // again before use.
            if (World::getPos() == where && Entity::exists(eid)) {
                Area::area().unspawn(eid);
            }
        },
        ent.getAnimDuration("holoEnd"));
}

// One character becomes another where it stood: the old one goes now, the
// new one comes after the frame's update (with the heroes the inventory now
// earns) and stands at the same place.
void convertHero(const std::string& from, const std::string& to)
{
    V3f at;
    const uint32_t old = storyNamed(from);
    if (old != 0) {
        // Read before the deletion below, which takes the component with it.
        at = Entity::get<PositionComponent>(old).pos;
        Area::area().deleteEntity(old);
    }
    // The place and the name are captured by value, since the caller's strings are gone by the
    // time this runs.
    Tick::scheduleAfterUpdate([at, to] {
        // Comes first because the inventory may already earn the new character as a companion.
        // Then the name is found and no second one is made.
        Area::createHeroes(0, 0);
        if (storyNamed(to) == 0) {
            // Not a companion: a being of the area, gone with it.
            Area& area = Area::area();
            const uint32_t made = area.createBeing(to, at, true, 0, 0, 0);
            if (made != 0) {
                // Listed with the area's entities, which is what ties its life to the area.
                area.entities.push_back(made);
                // Named as it was asked for, so that the story finds it
                // again (to convert it back, say) whatever its profile holds.
                auto* named = static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, made));
                if (named == nullptr) {
                    Entity::addComponent(NameComponent::cid, made, new NameComponent(to));
                } else if (named->name.empty()) {
                    // Only an empty name is filled in; one the profile gave is kept.
                    named->name = to;
                }
            }
        }
        const uint32_t eid = storyNamed(to);
        if (eid != 0) {
            PositionComponent& position = Entity::getWritable<PositionComponent>(eid);
            if (!position.empty()) {
                position.pos = at;
                // Both positions are set, so that the jump to the new place does not remain as a
                // difference between the last position and the present one.
                position.lastPos = at;
            }
        }
    });
}

// ---- items -------------------------------------------------------------------------------

constexpr ItemType kFirstSarira = 67;
// The range is inclusive: 67 to 81 makes 15 item types, and itemAction walks through each of them.
constexpr ItemType kLastSarira = 81;

// Works in this order: settle the item and count, swap a completed sarira set for the armour,
// store and equip, announce, then change the characters that depend on the item.
void itemAction(const std::string& argument)
{
    System::Ent* hero = GameScene::hero(0);
    const std::vector<std::string> w = storyWords(argument);
    ItemType item = storyItem(piece(w, 0));
    if (hero == nullptr || hero->gear->empty() || item == 0) {
        return;
    }
    GearComponent& gear = *hero->gear;
    // Without a count the hero holds all it can.
    int count = w.size() > 1 ? parseInt(w[1]) : static_cast<int>(Constants::getItemMax(item));
    // Looked up once and kept, since the type of a key does not change while the game runs.
    static const ItemType fearArmor = Constants::getItemType("fearArmor");
    if (Constants::isSarira(item) && gear.count(fearArmor) == 0) {
        // The last of the sarira the world placed completes the set: the
        // set turns into the fear armour.
        std::vector<ItemType> placed;
        // Counts only the sarira that have a valid place in this world, so the set to complete can
        // be smaller than 15.
        for (ItemType s = kFirstSarira; s <= kLastSarira; ++s) {
            if (World::getItemLocation(s).isValid()) {
                placed.push_back(s);
            }
        }
        // The new one is not in the gear yet, hence the minus 1. With 5 placed and 4 held, this
        // one completes the set; with 3 held it is simply added. On completion each placed type is
        // set to 1, and the armour goes on as the item handled below.
        if (gear.countSarira() >= static_cast<int>(placed.size()) - 1) {
            for (ItemType s : placed) {
                gear.counts[s] = 1;
            }
            item = fearArmor;
            count = 1;
        }
    }
    // The count replaces what was held and is not added to it: "2" leaves 2 whatever there was
    // before, and "0" takes the item away. The clamp then applies the gear's own limits.
    gear.counts[item] = count;
    gear.clamp();
    if (count > 0) {
        gear.autoEquipItem(item);
        std::string text = Game::getLocalizedString(Constants::getTextKey(item));
        // An item without a text of its own borrows that of its filtered type. When both are
        // empty, the item is held and equipped but no item transition is started.
        if (text.empty()) {
            text = Game::getLocalizedString(Constants::getTextKey(Constants::filterItemType(item)));
        }
        if (!text.empty()) {
            storyTransition(kFluxItem, item, nullptr);
        }
    }
    // Taken from the final item, so after a completed set it is the armour's key and not the
    // sarira's.
    const std::string& key = Constants::getItemKey(item);
    if (key == "velle") {
        convertHero("VelleFloating", "Velle");
    } else if (key == "droidsmith") {
        // One row for each count from 2 to 5, old name first. Count 2 turns SmithWorker0 into
        // Smith and count 5 turns Smith into SmithWorker2. The range test below keeps the index
        // within 0 to 3.
        static const char* const kSmiths[][2] = {{"SmithWorker0", "Smith"},
                                                 {"Smith", "SmithWorker1"},
                                                 {"SmithWorker1", "Smith"},
                                                 {"Smith", "SmithWorker2"}};
        if (count >= 2 && count <= 5) {
            convertHero(kSmiths[count - 2][0], kSmiths[count - 2][1]);
        }
    }
}

// ---- the camera ---------------------------------------------------------------------------

void lensAction(const std::string& argument)
{
    const std::vector<std::string> w = storyWords(argument);
    if (w.empty()) {
        return;
    }
    if (w[0] == "psychedelic" && w.size() >= 2) {
        Lens::pushEffect(new Lens::Psychedelic(parseDouble(w[1])));
    } else if (w[0] == "shake" && w.size() >= 2) {
        // The third word is optional and counts as 0 when it is left out.
        Lens::pushEffect(new Lens::Shake(parseDouble(w[1]), w.size() > 2 ? parseFloat(w[2]) : 0.0f));
    } else if (w[0] == "zoom" && w.size() <= 2) {
        // A short look at the entity (its middle), or the area's.
        const Area& area = Area::area();
        // The middle of the area in world units, kept when no entity is named or the one found has
        // no position or render component.
        gx::Vec2 point(0.5f * area.width * Area::blockSize.x, 0.5f * area.height * Area::blockSize.y);
        const System::Ent ent(w.size() > 1 ? storyNamed(w[1]) : 0);
        if (ent.eid != 0 && ent.position->full() && ent.render->full()) {
            const float h = ent.render->sprite != nullptr ? ent.render->sprite->getContentSize().height : 0.0f;
            // The position is taken as the sprite's lower edge, so half its height is added: at y
            // 50 with a sprite 32 high the camera looks at 66.
            point = gx::Vec2(ent.position->pos.x, ent.position->pos.y + 0.5f * h);
        }
        Anims::zoomInOn(point, 0.909f, 0.5, 2.0);
        StorySystem::delay(2.0);
    } else if (w[0] == "zoom" && w.size() == 4) {
        // In towards the speakers, and back out from where it went in.
        static V3f lastTo(0, 0, 1);
        const double seconds = parseDouble(w[1]);
        const float back = parseFloat(w[3]);
        // The words are the seconds, the scale to start from and the scale to end at. An end scale
        // of exactly 1 means the way back out.
        V3f from(0, 0, parseFloat(w[2]));
        V3f to(0, 0, 1);
        if (back == 1) {
            from.x = lastTo.x;
            from.y = lastTo.y;
        } else {
            const Area& area = Area::area();
            const float W = area.width * Area::blockSize.x;
            const float H = area.height * Area::blockSize.y;
            const V3f avg = DialogueComponent::getAveragePosition({});
            // The speakers' distance from the area's middle, as a share of half its size, times
            // 16. In an area 320 wide, an average x of 240 gives (240 - 160) / 160 * 16 = 8, and
            // the right edge gives 16. An area without size gives 0.
            to = V3f(W > 0 ? (avg.x - W / 2) / (W / 2) * 16 : 0, H > 0 ? (avg.y - H / 2) / (H / 2) * 16 : 0, back);
        }
        Lens::pushEffect(new Lens::Zoom(seconds, from, to, 2));
        // The story waits exactly as long as the zoom runs.
        StorySystem::delay(seconds);
        GameScene::showHud(back == 1);
        // Stored after use. Going back out stores the neutral offset, so a second zoom out starts
        // from the middle.
        lastTo = to;
        Kit::log("Story zoom %s => %s", from.desc(1).c_str(), to.desc(1).c_str());
        // Zooming in also sends the heroes a step towards the speakers, through the type 23 branch
        // of PhaseWalkTo. If the transition is refused, the zoom still runs.
        if (back != 1) {
            storyTransition(kFluxWalkTo, 0, nullptr);
        }
    }
}

// ---- scripted effects ("anims") -----------------------------------------------------------

// Health drained to one or filled to full in beat-long steps.
void healthOnTheBeat(const std::vector<std::string>& w)
{
    const uint32_t eid = storyNamed(piece(w, 1));
    HealthComponent& health = Entity::getWritable<HealthComponent>(eid);
    if (eid == 0 || health.empty()) {
        return;
    }
    // Only the sign of the third word counts, not its size: below 0 drains, anything else fills. A
    // missing word fills.
    const bool drain = w.size() > 2 && Constants::hp(parseFloat(w[2])) < 0;
    // Brought into 1 to maxHp before the steps are worked out, so a drain never starts below its
    // goal.
    health.hp = std::max(1, std::min(health.hp, health.maxHp));
    const int n = StoryActions::healthSteps(parseDouble(piece(w, 3)), MusicSystem::getBpm());
    // A drain shares out what lies above 1: 41 health in 10 steps gives -4 each. A fill shares out
    // maxHp - 1 whatever the present health is, enough to get from 1 to full.
    const double step = drain ? -(health.hp - 1) / static_cast<double>(n) : (health.maxHp - 1) / static_cast<double>(n);
    // Rounds to a whole amount by quarters. A step of 2.8 gives 11.2, rounded up to 12, and 12 >>
    // 2 is 3; a step of 2.6 gives 11, and 11 >> 2 is 2.
    const int amount = static_cast<int>(std::ceil(step * 4)) >> 2;
    const double bpm = MusicSystem::getBpm();
    // The time between steps: 1 second at 120 beats a minute, 1.5 at 80. Without a tempo it is 1
    // second, which also avoids dividing by 0.
    const float beat = static_cast<float>(bpm > 0 ? 120.0 / bpm : 1.0);
    Tick::scheduleBeforeTick(
        [eid, amount] {
            // The steps stretch over seconds, in which the entity can go, so each one looks it up
            // anew.
            if (!Entity::exists(eid)) {
                return;
            }
            const HealthComponent& now = Entity::get<HealthComponent>(eid);
            // A step that would bring the health to 0 or below is left out, so the drain itself
            // cannot kill.
            if (now.empty() || now.hp + amount <= 0) {
                return;
            }
            GameScene::showHud(true);
            GameScene::pingHud(true);
            HealthSystem::forceChangeHP(eid, amount, 0);
        },
        0.0f, beat, n);
}

void hueShift(const std::vector<std::string>& w)
{
    const std::string target = piece(w, 1);
    const float seconds = parseFloat(piece(w, 2));
    const float shift = parseFloat(piece(w, 3));
    std::vector<gx::Node*> roots;
    if (target == "atmosphere") {
        // Quadrants that have no atmosphere node are passed over.
        for (int q = 0; q < 4; ++q) {
            if (gx::Node* node = GameScene::atmosphere(static_cast<Quadrant>(q))) {
                roots.push_back(node);
            }
        }
    } else {
        std::vector<uint32_t> eids;
        // Every entity of that name is tinted, unlike the other actions here, which take the
        // first.
        NameComponent::findAll(eids, target, 0, 0);
        for (uint32_t eid : eids) {
            const RenderComponent& render = Entity::get<RenderComponent>(eid);
            if (!render.empty() && render.sprite != nullptr) {
                roots.push_back(render.sprite);
            }
        }
    }
    // A std::function, since the lambda calls itself for the children of each child. The roots are
    // not tinted themselves, only what hangs below them.
    const std::function<void(gx::Node&)> tint = [&](gx::Node& node) {
        for (gx::Node* child : node.getChildren()) {
            ColorHSV hsv(child->getColor());
            // Keeps the hue within 0 to 1. From 0.9 a shift of 0.3 ends at 0.2; from 0.1 a shift
            // of -0.3 gives -0.2, because fmod keeps the sign, and the added 1 makes it 0.8.
            hsv.h = std::fmod(hsv.h + shift, 1.0f);
            if (hsv.h < 0) {
                hsv.h += 1.0f;
            }
            const gx::Color3B to = hsv.toRGB();
            child->runAction(gx::TintTo::create(seconds, to.r, to.g, to.b));
            tint(*child);
        }
    };
    for (gx::Node* root : roots) {
        tint(*root);
    }
}

void endingExplosion(const std::vector<std::string>& w)
{
    const float d = parseFloat(piece(w, 1));
    Lens::pushEffect(new Lens::Shake(0.8, 10));
    Input::rumbleController(0, 0, 2, 1, 0.8f, 0.75f);
    gx::Layer* main = GameScene::getMainLayer();
    System::Ent* first = GameScene::hero(0);
    // The triangle belongs to the first hero alone and gets 3001, one more than the ovals each
    // hero with a position gets below.
    if (main != nullptr && first != nullptr && first->position->full()) {
        const V3f& p = first->position->pos;
        Anims::explosionTriangle(*main, 3001, gx::Vec2(p.x, p.y + 10), d);
    }
    Kit::playSound("SuperBombEnergy2.wav", false, 1.0f, 0.0f, false);
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.position->empty()) {
            continue;
        }
        const V3f& p = hero.position->pos;
        if (main != nullptr) {
            Anims::explosionOval(*main, 3000, gx::Vec2(p.x, p.y + 10), 0.5f * d, 128);
        }
        Anims::dust(gx::Vec2(p.x, p.y), 8, d);
        Anims::smoke(gx::Vec2(p.x, p.y + 12), gx::Vec2(64, 48), 8, 7.0f, 1.0f, 48, gx::Color3B::WHITE, 0);
        Anims::energyWave(gx::Vec2(p.x, p.y + 3), 1.618f, 3.0f, 128, gx::Color3B::WHITE);
    }
    // Half a second later the heroes are found lying down. The list is read at that moment and not
    // captured, so it covers whoever is a hero by then.
    Tick::scheduleBeforeTick(
        [] {
            for (const System::Ent& hero : GameScene::_heroes) {
                hero.setAnimation("lyingDown", -1);
                if (hero.render->full()) {
                    // With overriding switched off and flipping locked, the lying pose is meant to
                    // hold; code that needs the heroes up again has to restore both flags.
                    hero.render->flags &= ~RenderComponent::kAnimOverridable;
                    hero.render->flags |= RenderComponent::kNoFlipX;
                }
                if (hero.health->full()) {
                    hero.health->flags |= HealthComponent::kShieldDisabled;
                }
            }
            GameScene::showHud(false);
        },
        0.5f);
}

void segueAction(const std::vector<std::string>& w)
{
    // The second word names the pattern to look for and the third is the caption.
    const PatternType pattern = static_cast<PatternType>(Words::lookup(Words::kPatterns, piece(w, 1)));
    const int level = Constants::getLevelZ(World::getPos().z);
    V3i found = World::findPattern(level, pattern);
    // The present level is searched first, then up to ten extra levels, ending at the first valid
    // place.
    for (int extra = 0; extra < 10 && !found.isValid(); ++extra) {
        found = World::findPattern(Constants::getExtraLevelZ(level, extra), pattern);
    }
    // The caption goes with a segue that is made: with no place to go the
    // running transition keeps its own text.
    if (found.isValid()) {
        Flux::setString(piece(w, 2));
        Anims::segue(found, 0);
    }
}

// The first word picks the effect and the rest are its settings by position. A word that matches
// no branch does nothing.
void animsAction(const std::string& argument)
{
    const std::vector<std::string> w = storyWords(argument);
    const std::string word = piece(w, 0);
    if (word == "alarm") {
        Anims::alarm(w.size() > 1 ? parseInt(w[1]) : 1, w.size() > 2 ? parseFloat(w[2]) : 1.0f,
                     w.size() > 3 ? rgb(w[3]) : gx::Color3B::WHITE, piece(w, 4));
    } else if (word == "countdown") {
        const int n = w.size() > 1 ? parseInt(w[1]) : 1;
        RenderSystem::setCountdown(n);
        Anims::countdownShakes(n);
    } else if (word == "turbulence") {
        const float interval = w.size() > 1 ? parseFloat(w[1]) : 5.0f;
        const int count = w.size() > 2 ? parseInt(w[2]) : 1;
        Tick::scheduleBeforeTick(
            [] {
                // Asked at each repeat and not when scheduling, so the sound is silent while the
                // heroes are at z 0 and returns when they leave it.
                if (World::getPos().z != 0) {
                    // The fraction is cut off and 1 added, so a draw of 2.7 plays Turbulence3.wav.
                    Kit::playSound("Turbulence" + std::to_string(static_cast<int>(drand(4)) + 1) + ".wav", false,
                                   1.0f, 0.0f, false);
                }
            },
            0.0f, interval, count);
    } else if (word == "flip") {
        // The words are axis, name and value. Any axis other than "x" means y.
        const bool x = w.size() < 2 || w[1] == "x";
        RenderComponent& render = Entity::getWritable<RenderComponent>(storyNamed(piece(w, 2)));
        if (render.empty() || render.sprite == nullptr) {
            return;
        }
        const bool now = x ? render.sprite->isFlippedX() : render.sprite->isFlippedY();
        // Without a value the present state is reversed; "0" means not flipped and any other word
        // flipped.
        const bool value = w.size() > 3 ? w[3] != "0" : !now;
        if (x) {
            render.setFlipX(value);
        } else {
            render.sprite->setFlippedY(value);
        }
    } else if (word == "doors") {
        const bool open = piece(w, 1) == "open";
        const uint32_t player = Game::getMyPlayerEid(0);
        // Goes through a copy of the list, so the loop does not depend on the live one while doors
        // are being changed.
        for (uint32_t door : std::vector<uint32_t>(Entity::getAll(DoorComponent::cid))) {
            if (open) {
                DoorSystem::openDoorManually(player, door);
            } else if (piece(w, 1) == "close") {
                DoorSystem::closeDoorManually(player, door);
            }
        }
    } else if (word == "segue") {
        segueAction(w);
    } else if (word == "title") {
        const std::string text = w.size() > 1 ? Game::getLocalizedString("story-" + w[1]) : std::string();
        const float seconds = w.size() > 2 ? parseFloat(w[2]) : 3.0f;
        // In a permadeath game neither the title nor the wait for it happens, so the story goes
        // straight on.
        if (!Game::isPermadeath()) {
            Anims::title(text, seconds, 0.25f);
            StorySystem::delay(seconds);
        }
    } else if (word == "cutscene") {
        const std::string name = piece(w, 1);
        // A cut-scene without a name is ignored, since the transition would have nothing to carry.
        if (!name.empty()) {
            storyTransition(kFluxCutscene, 0, &name);
        }
    } else if (word == "hp") {
        healthOnTheBeat(w);
    } else if (word == "zeroEnergy" || word == "friendEnergy") {
        const gx::Vec2 fraction = w.size() > 1 ? Kit::parseVector(w[1], ',') : gx::Vec2();
        const gx::Size& frame = Kit::getFramebufferSize();
        // The word gives shares of the framebuffer: "0.5,0.5" on 1920 by 1080 is the point (960,
        // 540).
        const gx::Vec2 at(fraction.x * frame.width, fraction.y * frame.height);
        const float seconds = parseFloat(piece(w, 2));
        gx::Layer* main = GameScene::getMainLayer();
        if (main == nullptr) {
            return;
        }
        const float z = RenderComponent::getZOrder(kZOrderHigh, 1001);
        if (word == "zeroEnergy") {
            Anims::explosionZero(*main, z, at, seconds);
        } else {
            Anims::explosionFriend(*main, z, at, seconds);
        }
    } else if (word == "hueShift") {
        hueShift(w);
    } else if (word == "endingExplosion") {
        endingExplosion(w);
    } else if (word == "lightness") {
        const float seconds = parseFloat(piece(w, 1));
        // Fifteen steps a second, rounded up: 2 seconds make 30 steps and 0.1 second makes 2.
        const int steps = static_cast<int>(std::ceil(seconds * 15));
        const float lightness = RenderSystem::getLightness();
        const float factor = w.size() > 2 ? parseFloat(w[2]) : 1.0f;
        // Without a positive time there is nothing to spread the change over, and the division
        // below would have no valid divisor.
        if (steps <= 0) {
            return;
        }
        // The same amount for each step: from lightness 1 with factor 0.4 in 30 steps it is -0.02.
        // Each step adds to the lightness of that moment, so a change made by other code meanwhile
        // is kept.
        const float delta = (factor * lightness - lightness) / steps;
        Tick::scheduleBeforeTick([delta] { RenderSystem::setLightness(RenderSystem::getLightness() + delta); }, 0.0f,
                                 1.0f / 15, steps);
    } else if (word == "outro") {
        storyTransition(kFluxOutro, 0, nullptr);
    } else if (word == "ending") {
        storyTransition(kFluxEnding, 0, nullptr);
    }
}

}  // namespace

namespace StoryActions {

// The handlers are private to this file, so the story reaches them only through these words and
// this must run before a story uses one. "spawn" and "spawnAny" share a handler and behave alike
// here.
void install()
{
    StorySystem::addAction("anims", &animsAction);
    StorySystem::addAction("item", &itemAction);
    StorySystem::addAction("lens", &lensAction);
    StorySystem::addAction("spawn", &spawnAction);
    StorySystem::addAction("spawnAny", &spawnAction);
    StorySystem::addAction("unspawn", &unspawnAction);
}

}  // namespace StoryActions
