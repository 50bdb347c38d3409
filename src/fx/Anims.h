#pragma once
// The game's animated effects and notices. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Lazy.h"
#include "base/Kit_directions.h"
#include "entity/System.h"
#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"

class Area;
class Particles;
class Sprite;
class ValTree;
namespace gx {
class Animation;
class Label;
class LayerGradient;
class Node;
class Vec2;
}  // namespace gx

class Anims {
public:
    // The action tag of an entity sprite's frame animation.
    static constexpr int kAnimateTag = 2;

    // Runs the frame animation on the sprite (action tag kAnimateTag): once
    // for loops 0 (or below -1), loops extra times for loops above 0, for
    // ever for -1. Nothing for an animation of no length.
    static void animate(Sprite* sprite, gx::Animation* animation, int loops);

    // ---- the effect basics (Anims_basics.cpp; musicFade, fadeEntities,
    // separateAnim and additiveAnim in Anims.cpp) ----------------------------------
    // Action tags of a flash, of the vertical scale-in and of a delayed callback.
    static constexpr int kFlashTag = 7;
    static constexpr int kScaleYinTag = 10;
    static constexpr int kScheduleTag = 11;
    // The element palettes, three colours each.
    static const Lazy<std::vector<gx::Color3B>> kFireColors;
    static const Lazy<std::vector<gx::Color3B>> kIceColors;
    static const Lazy<std::vector<gx::Color3B>> kLightningColors;
    static const Lazy<std::vector<gx::Color3B>> kPoisonColors;
    static const Lazy<std::vector<gx::Color3B>> kFearColors;
    static const Lazy<std::vector<gx::Color3B>> kCourageColors;
    // The callback after delay seconds (tag kScheduleTag); lost when the
    // node's actions are stopped.
    static void schedule(gx::Node* node, const std::function<void()>& callback, float delay);
    // The music as a whole falls from full to silence in 29 steps over
    // duration (30 steps of duration / 30), then stops and is set back to
    // full volume for the next one.
    static void musicFade(float duration);
    // What belongs to an area being left fades out over duration: the
    // nodes (and direct children) of entities marked "fadeout" and the
    // children of those marked "fadeoutChildren" with everything they own
    // (the "fadeout" bits are used up), the fog of entities named "Fog"; all
    // its entities are marked fading out.
    static void fadeEntities(const Area& area, float duration);
    // The node blinks times: hidden, shown for half a period each, and ends
    // hidden; replaces a running flash.
    static void flashHide(gx::Node* node, float period, int times);
    // The node's colour flashes to its tone (greyTone for a grey node)
    // for half seconds, times times; nothing while a flash runs.
    static void flash(gx::Node* node, float tone, float greyTone, float half, int times);
    // A sprite of its own on the play scene's world layer playing the
    // animation at pos (bottom middle) and z: for ever for loops -1, loops
    // times for loops above 0, else once and then removed. The shared blank
    // sprite (never shown) without an animation or frame.
    static Sprite* separateAnim(gx::Node* node, float z, gx::Animation* animation, const gx::Vec2& pos, int loops);
    // The same over the entity, additive, scaled and with that opacity,
    // flipped as the entity is.
    static Sprite* additiveAnim(unsigned eid, gx::Animation* animation, float scale, int opacity, int loops);
    // For ever a random frame of the animation each frame delay, flipped by
    // where the draw fell when asked.
    static void randomAnim(Sprite* sprite, gx::Animation* animation, bool flipOuter, bool flipInner);
    // The entity shows frame index of its profile's animation for its skin.
    static void setFrame(unsigned eid, const std::string& animation, int index);
    // The node fades out while it sinks by depth (sine in) after delay, and
    // is removed when asked; deeper than 24 it is drawn below the ground.
    static void sink(gx::Node* node, float duration, float depth, float delay, bool remove);
    // Nothing for tile 0; falls 80 in 0.4 s into the sky (tile 20); sinks 9
    // in 1.9 s into anything else.
    static void sinkOrFall(gx::Node* node, TileType tile, bool remove);
    // Shakes the entity's sprite (and its linked ones) by offset for between
    // half and all of duration; false while one runs or within 1.5 s of the
    // last one.
    static bool jostle(unsigned eid, const gx::Vec2& offset, float duration);
    // The item stops colliding at once, fades out over duration and is
    // deleted from the area then.
    static void removeItem(unsigned eid, float duration);
    // A breathing additive glow behind the node's middle.
    static void pulsingGlow(gx::Node* node, float period, const gx::Color3B& color, int opacity);

