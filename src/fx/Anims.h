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
class RenderComponent;
class Sprite;
class ValTree;
namespace gx {
class ActionInterval;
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

    // A breathing halo, a growing, fading ring and rising motes in the
    // item's colour around the node's middle; nothing for an item drawn
    // black.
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

    // ---- deaths, mechanisms and completion ---------------------------------------
    // An object whose sprite shows its damage (render flag animOverridable)
    // shows the frame of its "hit" animation (for its skin; else its image's
    // frame family) that its lost health picks (hpFrameIndex), with no
    // animation over it.
    static void hpToFrame(uint32_t eid);
    // The local player's segue to the area after seconds, the story waiting
    // meanwhile; with no delay during a stairs or elevator transition it
    // follows that one's phases. Nothing for an invalid area.
    // (play/Anims_story.cpp)
    static void segue(const V3i& pos, float seconds);
    // Effects of one kind still waiting (not taken).
    static int countEffects(const char* kind);
    static std::vector<Effect> takeEffects();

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
    // The entity becomes an icy cloud over 3.5 s: its sprite (and the
    // sprites of the entities made for it) glows in pale blue, swells in a
    // slow wobble and drifts up and aside while it fades in and out; its
    // particle boxes fade with it. Nothing for an entity without a sprite.
    static void freezingGas(uint32_t eid);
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
    // Does nothing: the open-path overlay is not part of the game.
    static void debugOpenPaths();

    // ---- the store's price panels (play/Anims_store.cpp) ----------------------------
    // The tag on the play scene of the price panel of store slot n is
    // kItemInfoTag + n.
    static constexpr int kItemInfoTag = 9004;
    // A store lays out at most four items on stands (an area puts its items
    // on holders only while it has four or fewer): slots 0..3.
    static constexpr int kStoreSlots = 4;
    // Opens the price panel of the store item eid (its render node's tag is
    // its slot) while hero 0 stands within rangeX, rangeY of the slot's
    // stand and no transition but the purchase question runs, else closes
    // it: the panel unfolds (folds) and the stand's glow fades in and
    // breathes (fades out), and the stand's item picture glows while open.
    // Nothing when the stand, its picture or glow, or the panel is missing.
    // Called every frame: only a change of state allocates.
    static void showItemInfo(uint32_t eid, float rangeX, float rangeY);
    // The size of the first open price panel; zero when none is open.
    static V2f getItemInfoSize();
    // The purchase at store slot n (0..kStoreSlots-1): the stand sinks, the holder
    // retracts, the stand's item drops after 0.6 s, the glow and the price
    // panel fade away. Its length in seconds (1.2); missing pieces are left
    // out. (play/Anims_store.cpp)
    static float purchaseItem(int slot);

    // ---- the companion and secrets ---------------------------------------------------
    // The companion ("Voz") talks: unless it is talking already, its "talk"
    // animation plays loops extra times, then idles, and its profile plays
    // the sound key. delay seconds ahead on the step clock (now for 0).
    static void vozTalk(const std::string& soundKey, int loops, float delay, bool flag);
    // A development marker: a square of size pixels turned to a diamond at
    // the point of the world, in the colour, that stays for duration
    // seconds and fades out over as long again.
    static void debugDiamond(const V3f& point, const gx::Color3B& color, float size, float duration);
    // Does nothing: the per-step dot is not part of the game.
    static void debugDot(const V3f& point, const gx::Color3B& color, float size);

    // ==== lights, items, states, set pieces and alarms ==================================
    // These read the play scene, the step clock, the camera and the music, so
    // they live beside the play scene (play/Anims_lights.cpp, Anims_items.cpp,
    // Anims_states.cpp, Anims_scenery.cpp). Each still leaves its record on
    // the effect list under its own name, and plays at once.

    // The entity's render component while it shows a sprite, else null.
    static RenderComponent* liveRender(uint32_t eid);
    // The node user data that ties an effect to the current area.
    static void* areaKey();

