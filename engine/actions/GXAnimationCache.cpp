/*
 * Keeps animations by name, holding one reference to each, and fills itself from property list
 * dictionaries. A file is read into a dictionary, the sprite sheets it lists are loaded into the
 * sprite frame cache, and then the parser for its format looks frames up there by name and stores
 * the finished animations through addAnimation. The sheets have to come first, since a frame that
 * is not found is left out.
 */
#include "actions/GXAnimationCache.h"

#include "actions/GXAnimation.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXVector.h"
#include "scene/GXSpriteFrameCache.h"

namespace gx {

AnimationCache* AnimationCache::s_sharedAnimationCache = nullptr;
// Grows when a stored animation is replaced or removed and when a cache is destroyed, but not when
// a new name is added. An unchanged value therefore means that no stored entry has been dropped
// since it was last read.
uint64_t AnimationCache::s_changes = 0;

namespace {

// The value under the key, or the null value.
const Value& valueAt(const ValueMap& map, const char* key)
{
    // The result refers into the map, so the map must outlive it.
    auto it = map.find(key);
    return it != map.end() ? it->second : Value::Null;
}

}  // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (s_sharedAnimationCache == nullptr) {
        s_sharedAnimationCache = new AnimationCache();
        s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    // Gives up the reference from creation and clears the pointer, so the next getInstance starts
    // with an empty cache.
    GX_SAFE_RELEASE_NULL(s_sharedAnimationCache);
}

AnimationCache::~AnimationCache()
{
    ++s_changes;
    for (auto& entry : _animations) {
        entry.second->release();
    }
}

bool AnimationCache::init()
{
    return true;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    // Retained first: it may be the animation stored under the name now.
    animation->retain();
    auto it = _animations.find(name);
    if (it != _animations.end()) {
        ++s_changes;
        it->second->release();
        it->second = animation;
    } else {
        // The map takes over the reference retained above, and the destructor, a replacement or
        // removeAnimation gives it back.
        _animations.emplace(name, animation);
    }
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    auto it = _animations.find(name);
    if (it != _animations.end()) {
        ++s_changes;
        Animation* animation = it->second;
        // The pointer is copied out first because erase invalidates the iterator. The entry is
        // gone before the release, so the map never holds an animation that the release may have
        // destroyed.
        _animations.erase(it);
        animation->release();
    }
}

Animation* AnimationCache::getAnimation(const std::string& name)
{
    auto it = _animations.find(name);
    // The pointer is not retained for the caller: replacing or removing the name can destroy the
    // animation unless the caller holds a reference of its own.
    return it != _animations.end() ? it->second : nullptr;
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    const Value& animations = valueAt(dictionary, "animations");
    if (animations.getType() != Value::Type::MAP) {
        return;
    }
    // Format 1 is assumed only when the dictionary has no properties; otherwise their format entry
    // decides.
    int version = 1;
    const Value& properties = valueAt(dictionary, "properties");
    if (!properties.isNull()) {
        if (properties.getType() != Value::Type::MAP) {
            return;
        }
        const ValueMap& props = properties.asValueMap();
        version = valueAt(props, "format").asInt();
        const Value& sheets = valueAt(props, "spritesheets");
        if (sheets.getType() == Value::Type::VECTOR) {
            FileUtils* files = FileUtils::getInstance();
            SpriteFrameCache* frames = SpriteFrameCache::getInstance();
            for (const Value& sheet : sheets.asValueVector()) {
                frames->addSpriteFramesWithFile(files->fullPathFromRelativeFile(sheet.asString(), plist));
            }
        }
    }
    switch (version) {
    case 1:
        parseVersion1(animations.asValueMap());
        break;
    case 2:
        parseVersion2(animations.asValueMap());
        break;
    // Other formats add no animations, though sheets listed in the properties have been loaded by
    // now.
    default:
        break;
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plist);
    // Held in a local for the whole call, as the parsers work on references into it.
    const ValueMap dictionary = files->getValueMapFromFile(path);
    addAnimationsWithDictionary(dictionary, plist);
}

void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& [name, value] : animations) {
        if (value.getType() != Value::Type::MAP) {
            continue;
        }
        const ValueMap& animationDict = value.asValueMap();
        const Value& names = valueAt(animationDict, "frames");
        const float delay = valueAt(animationDict, "delay").asFloat();
        if (names.getType() != Value::Type::VECTOR || names.asValueVector().empty()) {
            continue;
        }
        Vector<AnimationFrame*> frames(static_cast<ssize_t>(names.asValueVector().size()));
        for (const Value& frameName : names.asValueVector()) {
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(frameName.asString());
            if (spriteFrame != nullptr) {
                // Each name counts as one unit, so delay is the time per frame: five names of
                // which four are found, with a delay of 0.1, give a pass of 0.4 seconds.
                frames.pushBack(AnimationFrame::create(spriteFrame, 1.0f, ValueMap()));
            }
        }
        if (frames.empty()) {
            // An animation with no frame found is dropped here, so one stored earlier under the
            // same name stays.
            continue;
        }
        getInstance()->addAnimation(Animation::create(frames, delay, 1), name);
    }
}

void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& [name, value] : animations) {
        if (value.getType() != Value::Type::MAP) {
            continue;
        }
        const ValueMap& animationDict = value.asValueMap();
        const Value& loops = valueAt(animationDict, "loops");
        const bool restoreOriginalFrame = valueAt(animationDict, "restoreOriginalFrame").asBool();
        const Value& frameList = valueAt(animationDict, "frames");
        if (frameList.getType() != Value::Type::VECTOR || frameList.asValueVector().empty()) {
            continue;
        }
        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameList.asValueVector().size()));
        for (const Value& entry : frameList.asValueVector()) {
            if (entry.getType() != Value::Type::MAP) {
                // A malformed entry, or one whose sprite frame is unknown, is skipped alone and
                // the rest of the animation is kept, shortened by that entry's units.
                continue;
            }
            const ValueMap& entryDict = entry.asValueMap();
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(valueAt(entryDict, "spriteframe").asString());
            if (spriteFrame == nullptr) {
                continue;
            }
            const float delayUnits = valueAt(entryDict, "delayUnits").asFloat();
            const Value& notification = valueAt(entryDict, "notification");
            // Both choices are existing maps, so the reference binds without a copy; the new entry
            // then copies the map for itself. A notification that is not empty makes Animate send
            // its event each time the entry is shown.
            const ValueMap& userInfo =
                notification.getType() == Value::Type::MAP ? notification.asValueMap() : ValueMapNull;
            frames.pushBack(AnimationFrame::create(spriteFrame, delayUnits, userInfo));
        }
        // Seconds per unit, scaled by each entry's own units: entries of 1 and 3 units at 0.1 are
        // shown for 0.1 and 0.3 seconds.
        const float delayPerUnit = valueAt(animationDict, "delayPerUnit").asFloat();
        // Loops left out means one pass, while an explicit 0 is kept and gives Animate a duration
        // of 0.
        const unsigned int loopCount = loops.isNull() ? 1u : static_cast<unsigned int>(loops.asInt());
        Animation* animation = Animation::create(frames, delayPerUnit, loopCount);
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        // Stored even when none of its frames was found.
        getInstance()->addAnimation(animation, name);
    }
}

}  // namespace gx
