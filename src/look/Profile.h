#pragma once
// The asset profile of one kind of entity (a creature, a chest, a bird...):
// its sprite sheets and named animations, its free-form attributes, its
// sounds, its behaviour tree and its sound banks, read once from the tree-text file named after the kind plus ".txt"
// (or from an inline tree an entity template gives) and kept for the rest of
// the run in a cache keyed by name. Every entity of the kind shares it.
//
// Profile files hold, all optional, the top-level keys "attributes",
// "sounds", "behavior", "spritesheets", "animations" and "banks".
//
// Requests never fail with null: an empty name, a name with a full stop or a
// file that cannot be read give the shared cleared blank profile, and a
// missing file is looked for again at the next request. Every query of a
// profile that is not loaded answers its neutral value. Main thread only.
//
// Files: Profile.cpp (the cache, loading, queries, animations),
// Profile_sound.cpp (sounds, loops, banks and music).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ValTree.h"
#include "runtime/GXRef.h"
#include "runtime/GXVector.h"

namespace gx {
class Animation;
class SpriteFrame;
class Vec2;
}  // namespace gx

class Profile : public gx::Ref {
public:
    Profile();
    ~Profile() override;

    // ---- the cache ----------------------------------------------------------
    // The cached profile of the name, loaded from its file on first use and
    // again on the first use after it was emptied (clear).
    static Profile* get(const std::string& name);
    // The same, built from tree when the name is not cached yet and tree has
    // children (an inline profile); a later tree under the same name is
    // ignored.
    static Profile* get(const std::string& name, const ValTree& tree);
    // The cached or newly loaded profile, or null.
    static Profile* profileWithName(const std::string& name, const ValTree& tree);
    // Calls fn for every cached profile in name order, skipping the titles
    // listed; returns how many it visited.
    static int forAll(const std::function<void(Profile&)>& fn,
                      const std::vector<std::string>& skip = {});

    // ---- loading ------------------------------------------------------------
    // Reads the profile from tree when it has children, else from the file
    // name + ".txt": sprite sheets first (animations look their frames up by
    // name in the engine's frame cache), then animations, sounds and banks.
    // With sheetsLater the sheets are only listed as pending (see below).
    // False for an empty name or a missing or empty file.
    bool loadProfile(const std::string& name, const ValTree& tree, bool sheetsLater = false);
    // Loads every child's key as a sprite-sheet property list, logging the
    // memory and time each one took.
    void loadSpritesheets(const ValTree& tree);

    // ---- sheets loaded later ---------------------------------------------------
    // A start whose first screen draws from none of a profile's sheets need
    // not wait for them: the cached profile of the name, loaded from its file
    // (as get) with its sheets left pending. A profile cached already is
    // returned as it is. Its animations are built once the last pending
    // sheet is in (until then it has none).
    static Profile* getWithSheetsLater(const std::string& name);
    // Loads the named pending sheet, or the first with an empty name; after
    // the last, builds the animations. False when it was not pending. A
    // sheet stepped part of the way is finished.
    bool loadPendingSheet(const std::string& sheet = {});
    // One short step of loading the first pending sheet (its list, its
    // page's decoding, its texture, a batch of its frames): a large page then
    // costs no frame more than one of them. The sheet stops pending after its
    // last step, as loadPendingSheet would leave it. False when none pends.
    // The step that begins a sheet also reads the next one's list, so that
    // the next page is decoded in the background while this one loads.
    bool stepPendingSheet();
    // Loads every pending sheet now.
    void loadPendingSheets();
    const std::vector<std::string>& getPendingSheets() const { return _pendingSheets; }
    // loadAnimation for every child, in order.
    void loadAnimations(const ValTree& tree);
    // Builds the animation of one "animations" entry once: its "format"
    // frames, "delay" seconds each (0.1 when 0 or absent, else 0.01..120),
    // "reverse" and the first and last frame numbers of "frames" (a missing
    // or empty number: from the first, or up to the last frame found).
    // Replaces an earlier animation of the name.
    void loadAnimation(const std::string& name, const ValTree& entry);
    // Preloads the sound file of every key (each variant of a key with
    // variants).
    void loadSounds(const ValTree& tree);
    void loadSound(const std::string& name);
    // Back to not loaded; loop records and the music name stay.
    void clear();
    // Counts the times any profile became loaded or was emptied: an answer
    // cached from profiles is stale once this has moved on.
    static unsigned changes();