    // ---- lights (play/Anims_lights.cpp) ---------------------------------------------------
    // The tag of the screen-wide beam on the play scene's world layer.
    static constexpr int kScreenBeamTag = 1003;
    // The entity's light shrinks to no size in 20 steps over duration (21
    // calls, the last leaving 0); its depth is kept. Nothing without a light.
    static void shrinkLight(uint32_t eid, float duration);
    // The entity's light at its base size again, a shrink under way
    // stopped first (it would go on taking from the light it gave back).
    // The light is found even while shrunk to no size.
    static void restoreLight(uint32_t eid);
    // After delay the entity plays its "release" animation over duration (or
    // shrinks), its light and its children shrink, and at delay + duration
    // it goes with its children. Ignored while one is under way.
    static void removeLight(uint32_t eid, float delay, float duration);
    // The sprite takes the scale, its children's sprites 1.618 times it,
    // its light its base size times it.
    static void setLightScale(uint32_t eid, float scale);
    // The light's size and opacity from none to their current values
    // (fadeIn) or back to none, one step a frame over duration.
    static void fadeLight(uint32_t eid, float duration, bool fadeIn);
    // The fraction of the light at step n (from 0) of such a fade: the last
    // step is exactly 1 (in) or 0 (out).
    static float lightFadeFraction(int step, float duration, bool fadeIn);
    // The camera (x, y, zoom) that closes in by amount (0..1) on a point of
    // an area of that size; all the way in is the neutral camera.
    static V3f zoomTarget(const gx::Vec2& point, float amount, float width, float height);
    // Hides the head-up display, zooms toward the point over duration and,
    // after hold, zooms back over 1.618 times as long.
    static void zoomInOn(const gx::Vec2& point, float amount, double duration, double hold);
    // A pulsing additive glow of the entity's "openLight" or "closeLight".
    static void teleportLight(uint32_t eid, bool close);
    // The one screen-wide pulsing beam with rising motes, and its end.
    static void addLightBeam(const gx::Color3B& color, float widthScale, float heightScale);
    static void removeLightBeam();
    // The two opacities (0..1) an area beam of that strength breathes
    // between at x: low at the window's middle, up to full at its sides, or
    // the whole swing everywhere.
    struct BeamBreath {
        float low;
        float high;
    };
    static BeamBreath beamBreath(float pct, float x, float framebufferWidth, bool fullSwing);
    // The area's light-beam entities breathe with the music, two beats a
    // breath; nothing while they are paused.
    static void startLightBeams();
    // They fade out, and start again after seconds (never for a negative).
    static void pauseLightBeams(double seconds);
    // A vertical bar of light at a point widening to width and fading out;
    // additive when the colour is bright (isBrightLight).
    static void lightBeam(const gx::Vec2& point, float duration, const gx::Color3B& color, float width);
    static bool isBrightLight(const gx::Color3B& color);
    // A bolt, thunder, a flash, a burn mark and a shake at a point; nothing
    // within 10 units of a strike of the last 75 ticks.
    static void lightning(const gx::Vec2& point);
    // Takes the point for a strike unless one of the last 75 ticks lies
    // within 10 units.
    static bool claimStrike(const gx::Vec2& point);
    // A full-screen additive flash (opacity clamped to 0..255); at most one
    // each third of a second of wall-clock time.
    static void lightningFlash(float duration, int opacity);

    // ---- items (play/Anims_items.cpp) ------------------------------------------------------
    // The item's icon rises over the entity, following it, for duration
    // seconds, hopping to a random side when jump. Nothing for eid 0, item 0
    // or an item without a picture.
    static void itemGotten(uint32_t eid, ItemType item, float duration, bool jump);
    // The height of a reward platform at step i of n.
    static float platformHeight(int step, int steps);
    // A reward item comes down on a platform in the middle of the area.
    static void itemPlatform(ItemType item, float duration);

