#pragma once
// The process-wide table of sprite frames by name, filled from sprite sheets:
// property lists that list the frames of one texture in one of four layouts
// (formats 0 to 3), format 3 with alias names and polygon meshes. The lists
// our packer writes are read straight into frames (GXSheetList.h), any other
// through the general property-list reader.
//
// Main thread only.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/GXGeometry.h"
#include "runtime/GXData.h"
#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"
#include "runtime/GXValue.h"
#include "scene/GXSheetList.h"

namespace gx {

class Image;
class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Ref {
private:
    // A sheet's list as read: its frame records when it is one of our
    // packer's (the text kept, which the records' names point into), else
    // its property list.
    struct Sheet {
        Sheet() = default;
        Sheet(Sheet&&) = default;
        Sheet& operator=(Sheet&&) = default;
        // A copy's records would point into the first one's text.
        Sheet(const Sheet&) = delete;
        Sheet& operator=(const Sheet&) = delete;
        Data text;
        bool listed = false;
        SheetList list;
        ValueMap dictionary;
    };

public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;
    bool init();

    // A sheet's loading cut into steps that a caller spreads over frames, so
    // no frame pays for a large page whole: reading its list, decoding its
    // page, making the page's texture, then its frames a batch at a time.
    // Once stepped to the end the cache holds what addSpriteFramesWithFile
    // would have given; a loading dropped before its end adds nothing more.
    class Loading {
    public:
        Loading(std::string plist, size_t framesPerStep);
        ~Loading();
        const std::string& getPlist() const { return _plist; }
        bool isDone() const { return _stage == Stage::kDone; }
        GX_DISALLOW_COPY_AND_ASSIGN(Loading)

    private:
        friend class SpriteFrameCache;
        enum class Stage { kRead, kDecode, kUpload, kFrames, kDone };
        Stage _stage = Stage::kRead;
        std::string _plist;
        size_t _framesPerStep;
        Sheet _sheet;
        std::string _texturePath;
        Image* _image = nullptr;
        Texture2D* _texture = nullptr;
        int _format = 0;
        Size _textureSize;
        ValueMap::const_iterator _nextFrame;
        size_t _nextListed = 0;
        Image* _ninePatchImage = nullptr;
    };

    // Loads the sheet and the texture it names (or the sheet's own name with
    // ".png"). A sheet already loaded under this name is not read again.
    void addSpriteFramesWithFile(const std::string& plist);
    // Runs the loading's next step; false once it has ended (loaded, failed
    // with its log line, or loaded already).
    bool stepLoading(Loading& loading);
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
    // The list at the path (a file that cannot be read gives an empty
    // property list).
    static Sheet readSheet(const std::string& fullPath);
    static Sheet readSheetText(const char* text, size_t length);
    // Where the sheet's texture is: its "textureFileName" beside it, else its
    // own name with ".png".
    static std::string texturePathOf(const Sheet& sheet, const std::string& plist);
    void addFrames(const Sheet& sheet, Texture2D* texture, const std::string& source);
    void addFrames(const ValueMap& dictionary, Texture2D* texture, const std::string& source);
    static bool readFormat(const Sheet& sheet, Texture2D* texture, const std::string& source, int& format,
                           Size& textureSize);
    // A listed frame, unless its name is cached already.
    void addListedFrame(const SheetList::Frame& listed, int format, Texture2D* texture);
    // The sheet's layout (0 to 3); false, with its log line, when it has no
    // frames to add.
    static bool readFormat(const ValueMap& dictionary, Texture2D* texture, const std::string& source, int& format,
                           Size& textureSize);
    void addFrame(const std::string& name, const Value& value, int format, const Size& textureSize,
                  Texture2D* texture, const std::string& source, Image*& ninePatchImage);
    void eraseFrame(const std::string& name);

    std::unordered_map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames = nullptr;
    static uint64_t s_changes;
};

}  // namespace gx