    // ---- queries -------------------------------------------------------------
    bool empty() const { return !_loaded; }
    const std::string& getTitle() const;
    // The attribute node at a dotted path ("health.explosionsSize"); a null
    // node when it is missing.
    const ValTree& getAttribute(const std::string& path) const;
    const ValTree& getAttributes() const;
    const ValTree& getBehavior() const;

    // ---- sounds (Profile_sound.cpp) ------------------------------------------
    // One looping sound the profile started, so that it can be paused,
    // resumed and faded with the others.
    struct Loop {
        std::string loopKey;   // the sound key: a resume draws a variant again
        int soundId = -1;      // -1 while paused
        unsigned loopEid = 0;  // the entity it follows; 0 for a free loop, the only kind fadeLoops fades
    };
    // What the sound half needs from above: the pan of an entity and of a
    // point against the listener, and a fade-out of the music over seconds.
    // Without them sounds are centred and the music is not faded.
    struct Hooks {
        float (*entityPan)(unsigned eid) = nullptr;
        float (*pointPan)(const gx::Vec2& pos) = nullptr;
        void (*musicFade)(float seconds) = nullptr;
    };
    static void setHooks(const Hooks& hooks);

    // The name a sound key names now: its value, or one of its variants
    // drawn from the game's seeded table (one draw); empty when the key is
    // missing or the profile is not loaded.
    std::string getSoundForKey(const std::string& key) const;
    // Plays the sound of the key: an "event:" path starts that event (and
    // gives -1, never a loop record), any other name plays as a file at
    // volume 1, panned for the entity. A loop starts at volume 0 and is
    // recorded; with an entity it follows it at once (volume and pan by
    // its distance), without one it waits for a fade in. flag is handed on
    // unused. The sound's id, or -1 when nothing was played.
    int playSound(const std::string& key, bool loop, unsigned eid, bool flag) const;
    // A one-shot panned for a point; the id or -1.
    int playSound(const std::string& key, const gx::Vec2& pos) const;
    // The key's value, or its first variant's, is not empty.
    bool hasSound(const std::string& key) const;
    const std::vector<Loop>& getLoops() const { return _loops; }
    // Fades every loop out over 0.618 s and marks it paused (the records
    // stay); the profile's music fades out over 3.236 s.
    void pauseLoops();
    // Starts every paused loop again with a variant drawn afresh (a free
    // one fades in over 0.618 s) and logs the records; loops still playing
    // keep their records.
    void resumeLoops();
    // Fades the free loops (FadeType: 0 in, 1 out and stop, over seconds);
    // free loops faded out are forgotten. Entity loops are left alone.
    void fadeLoops(int fadeType, double seconds);
    // Frees the loops that follow eid (every loop for 0), so that the next
    // fade out takes them too.
    void allowLoopsToFade(unsigned eid);
    // The same over every cached profile in name order, skipping the titles
    // listed; fadeAllLoops skips none.
    static void pauseAllLoops(const std::vector<std::string>& except);
    static void resumeAllLoops(const std::vector<std::string>& except);
    static void allowAllLoopsToFade(const std::vector<std::string>& except);
    static void fadeAllLoops(int fadeType, double seconds);
    // Loads or unloads the profile's sound banks, in order.
    void loadBanks() const;
    void unloadBanks() const;
    const std::vector<std::string>& getBanks() const { return _banks; }

