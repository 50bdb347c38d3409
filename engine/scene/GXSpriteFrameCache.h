#pragma once
// The process-wide table of sprite frames by name, filled from sprite sheets:
// property lists that list the frames of one texture in one of four layouts
// (formats 0 to 3), format 3 with alias names and polygon meshes.
//
// Main thread only.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"
#include "runtime/GXValue.h"

namespace gx {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;
    bool init();

    // Loads the sheet and the texture it names (or the sheet's own name with
    // ".png"). A sheet already loaded under this name is not read again.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    // Frames whose names are cached already are skipped.
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);
    // Caches the frame under the name, replacing a frame cached there.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // By name, then by alias; null when neither is known.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    // Counts every change of what a name finds (a frame or alias added,
    // replaced or removed), across instances: whoever keeps frames it looked
    // up may keep them while this stays the same.
    static uint64_t changes() { return s_changes; }

    void removeSpriteFrames();
    // Drops the frames only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // Integers cut at every single space ("1  2" gives 1, 0, 2; "" gives 0).
    static std::vector<int> parseIntegerList(const std::string& text);

    GX_DISALLOW_COPY_AND_ASSIGN(SpriteFrameCache)

private:
    void addFrames(const ValueMap& dictionary, Texture2D* texture, const std::string& source);
    void eraseFrame(const std::string& name);

    std::unordered_map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames = nullptr;
    static uint64_t s_changes;
};

}  // namespace gx