    // ---- hero and creature states (play/Anims_states.cpp) ----------------------------------
    // The hero's three hidden shield outline sprites (tag kShieldTag).
    static void createShieldSprites(uint32_t eid);
    // The courage pose and its rays when a heart container is completed;
    // the seconds the pose lasts (0 without an animation).
    static float courage(uint32_t eid);
    // A charred tint that clears again (a creature's soon, a plant's
    // later); nothing while one shows or for "noColor" entities.
    static void burnt(uint32_t eid);
    // The entity's release: animated, or its last frame at once.
    static void death(uint32_t eid, bool animate);
    // The attack animation's input lock ends after delay unless another
    // animation has started.
    static void removeInputLock(uint32_t eid, float delay);

    // ---- set pieces (play/Anims_scenery.cpp) ---------------------------------------------
    // The rise of the mooring post when a gate opens.
    static constexpr float kMooringDuration = 1.618f;
    static void shipEngine(uint32_t eid);
    // The seconds the post takes to rise; 0 unanimated or without its art.
    static float mooring(uint32_t eid, bool animate);
    // The frame of an n-frame overlay for the fraction; -1 hides it.
    static int overlayFrame(int frames, float fraction);
    static void switchOverlay(uint32_t eid, float fraction, bool activate, bool animateIn);
    static void puzzleComplete();
    static void secretWall(CompassDir side, bool shake);
    // The motes a secret-wall burst makes and their opacity.
    static void secretWallMotes(int& count, int& opacity);
    static void groundDestroy(const std::string& name, int count);
    // What a thief takes of the item it steals: a diamond pack is five
    // single diamonds.
    struct Theft {
        ItemType kind;
        int amount;
    };
    static Theft theftOf(ItemType stolen);
    // Takes the thief's item from hero 0, all or nothing, and shows it.
    static void steal(uint32_t eid);
    static void goalContainer(uint32_t eid, float duration, float delay);
    static void metatronGrow(uint32_t eid, float duration, float delay);
    static void lowerFirePillar(uint32_t eid);
    // count flashes of the colour every interval (for as long as a
    // countdown shows, once one was seen), each with the sound ('#' taking
    // 1 and 2 in turn).
    static void alarm(int count, float interval, const gx::Color3B& color, const std::string& sound);
    // Growing camera shakes every 3 s while the countdown of n shows.
    static void countdownShakes(int n);
    // The sound key of a scan of that length.
    static const char* scanKey(float fadeIn, float fadeOut, float hold);
    static void scan(uint32_t from, uint32_t to, const gx::Color3B& color, float fadeIn, float fadeOut, float hold);

    // ==== marks, explosions, combat and element effects ==============================
    // Fire-and-forget: each call makes its sprites at once on the play
    // scene's world layer (nothing before it is built), tagged with the area
    // they belong to, and they go by themselves. Every random value comes
    // from the shared seeded table in the order given, draws whose value goes
    // unused included: recorded input is replayed against that order. Each
    // call that has a kind on the effect list also leaves its record there.