    // ---- fades and interface indicators (Anims_fade.cpp) -------------------------
    // The action tag of a node's opacity fade, and of the position locator.
    static constexpr int kFadeTag = 5;
    static constexpr int kLocatorTag = 12;
    // Stops the node's running fade; then with seconds <= 0 sets the to
    // opacity at once, else starts from from (0..255; -1 the current
    // opacity) and fades to to, eased in (sine) when ease is set.
    static void fade(gx::Node* node, float seconds, int from, int to, bool ease);
    // The same after delay seconds (key "delayedFade"), the node shown when
    // it starts; a from of 0 hides the node until then.
    static void fade(gx::Node* node, float delay, float seconds, int from, int to, bool ease);
    // Three shrinking flashes (scale, then half, then a quarter) within
    // duration seconds; the node ends visible at scale 1.
    static void positionLocator(gx::Node* node, float scale, double duration);
    // The quantity label of an item icon: bottom right at position on the
    // icon, the small font for more than two digits, grey (dimmed: half).
    static gx::Label* itemQuantity(gx::Node* icon, const gx::Vec2& position, int quantity, bool dim);

    // A breathing halo and a growing, fading ring in the item's colour
    // around the node's middle; nothing for an item drawn black.
    static void itemGlow(gx::Node& node, ItemType item);
    // Forever: the ring shows at once at that scale and opacity 111, then
    // scales by factor and fades out, each easing out over duration.
    static void pulseRing(Sprite* ring, float scaleX, float scaleY, float factor, float duration);
    // One spark that hops off the entity, away from the point it was hit
    // from (or that it came from), on the play scene's world layer.
    static void sparkle(unsigned eid, const gx::Vec2& from);

    // ---- menus, backgrounds and the sky (Anims_interface.cpp) -------------------
    // Stops the node's actions, squashes it to a height scale of 0.01 and
    // grows it back to its scale over the duration (sine out, tag
    // kScaleYinTag).
    static void scaleYin(gx::Node& node, float duration);
    // Squashes the node flat and wide over the duration, then removes it;
    // at once for 0 or less.
    static void squishRemove(gx::Node* node, float duration);
    // The common profile's "cursor2" and "cursor" sounds in turn.
    static void playCursorSound();
    // Endless scrolling of one of two copies of a background: an odd index
    // starts one content size back along the direction; both move one
    // content size along it per cycle and jump back.
    static void bgMovement(gx::Node& node, const gx::Vec2& direction, float cycleTime, int index);
    // Six layers of stars drifting sideways across the frame buffer, each a
    // particle box under the node: far layers many, small and slow, near
    // ones few, large and faint. A larger speed slows them all.
    static void starfield(gx::Node* node, float speed);

    // ---- speech boxes (play/Anims_dialogue.cpp: they read the transition, the
    // camera and the button prompts of the play scene) ---------------------------------
    // The box types (Words::kDialogueTypes).
    enum : int { kDialogueWords = 0, kDialogueTerminal = 1, kDialogueFull = 2, kDialogueAlien = 3 };
    // The seconds between two revealed units that a box's reveal is built on.
    static constexpr float kRevealStep = 0.15f;
    // A line split at its first colon: the speaker's name before it (empty
    // without a colon, the line then kept whole) and the text after it.
    struct SpokenLine {
        std::string speaker;
        std::string text;
    };
    static SpokenLine splitSpeaker(const std::string& line);
    // The text as a box of the type shows it: runs of blanks become one (tabs
    // and line feeds stay and break like blanks), wrapped into lines of at
    // most 28 units for a full box and 18 for the others. Answers the word
    // count.
    static int wrapDialogue(std::string& text, int type);
    // Shows one line ("Name: text"; without a name the first named entity
    // speaks) in the speaker's box: wrapped, faded in and revealed with its
    // voice sounds; a modal line (not full) adds the confirm prompt under
    // the text, a line that is not modal fades out by itself. Answers the
    // seconds until the reveal is complete, plus 1 s when not modal; 0 when
    // nothing was shown (no such speaker, no box, an empty text).
    static float dialogue(const std::string& line, bool modal);
    // Hides the letters of the speaker's text label (or its second, alien
    // label) and schedules their fade-in and voice sounds from start on, step
    // seconds per unit scaled by the box type. Answers when the reveal ends;
    // 0 when nothing was scheduled.
    static float labelAnim(unsigned eid, float step, int words, bool alien, float start, bool english);
    // Shows at once every letter (and the prompt) of the speaker's box that
    // is still fading in. True when one of them was still below half
    // opacity: the press only completed the text.
    static bool finishDialogue(unsigned eid);

