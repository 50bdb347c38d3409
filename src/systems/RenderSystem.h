#pragma once
// Entity presentation: every entity's sprites positioned, animated and lit
// for the frame, from the state the last step left. A static class over
// file-local state; the simulation changes entities only in steps, and the
// frame pass (animate) moves sprites to the interpolated positions, plays
// animations by frame time, keeps flips, reflections, draw order and labels
// in step and runs the on-screen countdown.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "entity/System.h"
#include "renderer/GXGLProgram.h"

class Area;
class LightComponent;
class ValTree;
struct V3i;
namespace gx {
class Texture2D;
class Vec2;
}  // namespace gx

// The tone values of outdoor or indoor places that the game's shaders
// read: pairs hold the value at lightness 0 (x) and at lightness 1 (y).
struct Levels {
    Levels();
    // Sets every field whose key the node holds; a blank node changes
    // nothing.
    void set(const ValTree& node);

    V2f levels{0, 0};
    V2f levelsMin{0, 0};
    V2f levelsMax{1, 1};
    V2f finalLevelsMin{0, 0};
    V2f finalLevelsMax{1, 1};
    V2f colorBurn{0, 0};
    V2f softLight{0, 0};
    V2f darkOffset{0, 0};
    V2f lightScale{1, 1};
    V2f lightStrength{1, 1};
    V2f nightAmount{0, 0};
    float nightDuration = 0;
    float sunsetWindow = 0;
    float sunsetTime = 0;
    int lightNorth = 0;
    float shadows = 0;
};

// One light of the frame, for the shadows: the sun (eid 0, no light)
// first, then the entity lights by falling strength.
struct SortedLight {
    uint32_t eid = 0;
    float x = 0;  // world units: the light's x, and its y plus its height
    float y = 0;
    float z = 0;
    float strength = 0;  // 0..1
    float spare0 = 0;
    float spare1 = 0;
    LightComponent* light = nullptr;

    bool operator==(const SortedLight& o) const
    {
        return eid == o.eid && x == o.x && y == o.y && z == o.z && strength == o.strength;
    }
};

class RenderSystem {
public:
    // The animation to play for name on this entity: the facing's variant
    // ("N", "S", "NE", "SE" appended) when the profile has it (north and
    // south given untested when forced; diagonals not tried when forced),
    // else the alternate stance (name + "2") after every odd attack for
    // "idle" and "run" when the profile has it, else name itself.
    static std::string getAnimKey(const System::Ent& ent, const std::string& name, bool forced);
    // One step of the poses that hold their entity (not overridable, or
    // input locked): their plays counted on the step clock, and each ended
    // (the next one started) when its last play is over. The frame pass
    // draws them but leaves their end to this, so a run plays the same
    // whatever the steps a drawn frame runs.
    static void tick(double dt);
    // Positions, animates and lights every entity's sprites for this frame;
    // (0, 0) refreshes the presentation without advancing time.
    static void animate(double frameTime, double alpha);
    // Freezes the entity on frame 0 of its idle animation.
    static void pauseAnimation(System::Ent& ent);
    // The draw order the entity's sprite takes from its position, unless its
    // flags or its band (high or low layer) keep the one it has.
    static float getAutoZ(const System::Ent& ent);
    // Draws the sprite, and its extra sprites by their offsets, at getAutoZ.
    static void setAutoZ(const System::Ent& ent);

    // Graphics performance level 0 (best) .. 2; shadows blur only at 0.
    // Shadows are made anew when the level changes while entities exist.
    static void setPerformance(int level);
    static int getPerformance();
    // Whether shadows are blurred: unset (-1) until a level is set.
    static int getBlur();
    // How strongly water reflects entities, 0..1.
    static void setReflectivity(float reflectivity);

    // The tone levels of outdoor and indoor places: the world's defaults,
    // then the overrides of the style of level z.
    static void setLevels(int z);
    static const Levels& getOutdoorLevels();
    static const Levels& getIndoorLevels();
    // One of the four extra textures of the shaders' lighting block (slots
    // 0..3; null clears it); other slots do nothing.
    static void setUniformTexture(int slot, gx::Texture2D* texture);
    // The GL texture name of a slot; 0 when none or out of range.
    static unsigned getUniformTexture(int slot);

    // How far a running transition dims the scene (1: not at all).
    static void setFluxAlpha(float alpha);
    static float getFluxAlpha();
    // The centre the lights blend around, in frame-buffer pixels.
    static void setBlendCenter(const gx::Vec2& center);
    static const gx::Vec2& getBlendCenter();

