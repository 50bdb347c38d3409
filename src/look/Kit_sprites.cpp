// Sprite frames by name: frames from the engine's cache, the counts of
// numbered frame families and frame animations.
#include "look/Kit_sprites.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/Kit_frameNames.h"
#include "actions/GXAnimation.h"
#include "actions/GXAnimationCache.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"

namespace {

// The remembered answer for pattern, else count(pattern), remembered.
template <class Count>
int remembered(std::unordered_map<std::string, int>& known, const std::string& pattern, Count count)
{
    auto found = known.find(pattern);
    if (found != known.end()) {
        return found->second;
    }
    const int answer = count();
    known.emplace(pattern, answer);
    return answer;
}

gx::TextureCache* textureCache()
{
    return gx::Director::getInstance()->getTextureCache();
}

}  // namespace

namespace Kit {

gx::SpriteFrame* getSpriteFrame(const std::string& name)
{
    return gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

gx::SpriteFrame* getSpriteFrame(const gx::Animation* animation, int index)
{
    if (animation == nullptr) {
        return nullptr;
    }
    const auto& frames = animation->getFrames();
    const int count = static_cast<int>(frames.size());
    if (index < 0) {
        index += count;
    }
    if (index < 0 || index >= count) {
        return nullptr;
    }
    return frames.at(static_cast<ssize_t>(index))->getSpriteFrame();
}

void setSpriteFrame(gx::Sprite* sprite, const std::string& name)
{
    gx::SpriteFrame* frame = getSpriteFrame(name);
    if (sprite != nullptr && frame != nullptr) {
        sprite->setSpriteFrame(frame);
    }
}

bool hasSpriteframe(const std::string& name)
{
    return !name.empty() && getSpriteFrame(name) != nullptr;
}

void removeTexture(const std::string& frameName)
{
    gx::SpriteFrame* frame = getSpriteFrame(frameName);
    if (frame != nullptr) {
        removeTexture(frame->getTexture());
    }
}

void removeTexture(const gx::Sprite* sprite)
{
    if (sprite != nullptr) {
        removeTexture(sprite->getTexture());
    }
}

void removeTexture(gx::Texture2D* texture)
{
    if (texture != nullptr) {
        textureCache()->removeTexture(texture);
    }
}

int countSpriteframeDigits(const std::string& pattern)
{
    static std::unordered_map<std::string, int> known;
    if (pattern.empty()) {
        return 0;
    }
    return remembered(known, pattern, [&pattern] { return Kit::countFrameDigits(pattern, &hasSpriteframe); });
}

int countSpriteframes(const std::string& pattern)
{
    static std::unordered_map<std::string, int> known;
    if (pattern.empty()) {
        return 0;
    }
    // The digit count is the remembered one, so both answers agree.
    return remembered(known, pattern,
                      [&pattern] { return countFrames(pattern, countSpriteframeDigits(pattern), &hasSpriteframe); });
}

void formatImage(std::string& pattern, int index)
{
    const int count = countSpriteframes(pattern);
    const int digits = countSpriteframeDigits(pattern);
    // Written over the pattern itself, the number padded as frameName pads
    // it: a name chosen for every tile of an area then takes nothing from
    // the heap while it fits the pattern's room.
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, count < 1 ? 0 : index % count);
    auto length = static_cast<size_t>(end.ptr - text);
    const size_t width = digits > 0 ? std::min(static_cast<size_t>(digits), sizeof text) : 0;
    if (length < width) {
        std::memmove(text + (width - length), text, length);
        std::memset(text, '0', width - length);
        length = width;
    }
    for (size_t at = pattern.find('#'); at != std::string::npos; at = pattern.find('#', at + length)) {
        pattern.replace(at, 1, text, length);
    }
}

std::string formatImage(const std::string& pattern, int index)
{
    std::string name = pattern;
    formatImage(name, index);
    return name;
}

gx::Animation* anim(const std::string& pattern, float delay, bool appendFirst, bool reverse, int first, int last)
{
    std::vector<gx::SpriteFrame*> frames;
    if (pattern.find('#') == std::string::npos) {
        gx::SpriteFrame* frame = getSpriteFrame(pattern);
        if (frame == nullptr && !pattern.empty() && gx::FileUtils::getInstance()->isFileExist(pattern)) {
            // The whole image as one frame, through a sprite made for it.
            if (gx::Sprite* image = gx::Sprite::create(pattern)) {
                frame = image->getSpriteFrame();
            }
        }
        if (frame != nullptr) {
            frames.push_back(frame);
        }
    } else {
        const int count = countSpriteframes(pattern);
        const int digits = countSpriteframeDigits(pattern);
        for (int n = 0; n < count; ++n) {
            if (first >= 0 && n < first) {
                continue;
            }
            if (last >= 0 && n > last) {
                break;
            }
            gx::SpriteFrame* frame = getSpriteFrame(frameName(pattern, n, digits));
            if (frame == nullptr) {
                break;
            }
            frames.push_back(frame);
        }
    }
    if (!frames.empty()) {
        if (reverse) {
            std::reverse(frames.begin(), frames.end());
        }
        if (appendFirst) {
            frames.push_back(frames.front());
        }
        if (frames.size() == 1) {
            delay = std::max(delay, 1.0f);
        }
    }
    gx::Vector<gx::SpriteFrame*> list;
    for (gx::SpriteFrame* frame : frames) {
        list.pushBack(frame);
    }
    return gx::Animation::createWithSpriteFrames(list, delay, 1);
}

gx::Animation* sharedAnim(const std::string& pattern)
{
    // Kept in the engine's animation store, which the director empties when
    // it is reset, before the frames and textures go. Names from "@shared:".
    static uint64_t madeAt = 0;
    static std::vector<std::string> kept;
    // What this asks the store, remembered by pattern while neither the
    // frames nor the store have let anything go: a burst of hundreds of
    // particles asks for the same two every time, and building each key
    // to look it up cost more than the rest of the answer.
    static std::unordered_map<std::string, gx::Animation*> known;
    static uint64_t knownFrames = 0;
    static uint64_t knownStore = 0;
    if (knownFrames == gx::SpriteFrameCache::changes() && knownStore == gx::AnimationCache::changes()) {
        const auto found = known.find(pattern);
        if (found != known.end()) {
            return found->second;
        }
    } else {
        known.clear();
    }
    gx::AnimationCache* store = gx::AnimationCache::getInstance();
    if (madeAt != gx::SpriteFrameCache::changes()) {
        for (const std::string& key : kept) {
            store->removeAnimation(key);
        }
        kept.clear();
        madeAt = gx::SpriteFrameCache::changes();
    }
    static std::string key;
    key.assign("@shared:").append(pattern);
    gx::Animation* made = store->getAnimation(key);
    if (made == nullptr) {
        made = anim(pattern, 0.1f, false, false, -1, -1);
        store->addAnimation(made, key);
        kept.push_back(key);
    }
    // Stamped after the purge above, which the store counts; the frames'
    // stamp is the one the purge went by, so frames changed while making
    // this one are seen next time.
    if (knownFrames != madeAt || knownStore != gx::AnimationCache::changes()) {
        known.clear();
        knownFrames = madeAt;
        knownStore = gx::AnimationCache::changes();
    }
    known.emplace(pattern, made);
    return made;
}

}  // namespace Kit