    // ---- story pieces and titles (play/Anims_story.cpp) --------------------------------
    // "Name animation [loops [next [nextLoops]]]", loops a number or
    // "forever": the named entity plays it after delay seconds. Answers how
    // long it plays (one length for ever or once, loops + 1 lengths for loops
    // above 0); 0 when nothing was scheduled or the profile lacks it.
    static float storyAnim(const std::string& spec, float delay);
    // A large title over a black cover for duration seconds; fade (0..1) is
    // the share of the duration the cover takes to fade.
    static void title(const std::string& text, float duration, float fade);
    // Bars of the colour slide in over the top and bottom edges after delay
    // and out again, gone at delay + duration; a height of 0 or less leaves
    // a picture 8/21 of the frame buffer's width in height.
    static void letterbox(gx::Node& parent, float height, float delay, float duration, float inDuration,
                          float outDuration, const gx::Color3B& color, float z, unsigned cameraMask);
    // One glitching label per line, each lineSpacing game pixels below the
    // one before.
    static void addText(gx::Node& parent, const FontDesc& font, const gx::Vec2& position, const gx::Vec2& anchor,
                        const gx::Color3B& color, const std::vector<std::string>& lines, int lineSpacing, float z);
    // The sprite shows the picture (and key name) of the input bound to the
    // button for that device type.
    static void inputIcon(Sprite* sprite, InputType type, int button, int player);

    // ---- hold to skip (play/Anims_hold.cpp) -------------------------------------------
    // The seconds a skip button must be held (0.618 of it in permadeath).
    static constexpr double kHoldTime = 1.618;
    // The hidden "hold to skip" label at the top right of the window.
    static gx::Label* addHoldLabel(gx::Node& parent);
    // Goes at once when never shown, else after a short blink.
    static void removeHoldLabel(gx::Label* label);
    // One step of a hold: heldTime grows by dt while held and is reset when
    // not; the label brightens with it. True once, in the step the hold
    // passes its time (holdTime, kHoldTime for 0 or less): the label is then
    // on its way out. Nothing at a time scale above 1.
    static bool didHoldLabel(gx::Label* label, bool held, double dt, double& heldTime, double holdTime);
    // The same, held while hero 0 holds button b (paused or not).
    static bool didHoldLabel(gx::Label* label, double dt, double& heldTime, double holdTime);
    // A hold progress bar under its frame: fraction of width in a tone of the
    // colour, fading away when the hold stops and blinking when it is full.
    static void holdBar(gx::Node& frame, gx::Node& bar, bool active, float fraction, float width,
                        const gx::Color3B& color);
    // The frame (of n) that shows how much health is lost: the last one only
    // at 0 hp, frame 0 for entities of less than 2 max hp.
    static int hpFrameIndex(float hp, float maxHp, int frames);