    // ---- ground, water and smoke (play/Anims_marks.cpp) -----------------------------
    // Sizes of a ripple: small (all but waterfall foam) and big.
    enum : int { kRippleSmall = 0, kRippleBig = 1 };
    // A ripple at a world point; only on water unless the area's data
    // "ground.ripples" allows it anywhere. Fainter at night (record "ripple",
    // count the type).
    static void ripple(const V3f& pos, int type);
    // count foam puffs under the node, spread over span across; a few make
    // big ripples.
    static void foam(gx::Node& node, int count, int opacity, float fadeIn, float life, const gx::Vec2& span,
                     const gx::Color3B& color, float z);
    // One footprint beside a walking entity, 2 units off its line of walk
    // (record "footprint", count 1 for the left foot).
    static void footprint(uint32_t eid, bool left);
    // A scorch mark of the pattern ("#" a variant) on dry ground, kept by the
    // area; nothing (no draw) over water or sky or in the sphere pattern
    // (record "burnMark").
    static void burnMark(const gx::Vec2& pos, const std::string& pattern, float scale);
    // After delay seconds the entity's shadow (or reflection) offset becomes
    // offsetY, truncated.
    static void setShadowOffsetY(unsigned eid, float offsetY, float delay);
    static void setReflectionOffsetY(unsigned eid, float offsetY, float delay);
    // count puffs of the common "smokeCircle" within spread of pos, growing
    // to size and fading over duration; black smoke rises high, white takes
    // the pale ground colour; halved in a storm outdoors. z 0 sorts each puff
    // by its place (record "smoke": pos (x, y, z), extent the spread, value
    // the size, other the opacity, color).
    static void smoke(const gx::Vec2& pos, const gx::Vec2& spread, int count, float duration, float size,
                      int opacity, const gx::Color3B& color, float z);
    // count puffs of pale dust at pos (halved, and fainter, in a storm).
    static void dust(const gx::Vec2& pos, int count, float duration);
    // Dust at the entity's feet (record "skid").
    static void skid(uint32_t eid, int count, float duration);
    // count wisps of steam rising from a point, or from the upper part of an
    // entity.
    static void steam(const V3f& pos, int count, float duration);
    static void steam(unsigned eid, int count, float duration);
    // The frame of the pattern ("#" its number) that one raw draw of the
    // table picks: the drawn number modulo the frames there are.
    static std::string drawnFrame(const std::string& pattern);
    // times hops of seconds each, each rising by rise in an S swaying by
    // sway to one side and back: what steam, bubbles and splashes climb by.
    static gx::ActionInterval* swayRise(float seconds, float rise, float sway, int times);
    // The entity's sprite flashes once per 0.2 s of duration.
    static void thaw(unsigned eid, float duration);
    // count drones rise from pos and spiral out, evenly spaced round.
    static void drones(const gx::Vec2& pos, int count, float duration, const gx::Color3B& color);
    // A ring that widens (widthScale across, 0.707 of it up) and fades.
    static void energyWave(const gx::Vec2& pos, float duration, float widthScale, int opacity,
                           const gx::Color3B& color);

    // ---- explosions (play/Anims_explosions.cpp) ----------------------------------------
    // One-sprite bursts at pos on the parent over duration seconds (record
    // "explosionOval", "explosionTriangle", "explosionGram": value the
    // duration).
    static void explosionOval(gx::Node& parent, float z, const gx::Vec2& pos, float duration, int opacity);
    static void explosionTriangle(gx::Node& parent, float z, const gx::Vec2& pos, float duration);
    static void explosionGram(gx::Node& parent, float z, const gx::Vec2& pos, float duration);
    static void explosionZero(gx::Node& parent, float z, const gx::Vec2& pos, float duration);
    static void explosionFriend(gx::Node& parent, float z, const gx::Vec2& pos, float duration);
    // A flash and a widening ring at pos on the parent, moved to the side of
    // the entity's box that its AI faces (record "smallExplosion").
    static void smallExplosion(gx::Node& parent, const gx::Vec2& pos, unsigned eid, float scale,
                               const gx::Color3B& color);
    // One blast of a dying boss of that size: a small explosion, sparks,
    // blood and smoke; its item (0 for none) is thrown out at the boss's
    // position (record "bossExplosion", count the item).
    static void bossExplosion(unsigned eid, const V2f& size, ItemType item);