    // ---- animations ------------------------------------------------------------
    // The profile has an animation of the name. With a non-empty skin: of
    // the name + skin, with no fall-back to the plain name.
    bool hasAnimation(const std::string& name) const;
    bool hasAnimation(const std::string& name, const std::string& skin) const;
    // An entry of the name exists and index is below its count.
    bool hasAnimation(const std::string& name, int index) const;
    // The profile's shared animation of the name (owned by the profile);
    // null for an empty or unknown name. With a non-empty skin the name +
    // skin first, then the plain name.
    gx::Animation* getAnimation(const std::string& name) const;
    gx::Animation* getAnimation(const std::string& name, const std::string& skin) const;
    // The animation at index of the entry; an index past the end is clamped
    // to the last one, with a log line.
    gx::Animation* getAnimation(const std::string& name, int index) const;
    // Frame index of the animation (negative counts from the end, -1 the
    // last); null out of range or without the animation.
    gx::SpriteFrame* getSpriteFrame(const std::string& name, int index) const;
    gx::SpriteFrame* getSpriteFrame(const std::string& name, const std::string& skin, int index) const;
    // The seconds one play of the animation lasts (its frames times their
    // delay); with a skin, the skinned animation first, then the plain one;
    // 0 when there is none.
    float getAnimDuration(const std::string& name) const;
    float getAnimDuration(const std::string& name, const std::string& skin) const;

    // ---- music -----------------------------------------------------------------
    // Plays a music: an "event:" path starts that event, any other name
    // streams as a file. A looping one is remembered as the profile's music.
    void playMusic(const std::string& name, bool looping);
    const std::string& getMusicName() const { return _musicName; }

private:
    static Profile* get(const std::string& name, const ValTree& tree, bool sheetsLater);
    static Profile* profileWithName(const std::string& name, const ValTree& tree, bool sheetsLater);
    void loadSpritesheet(const std::string& sheet);
    // After a pending sheet is in: once none pends, builds the animations.
    void sheetsLoaded();

    // A skinned animation name, "idle" + "-red", looked up as the joined
    // name without building it: the frame pass asks for skinned animations
    // of every entity every frame, and joined names outgrow a short string.
    struct SkinnedName {
        std::string_view name;
        std::string_view skin;
    };
    // Orders names as text; a SkinnedName sorts where its joined name would.
    struct NameOrder {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
        bool operator()(const SkinnedName& a, std::string_view b) const { return compare(a, b) < 0; }
        bool operator()(std::string_view a, const SkinnedName& b) const { return compare(b, a) > 0; }
        // <0, 0 or >0 as name + skin sorts before, with or after text.
        static int compare(const SkinnedName& joined, std::string_view text);
    };
    using AnimationMap = std::map<std::string, gx::Vector<gx::Animation*>, NameOrder>;
    // The single animation of an entry; null for none or a list of another count.
    static gx::Animation* single(const AnimationMap& animations, AnimationMap::const_iterator found);

    bool _loaded = false;
    std::string _title;
    ValTree _attributes;
    ValTree _sounds;    // the sound keys, played by the sound half of the profile
    ValTree _behavior;
    // One animation per name as the loader builds them; the engine vector
    // keeps them alive for every entity of the kind.
    AnimationMap _animations;
    std::vector<std::string> _banks;  // sound banks, loaded on request
    std::vector<std::string> _pendingSheets;  // sheets left for later, in file order
    struct SheetSteps;
    std::unique_ptr<SheetSteps> _sheetSteps;      // the first pending sheet's loading, while stepped
    std::unique_ptr<SheetSteps> _nextSheetSteps;  // the second's, its list read ahead
    // One timed step of the loading; false once it has ended.
    static bool stepSheet(SheetSteps& steps);
    // Logs the ended loading and takes its sheet off the pending list.
    void sheetStepped(const SheetSteps& steps);
    ValTree _animationTree;                   // the "animations" entries, built again after them
    std::string _musicName;           // the last looping music played; kept across clear
    mutable std::vector<Loop> _loops;  // the loops playSound started, oldest first; kept across clear
};