    // ---- glitches, notices and alerts (Anims_notices.cpp) ------------------------
    // The action tag of a label's font glitch; a new one replaces the old.
    static constexpr int kFontGlitchTag = 9;
    // For ever: the node is squashed flat and widened for 0.0618 s once per
    // period seconds.
    static void scaleYGlitch(gx::Node& node, float period);
    // For ever: the label shows glitchFont for 0.1 s once per period, font
    // the rest of the time.
    static void fontGlitch(gx::Label& label, float period, const FontDesc& font, const FontDesc& glitchFont);
    // The node flashes to flash for 0.05 s at the end of each period, times
    // times (for ever for times below 1), tinted back to base in between.
    static void colorGlitch(gx::Node& node, float period, const gx::Color3B& flash, const gx::Color3B& base,
                            int times);
    // The label shows alien glyphs at once; after delay they flicker back
    // and forth for duration seconds and end in the normal font.
    static void decodeAlienFont(gx::Label& label, float delay, float duration);
    // The saving disk slides in at the top right of the window on the
    // parent and out again; at most one every 3.22 s of wall-clock time.
    static void save(gx::Node* parent);
    // The notice of a newly unlocked achievement slides in at the top right
    // of the play scene: its own picture, or the general one when there is
    // none. Nothing for a type without a word or before the play scene.
    static void achievement(AchievementType type);
    // The picture of that notice: "Achievement" + the achievement's word with
    // its first letter upper-cased + ".png"; empty for a type without a word.
    static std::string achievementImage(AchievementType type);

    // A short development notice in the lower middle of the play scene that
    // fades out; a new one replaces the text of the shown one. Nothing for
    // an empty text or before the play scene is built.
    static void debugAlert(const std::string& text);
    // The action tag of the tile-height labels.
    static constexpr int kTileZTag = 8;
    // Removes the current area's tile-height labels; with show, labels every
    // tile with its height, faintly.
    static void showTileZs(bool show);

    // ---- effects the simulation asks for ---------------------------------------
    // Each request waits, oldest first, until the play scene takes the list
    // to draw it; the 256 newest are kept. Asking allocates nothing.
    struct Effect {
        Effect() = default;
        Effect(const char* kind, uint32_t eid, const V3f& pos, int count, float duration)
            : kind(kind), eid(eid), pos(pos), count(count), duration(duration)
        {
        }

        const char* kind = "";  // "ripple", "skid", "knockbackDust", "footprint",
                                // "sparks", an explosion's kind, "elementBlast", "burnMark",
                                // and the set pieces below under their
                                // function's name
        uint32_t eid = 0;       // 0 for an effect at a point
        V3f pos;
        int count = 0;          // ripple type, dust puffs, skid puffs, flashes; 1 for a left footprint
        float duration = 0;
        // What the set pieces below carry besides (see each).
        float value = 0;
        float value2 = 0;
        V3f extent;
        uint32_t other = 0;
        unsigned color = 0;  // 0xRRGGBB
        std::string text;    // short names: kept without allocating
    };
    // Rings on the water or ground at a point.
    static void ripple(const V3f& pos, int type);
    // Dust behind a turning runner.
    static void skid(uint32_t eid, int puffs, float duration);
    // Dust thrown up by a knock-back.
    static void knockbackDust(uint32_t eid, int puffs, float delay, float spread);
    static void footprint(uint32_t eid, bool left);