    // ---- lighting ---------------------------------------------------------------------------
    // The frame's lighting for the current area: tone levels blended by
    // outdoorness and lightness, the blend-centre light and up to 15
    // entity lights, written into the lighting block and handed to every
    // lit program; then the lights sorted for the shadows. Nothing while no
    // lit program is cached. The hour is not read.
    static void animateLights(Area& area, double hour);
    // The lit programs the block reaches, in their fixed order; filled by
    // the frame pass from the program cache (never "BlendFast").
    static void findPrograms();
    // Lets the programs go (the next frame looks them up again); before the
    // program cache is emptied.
    static void forgetPrograms();
    static size_t getProgramCount();
    // The block as the last lighting pass wrote it.
    static const gx::GLProgram::UniformsHalvaron& getUniforms();
    // The lights of this frame, sun first, then by falling strength.
    static const std::vector<SortedLight>& getSortedLights();
    // Whether the sorted lights differ from the last frame's (or flicker).
    static bool haveLightsChanged();
    static bool isNight();
    // The most a shadow may cover, 0..255.
    static int getMaxShadowOpacity();
    static void setDirtColor(const gx::Color3B& color);
    static void setWaterColor(const gx::Color3B& color);
    static const gx::Color3B& getDirtColor();
    static const gx::Color3B& getWaterColor();
    // The ground colours toned for the shadows that fall on them.
    static const gx::Color3B& getDirtShadowColor();
    static const gx::Color3B& getWaterShadowColor();
    // Manual: the frame pass leaves the blend centre where it was put.
    // Exact: the blend centre sits on the hero instead of easing there.
    static void setHeroLightManual(bool manual);
    static void setHeroLightExact(bool exact);
    // Moves the blend centre and the full-screen focus after the hero
    // sprite at h over dt seconds (an open dialogue takes the focus).
    static void setHeroPos(double dt, const gx::Vec2& h);
    // The "Combine" program's focus, from a scene point.
    static void setFocalPoint(const gx::Vec2& point);
    // The clock's step count, which paces the lights' flicker; until set
    // the flicker stands still.
    static void setTickSource(int (*tick)());

    // The on-screen countdown: whole seconds left (0 stops it); the frames
    // count it down, and when it runs out the first hero loses every hit
    // point.
    static void setCountdown(int seconds);
    static bool hasCountdown();
    // Living-glow entities blend additively for that many seconds.
    static void setLivingGlowTimer(double seconds);
    // The smoothed parallax offset (-1..1 per axis) the hero's place gives.
    static gx::Vec2& getParallax();
    static int getVerbosity();

    // Takes the lightness and outdoorness of the area at pos (entered now).
    static void setAttributes(const V3i& pos);
    // The outdoorness (0..1) and the area's own lightness the lighting
    // uses until the next area is entered.
    static void setOutdoorness(float outdoorness);
    static void setLightness(float lightness);
    // How light the scene is, 0 dark to 1 bright: the area's lightness,
    // dimmed outdoors by the night as far as the area is outdoors.
    static float getLightness();

    // Seconds left of the boss's entrance, during which the lights dim;
    // counted down by the frame pass while the game runs.
    static void setBossTimer(double seconds);
    static double getBossTimer();

    // ---- skins and debug levels ------------------------------------------------------------
    // The hero's skin from its gear: "Vod" shows its sword out ("-sword"),
    // sheathed ("-sheath") or none, and "-hatless" once its hat is on the
    // bench or thrown; "Voz" wears its stache ("-stashe") and carries a
    // light that grows with the lights it holds; "Velle" stops flipping
    // while it charges. Nothing for an entity without a sprite.
    static void setSkin(const System::Ent& ent);
    // The debug level of the presentation (0: none; 1 to 4). Level 3 dims
    // every sprite, level 0 clears the debug lines; entity labels go, the
    // collision boxes show above level 1 and the tile heights at level 4.
    static void setVerbosity(int level);

    // ---- flags and shadows of a scene (RenderSystem_shadows.cpp) --------------------------
    // No render component keeps the shadowMask or reflectionMask bit.
    static void clearRenderMasks();
    // ORs the bits into the render flags of those entities (those without a
    // render component are skipped).
    static void addRenderFlags(const std::vector<unsigned>& eids, uint32_t flags);
    // ORs the bits into every light (beingRemoved: the lights fade out).
    static void addLightFlags(uint32_t flags);
    // Clears the bits in the render flags of those entities, and in every
    // light (beingAdded once a transition has brought the lights in).
    static void clearRenderFlags(const std::vector<unsigned>& eids, uint32_t flags);
    static void clearLightFlags(uint32_t flags);
    // Gives every entity with a shadow and a sprite its shadow sprites, with
    // the blurred programs while the graphics allow blur. Entities that have
    // them already keep them.
    static void createShadows();
};
