#pragma once
// The process-wide store of named frame animations, filled by hand or from
// property-list files that name frames of the sprite frame cache.
//
// Animation files hold "animations" (name -> animation) and, optionally,
// "properties" with the "format" (1 or 2; a file without properties is
// format 1) and the "spritesheets" to load first (paths relative to the
// animation file). Format 1 lists frame names and one "delay"; format 2 lists
// frame dictionaries ("spriteframe", "delayUnits", "notification") with
// "delayPerUnit", "loops" and "restoreOriginalFrame". Frames the sprite frame
// cache does not know are left out: a format-1 animation with none left is
// not stored, a format-2 one is stored empty. Nothing is logged.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "runtime/GXRef.h"
#include "runtime/GXValue.h"

namespace gx {

class Animation;

class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    // The next getInstance makes a new, empty cache.
    static void destroyInstance();

    AnimationCache() = default;
    ~AnimationCache() override;
    bool init();

    // Retains the animation; one stored under the name before is released.
    void addAnimation(Animation* animation, const std::string& name);
    // An empty name does nothing.
    void removeAnimation(const std::string& name);
    // Null for an unknown name; no reference is added.
    Animation* getAnimation(const std::string& name);
    // Counts every animation let go by any cache (replaced, removed or
    // dropped with its cache): a pointer got while the count stood still is
    // still stored. Adding under a new name does not count.
    static uint64_t changes() { return s_changes; }

    // `plist` is the file's name as the caller knows it; sheets are found
    // beside it.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);
    // A file that cannot be read adds nothing.
    void addAnimationsWithFile(const std::string& plist);

    GX_DISALLOW_COPY_AND_ASSIGN(AnimationCache)

private:
    // Both store into the shared cache.
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    std::unordered_map<std::string, Animation*> _animations;  // each retained
    static AnimationCache* s_sharedAnimationCache;
    static uint64_t s_changes;
};

}  // namespace gx