    // ---- deaths, mechanisms and completion ---------------------------------------
    // The entity's death look (animated while its area is active).
    static void death(uint32_t eid, bool animate);
    // The entity's light shrinks away over seconds.
    static void shrinkLight(uint32_t eid, float seconds);
    // The entity's light grows from nothing to its present size and opacity
    // over seconds (fadeIn), or from them to nothing, in steps of a sixtieth
    // of a second run by its sprite. Nothing without a sprite or a light.
    static void fadeLight(uint32_t eid, float seconds, bool fadeIn);
    // Drops of blood around a point (count: the drops).
    static void blood(const V3f& pos, int drops);
    // A puff of smoke and a beam of light where a foe vanished.
    static void smoke(const V3f& pos, int count);
    static void lightBeam(const V3f& pos, float duration);
    // The camera closes in on a point after delay seconds and stays there
    // for duration seconds (the request's duration).
    static void zoomInOn(const V3f& point, float delay, float zoomTime, float duration);
    // One blast of a dying boss; its item (count, 0 for none) is thrown out
    // at the boss's position as a pickup.
    static void bossExplosion(uint32_t eid, const V3f& size, ItemType item);
    // An object whose sprite shows its damage (render flag animOverridable)
    // shows the frame of its "hit" animation (for its skin; else its image's
    // frame family) that its lost health picks (hpFrameIndex), with no
    // animation over it.
    static void hpToFrame(uint32_t eid);
    // The scale of the entity's light (the request's duration).
    static void setLightScale(uint32_t eid, float scale);
    // The entity's light fades out after delay over duration and goes.
    static void removeLight(uint32_t eid, float delay, float duration);
    static void lowerFirePillar(uint32_t eid);
    // A gate sinks into the ground; the seconds it takes (0 when not
    // animated: it is down at once).
    static float mooring(uint32_t eid, bool animate);
    static constexpr float kMooringDuration = 1.0f;
    // The area's item rises on a platform (count: the item).
    static void itemPlatform(ItemType item, float seconds);
    // A switch item shows the area's progress (the request's duration);
    // count: 1 when done, 3 when just earned.
    static void switchOverlay(uint32_t eid, float progress, bool done, bool justEarned);
    static void puzzleComplete();
    // The local player's segue to the area after seconds, the story waiting
    // meanwhile; with no delay during a stairs or elevator transition it
    // follows that one's phases. Nothing for an invalid area.
    // (play/Anims_story.cpp)
    static void segue(const V3i& pos, float seconds);
    // Effects of one kind still waiting (not taken).
    static int countEffects(const char* kind);
    static std::vector<Effect> takeEffects();

    // Sparks flying from a point (a wall the thrown top hat hit).
    static void sparks(const V3f& pos, int count);
    // A blast of that kind at a point ("explosionOval" of a bomb with its
    // dust, smoke and wave, "explosionTriangle" of a super bomb,
    // "explosionGram" of an explosion effect), scale times its size.
    static void explosion(const char* kind, const V3f& pos, float scale);
    // A crafted element bomb's particles and burst around the entity
    // (count: the bomb item).
    static void elementBlast(uint32_t eid, ItemType bomb);
    // A burnt patch on the ground, where a bomb went off.
    static void burnMark(const V3f& pos);
    // Dust falls from the ceiling of the current area for duration seconds
    // and fades out; nothing on level 0 (no ceiling) or before the play
    // scene is built.
    static Particles* roofDebris(float duration);

    // ---- creature moments (Anims_notices.cpp) --------------------------------------
    // A creature coming to life plays its profile's "alert" sound, once per
    // kind of creature and area visit.
    static void playAlert(const System::Ent& ent);
    // Each kind alerts again (a new area visit).
    static void resetAlerts();
    // The entity's profile sound key, delay seconds ahead on the step clock
    // (now for 0); nothing when the entity is gone by then.
    static void playSound(uint32_t eid, const std::string& key, float delay, bool loop);
    // ---- other creature moments -------------------------------------------------------
    // The thrown top hat (eid, or the one flying for 0) goes: what it
    // carries stops there, standing on its feet and idle.
    static void destroyTophat(uint32_t eid);
    // Appends one request to the list.
    static void request(const Effect& effect);