    // ---- element explosions and trails (play/Anims_explosions.cpp) ----------------------
    // Schedules duration / step callbacks on the entity's node, each delayed
    // by its turn with a small random lag and keyed by the pattern; a key
    // still pending keeps its callback. The delays are drawn even when the
    // entity has no node, so the random table moves alike either way.
    static void scheduleKeyed(unsigned eid, float duration, float step, const char* keyPattern,
                              const std::function<void()>& callback);
    // The explosion of the first element among the filter bits, in the order
    // fire, ice, lightning, poison, fear; nothing without one.
    static void elementExplosion(unsigned eid, float duration, float flightTime, float jumpHeight,
                                 uint64_t filterBits);
    // 100 burning particles a second for duration, thrown within 45 by 32
    // units of the entity, keyed on its node "fireExplosions%d" and so on: a
    // key still pending is not scheduled again (records "fireExplosion" ...:
    // value the jump height, value2 the flight time).
    static void fireExplosion(unsigned eid, float duration, float flightTime, float jumpHeight);
    static void iceExplosion(unsigned eid, float duration, float jumpHeight);
    static void lightningExplosion(unsigned eid, float duration, float jumpHeight);
    static void poisonExplosion(unsigned eid, float duration, float jumpHeight);
    static void fearExplosion(unsigned eid, float duration, float jumpHeight);
    static void courageExplosion(unsigned eid, float duration, float jumpHeight);
    // Flames (20 a second) that drop on the entity's path and burn there.
    static void fireTrail(unsigned eid, float duration);
    // Poison drops (20 a second) that fall by rise and lie on the ground.
    static void poisonTrail(unsigned eid, float duration, float rise);

    // ---- combat (play/Anims_combat.cpp; sparkle in Anims.cpp) ------------------------------
    // The red corners of the window: they fade in over fadeIn (at once for 0)
    // to opacity, then out over fadeOut.
    static void hurt(float fadeIn, float fadeOut, int opacity);
    // count drops fly from pos and land within spread; on dry ground in the
    // area each leaves a stain the area keeps, in water they sink, over a
    // hole they fall; a landing may bring forth a Wyrm. The colour is not
    // applied: the drops keep their pictures' (record "blood").
    static void blood(gx::Node& parent, const gx::Vec2& pos, const gx::Vec2& velocity, int count,
                      const gx::Color3B& color, float spread, float height);
    // count streaks of size flying from pos at about the velocity's length
    // (record "sparks").
    static void sparks(gx::Node& parent, const gx::Vec2& pos, const gx::Vec2& velocity, int count, float size,
                       const gx::Color3B& color);
    // repeat + 1 dust puffs at the entity, the first after delay, then every
    // interval (record "knockbackDust", count repeat).
    static void knockbackDust(unsigned eid, int repeat, float interval, float delay);
    // The entity's "dash" frames laid out along distance, shown one after
    // another and fading (record "dashTrail").
    static void dashTrail(unsigned eid, float duration, float distance, const gx::Color3B& color, float opacity);

    // ---- element and status particles (play/Anims_elements.cpp) ---------------------------
    // Motes of the element streaming from the entity for duration seconds.
    static void ghostParticles(unsigned eid, float duration);
    static void iceParticles(unsigned eid, float duration);
    static void fireParticles(unsigned eid, float duration);
    static void lightningParticles(unsigned eid, float duration);
    static void poisonParticles(unsigned eid, float duration);
    static void fearParticles(unsigned eid, float duration);
    // Sixteen skulls converge on a panicking creature over duration.
    static void panicParticles(unsigned eid, float duration);
    // count life icons pop up over the entity within duration; nothing for a
    // count of 0 or less.
    static void healingParticles(unsigned eid, float duration, int count);
    // Ten sparks a second pop up over the entity.
    static void achievementParticles(unsigned eid, float duration);
    // Glitter rising over an item or stairs, height tall (record
    // "itemParticles").
    static void itemParticles(uint32_t eid, float height, int opacity);
};

// The glow sprite of store slot n (child tag 2 of its "ItemSwitch" stand's
// sprite), or null when the stand or its glow is missing.
// (play/Anims_store.cpp)
Sprite* getItemSwitchGlowSprite(int slot);