    // ---- creature set pieces (Anims_creatureEffects.cpp) -----------------------------------
    // The tag of the hero's shield outline sprites among its render
    // component's extra sprites.
    static constexpr int kShieldTag = 6;
    // Shows the shield outline (with the profile's "shieldEnable" sound),
    // fading from 170 to 90 over 0.618 s, or fades it out over 0.1 s and
    // hides it; the sprites take the hero's frame and flip first. Nothing
    // without a render component or shield sprites, not even the sound.
    static void enableShield(uint32_t eid, bool on);
    // Every entity the eid owns that shows a sprite scales by factor over
    // duration, easing in.
    static void scaleChildren(unsigned eid, float duration, float factor);
    // (Opacity fades: Anims::fade above.)
    // Requests on the effect list. lightningFlash: count the opacity 0..255.
    static void lightningFlash(float duration, int opacity);
    // pos the point on the parent, value the scale, color.
    static void smallExplosion(gx::Node& parent, const gx::Vec2& pos, unsigned eid, float scale,
                               const gx::Color3B& color);
    // The explosion of the first element among the filter bits, in the order
    // fire, ice, lightning, poison, fear; nothing without one.
    static void elementExplosion(unsigned eid, float duration, float flightTime, float jumpHeight,
                                 uint64_t filterBits);
    // value the jump height; value2 the flight time (fire only).
    static void fireExplosion(unsigned eid, float duration, float flightTime, float jumpHeight);
    static void iceExplosion(unsigned eid, float duration, float jumpHeight);
    static void lightningExplosion(unsigned eid, float duration, float jumpHeight);
    static void poisonExplosion(unsigned eid, float duration, float jumpHeight);
    static void fearExplosion(unsigned eid, float duration, float jumpHeight);
    // value the distance, value2 the opacity, color.
    static void dashTrail(unsigned eid, float duration, float distance, const gx::Color3B& color,
                          float opacity);
    // duration d, value the delay t.
    static void goalContainer(unsigned eid, float duration, float delay);
    static void metatronGrow(unsigned eid, float duration, float delay);
    // eid the source, other the target, color, value and value2 the fade-in
    // and fade-out, duration the hold.
    static void scan(unsigned from, unsigned to, const gx::Color3B& color, float fadeIn, float fadeOut,
                     float hold);
    // text the name of the breakable tiles, count how many drop.
    static void groundDestroy(const std::string& name, int count);
    static void steal(unsigned eid);
    // pos (x, y, z order), extent the spread, count puffs, duration, value
    // the size, other the opacity, color.
    static void smoke(const gx::Vec2& pos, const gx::Vec2& spread, int count, float duration, float size,
                      int opacity, const gx::Color3B& color, float z);

    // ---- effects from template data (Anims_data.cpp) -------------------------------------
    // A looping glow: the node shows opacity0 (0..1) for period0 seconds,
    // then fades to opacity1 over period1 and back over period0, for ever,
    // each fade eased as asked (0 none).
    static void glow(gx::Node* node, float opacity0, float period0, EaseType ease0, float opacity1, float period1,
                     EaseType ease1);
    // The same from data: "opacity" a-b (0-1), "period" a,b (1,1), "ease"
    // two ease words. Nothing for a null tree.
    static void glow(gx::Node* node, const ValTree& tree);
    // A flicker for ever from data: "duration", "opacity" a-b (0.5-0.5),
    // "scaleX" and "scaleY" a-b (a far end of 0 leaves that scale alone),
    // "color" two hex colours joined by "-". Nothing for a null tree.
    static void flicker(gx::Node* node, const ValTree& tree);
    // A particle box on the node from data: "kind" particle words, "size"
    // x,y (a value ending in "b" counts tiles), "vec", "speed", "density",
    // "fadeDuration", "particleScale", "opacity" three fractions and
    // "color" three hex colours (missing ones 0 and black). Null for a null
    // tree.
    static Particles* particles(gx::Node* node, const ValTree& tree);

    // ---- weather, atmosphere and light beams (Anims_weather.cpp) --------------------------
    // The play scene's world layer the weather falls on; null forgets it.
    static void setWeatherLayer(gx::Node* layer);
    // Rain over the whole area, drops tinted by its water mixed toward
    // white by whiten (0..1), blown by windX, splashing by the tile they
    // land on. Null before the play scene is built.
    static Particles* rain(const Area& area, float whiten, float windX, float speed, float density);
    // Snow over the current area. Null before the play scene is built.
    static Particles* snow(float windX, float speed, float density);
    // A drifting fog sprite at position (world units, its foot; size the
    // thing it hangs over), an entity of the area's so it lives and goes
    // with the area. f1, f2 and f3 (0..1) vary each one: its size, frame,
    // darkness, which of its two opacities (opacity times 255 and times 128
    // or 48) it starts at, and its periods. Its entity id; 0 when the fog
    // frames are missing.
    static uint32_t fogSprite(Area& area, const gx::Vec2& position, const gx::Vec2& size, float scale,
                              float opacity, const gx::Color3B& color, float f1, float f2, float f3);
    // The plant's sprite at tile (x, y) sways for ever in the wind (windX
    // its sign): a quick pass of the pattern's frames, then a slow one,
    // each after a pause; plants farther downwind sway later.
    static void wind(const Area& area, int x, int y, Sprite* sprite, const std::string& pattern, float windX);
    // A pulsing glow of deep fog on the entity at tile (x, y), denser
    // towards the area's corners; at the rim it leans with the view.
    // Nothing for an entity without a sprite.
    static void deepFog(Area& area, uint32_t eid, int x, int y);
    // count leaves of about the colour shaken from the entity's plant: each
    // flashes in and fades while it falls to the plant's foot over
    // duration, then goes. Nothing for a count below 1 (and no draw).
    static void leaves(uint32_t eid, int count, const gx::Color3B& color, float duration);
    // One gradient layer of the area's atmosphere over the world.
    struct Atmosphere {
        int quadrant = 0;          // which of the play scene's four gradients
        gx::Color3B color;         // of both ends
        gx::Vec2 vector;           // the gradient's direction
        gx::Vec2 target;           // position as fractions of the window
        gx::Vec2 scale{1, 1};
        float rotation = 0;        // degrees
        int startOpacity = 255;    // of the gradient's ends
        int endOpacity = 0;
        int pulseMin = 255;        // the layer's opacity swings between these
        int pulseMax = 255;
        bool additive = false;     // else the usual alpha blending
    };
    // The play scene's four full-window gradients the atmosphere draws on
    // (by quadrant); null forgets them.
    static void setAtmosphereLayers(gx::LayerGradient* const layers[4]);
    // Gives the quadrant's gradient those looks: it glides to its place,
    // scale and turn over 2.618 s and swings between the two opacities for
    // ever, 1.618 s each way; a pulse with an end at 0 keeps the layer
    // hidden while it swings. Nothing before the play scene is built.
    static void atmosphere(const Atmosphere& layer);
    // The light-beam entities ("LightBeam") of the current scene start
    // pulsing: a request ("lightBeam") per beam, eid the beam, duration its
    // strength (the sprite's tag over 100).
    static void startLightBeams();
    // While the game's debug verbosity asks for it, a marker ("openPath") on
    // every open-path tile of the current area; nothing otherwise.
    static void debugOpenPaths();

    // ---- items taken and offered (Anims.cpp) -------------------------------------------
    // The item's picture over the entity for duration seconds, hopping to a
    // random side when jump: a request ("itemGotten": count the item, value
    // 1 for jump). Nothing for eid 0 or item 0.
    static void itemGotten(uint32_t eid, ItemType item, float duration, bool jump);
    // The hero's courage pose when a heart container is completed: it faces
    // north, plays "courage" and then idles, the "courage" sound plays and
    // a request ("courage") asks for the rays and the camera. The seconds
    // the pose lasts; 0 without a render component or that animation. The
    // caller puts a drawn sword away first.
    static float courage(uint32_t eid);
    // The tag on the play scene of the price panel of store slot n is
    // kItemInfoTag + n (slots 0..2).
    static constexpr int kItemInfoTag = 9004;
    // Opens the price panel of the store item eid (its render node's tag is
    // its slot) while hero 0 stands within rangeX, rangeY of it and no
    // transition but the purchase question runs, else closes it. Nothing
    // for an item, sprite or panel that does not exist. Allocates nothing.
    static void showItemInfo(uint32_t eid, float rangeX, float rangeY);
    // The size of the first open price panel; zero when none is open.
    static V2f getItemInfoSize();

    // ---- the companion and secrets ---------------------------------------------------
    // The companion ("Voz") talks: unless it is talking already, its "talk"
    // animation plays loops extra times, then idles, and its profile plays
    // the sound key. delay seconds ahead on the step clock (now for 0).
    static void vozTalk(const std::string& soundKey, int loops, float delay, bool flag);
    // Debris bursts from the secret wall of a side of the area as it opens
    // (pos: the wall's middle, count: the side, duration 1 with a shake).
    static void secretWall(CompassDir side, bool shake);
    // Item particles rise from an entity (count of them, duration: spread
    // in degrees).
    static void itemParticles(uint32_t eid, int count, float spread);
    // A development marker: a square of size pixels turned to a diamond at
    // the point of the world, in the colour, that stays for duration
    // seconds and fades out over as long again.
    static void debugDiamond(const V3f& point, const gx::Color3B& color, float size, float duration);
};
