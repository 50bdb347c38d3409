/*
 * Turns sprite sheets into named frames and hands them out by name or alias. A sheet is first
 * tried with the list reader and, if that refuses it, read into a general dictionary; both forms
 * end in one map that owns a reference to each frame. A load runs whole or in steps through
 * stepLoading, with the same outcome. Sheets never replace a frame already stored under a name,
 * while addSpriteFrame does. Names of loaded sheets are remembered to skip repeated loads, and
 * most removals forget them so that the sheets can be loaded again.
 */
#include "scene/GXSpriteFrameCache.h"

// Map: the instance, reading lists, loading sheets, one frame dictionary per
// format and the format-3 mesh, lookup, removal.

#include <cstdlib>
#include <cstdint>
#include <utility>

#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "renderer/GXNinePatchImageParser.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXNS.h"
#include "scene/GXSpriteFrame.h"

namespace gx {

// Raised when frames or aliases change. Being static, it keeps rising when the instance is
// destroyed and made again, so a value noted earlier does not come round again with a new
// instance.
uint64_t SpriteFrameCache::s_changes = 0;

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// A missing key reads as Value::Null, so callers can go straight to a type test or a conversion.
// The result refers into the map and must not outlive it.
const Value& entry(const ValueMap& map, const char* key)
{
    auto found = map.find(key);
    return found != map.end() ? found->second : Value::Null;
}

// The frame's mesh from a format-3 entry; false (and one log line) when its
// lists disagree, so the frame keeps its plain quad.
bool buildMesh(const ValueMap& frameDict, const std::string& frameName, const std::string& source,
               const Size& textureSize, SpriteFrame* frame, PolygonInfo* mesh)
{
    const std::vector<int> vertices = SpriteFrameCache::parseIntegerList(entry(frameDict, "vertices").asString());
    const std::vector<int> uvs = SpriteFrameCache::parseIntegerList(entry(frameDict, "verticesUV").asString());
    const std::vector<int> indices = SpriteFrameCache::parseIntegerList(entry(frameDict, "triangles").asString());
    // Two numbers make a vertex, so an odd last number is dropped.
    const size_t vertCount = vertices.size() / 2;
    const char* what = nullptr;
    // The loop below reads as many UV numbers as vertex numbers, so a shorter list would be read
    // past its end. Extra UV numbers are allowed and ignored.
    if (uvs.size() < vertices.size()) {
        what = "\"verticesUV\" is shorter than \"vertices\"";
    } else if (indices.size() % 3 != 0) {
        // An empty text parses to a single 0, so a frame with an empty triangle list has one
        // index, not a multiple of 3, and is refused here.
        what = "\"triangles\" is not a whole number of triangles";
    } else if (vertCount > 65536) {
        // Indices are stored as unsigned short, whose highest value is 65535, so 65536 vertices
        // are the most that can be addressed.
        what = "too many vertices";
    } else {
        for (int index : indices) {
            if (index < 0 || static_cast<size_t>(index) >= vertCount) {
                what = "\"triangles\" names a vertex past the vertex count";
                break;
            }
        }
    }
    // The mesh is touched only after this point, so a refused entry leaves it as the caller passed
    // it.
    if (what != nullptr) {
        log("SpriteFrameCache: %s: frame %s: %s: drawn as a plain quad", source.c_str(), frameName.c_str(), what);
        return false;
    }

    const float s = Director::getInstance()->getContentScaleFactor();
    const Size& original = frame->getOriginalSizeInPixels();
    mesh->releaseVertsAndIndices();
    mesh->isVertsOwner = true;
    mesh->triangles.vertCount = static_cast<ssize_t>(vertCount);
    mesh->triangles.indexCount = static_cast<ssize_t>(indices.size());
    mesh->triangles.verts = new V3F_C4B_T2F[vertCount];
    mesh->triangles.indices = new unsigned short[indices.size()];
    for (size_t i = 0; i < vertCount; ++i) {
        V3F_C4B_T2F& v = mesh->triangles.verts[i];
        // The height is subtracted to turn y round, from measured down from the top to measured up
        // from the bottom, and the result goes from pixels to points. With an untrimmed height of
        // 100 and a scale factor of 2, the vertex 40, 30 becomes 20, 35.
        v.vertices = Vec3(static_cast<float>(vertices[2 * i]) / s,
                          (original.height - static_cast<float>(vertices[2 * i + 1])) / s, 0);
        v.colors = Color4B::WHITE;
        // UV numbers are texture pixels and become fractions of the size given in the sheet's
        // metadata: 128 in a width of 512 gives 0.25.
        v.texCoords = Tex2F{static_cast<float>(uvs[2 * i]) / textureSize.width,
                            static_cast<float>(uvs[2 * i + 1]) / textureSize.height};
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        mesh->triangles.indices[i] = static_cast<unsigned short>(indices[i]);
    }
    mesh->rect = Rect(0, 0, original.width, original.height);
    return true;
}

// The sheet's texture beside it: the file name when given, else the sheet's
// name with its extension replaced by ".png".
std::string texturePathFor(const std::string& name, const std::string& plist)
{
    if (!name.empty()) {
        return FileUtils::getInstance()->fullPathFromRelativeFile(name, plist);
    }
    std::string path = plist;
    // "ui/menu.plist" gives "ui/menu.png"; a name without a dot just gets ".png" added.
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos) {
        path.erase(dot);
    }
    return path + ".png";
}

}  // namespace

// Made on the first call and kept until destroyInstance. init has to run before any use, because
// it makes the set of loaded names that the load methods read without a test.
SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new SpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

// Clears the pointer as well, so the next getInstance starts with an empty cache. Frames retained
// elsewhere live on.
void SpriteFrameCache::destroyInstance()
{
    GX_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache);
}

bool SpriteFrameCache::init()
{
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    // Deleting the old set first lets init run again without a leak. A second run forgets which
    // sheets were loaded but keeps their frames.
    delete _loadedFileNames;
    _loadedFileNames = new std::set<std::string>();
    return true;
}

SpriteFrameCache::~SpriteFrameCache()
{
    // Counted as a change because all frames leave the cache here.
    ++s_changes;
    delete _loadedFileNames;
    _spriteFramesAliases.clear();
    for (auto& item : _spriteFrames) {
        item.second->release();
    }
}

// ---- reading lists ---------------------------------------------------------------------

SpriteFrameCache::Sheet SpriteFrameCache::readSheetText(const char* text, size_t length)
{
    // Exactly one half of the result is meant to be used: the list when listed is true, else the
    // dictionary. Later code branches on that flag.
    Sheet sheet;
    sheet.listed = sheet.list.read(text, length);
    if (!sheet.listed) {
        sheet.dictionary = FileUtils::getInstance()->getValueMapFromData(text, static_cast<int>(length));
    }
    return sheet;
}

SpriteFrameCache::Sheet SpriteFrameCache::readSheet(const std::string& fullPath)
{
    Sheet sheet;
    // The bytes stay in the sheet beside the list read from them, and are dropped only when the
    // list is not used.
    sheet.text = FileUtils::getInstance()->getDataFromFile(fullPath);
    sheet.listed = sheet.list.read(reinterpret_cast<const char*>(sheet.text.getBytes()),
                                   static_cast<size_t>(sheet.text.getSize()));
    if (!sheet.listed) {
        // Read again by the general reader, whose failures name the file.
        sheet.text.clear();
        sheet.dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    }
    return sheet;
}

std::string SpriteFrameCache::texturePathOf(const Sheet& sheet, const std::string& plist)
{
    if (sheet.listed) {
        return texturePathFor(sheet.list.textureFileName, plist);
    }
    // Missing metadata, or metadata that is no dictionary, gives an empty name, so the path falls
    // back to the sheet's own name with ".png".
    const Value& metadata = entry(sheet.dictionary, "metadata");
    return texturePathFor(
        metadata.getType() == Value::Type::MAP ? entry(metadata.asValueMap(), "textureFileName").asString() : "",
        plist);
}

// ---- loading ---------------------------------------------------------------------------

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    // The name is compared as the caller wrote it, not as a full path, so two spellings of one
    // file count as two sheets. The second load then finds its frame names taken and keeps the
    // first frames.
    if (fullPath.empty() || _loadedFileNames->count(plist) != 0) {
        return;
    }
    const Sheet sheet = readSheet(fullPath);
    const std::string texturePath = texturePathOf(sheet, plist);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texturePath);
    // Returning before the name is recorded lets a later call try the sheet again, for instance
    // once the texture file exists.
    if (texture == nullptr) {
        log("SpriteFrameCache: %s: its texture %s cannot be loaded: no frames added", plist.c_str(),
            texturePath.c_str());
        return;
    }
    addFrames(sheet, texture, plist);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    if (_loadedFileNames->count(plist) != 0) {
        return;
    }
    // Here the caller supplies the texture, so the path in the sheet is not looked at. The name is
    // recorded even when the sheet yields no frames.
    addFrames(readSheet(FileUtils::getInstance()->fullPathForFilename(plist)), texture, plist);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    // The texture name goes to the cache as given; it is not resolved relative to the sheet.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFileName);
    if (texture == nullptr) {
        log("SpriteFrameCache: %s: its texture %s cannot be loaded: no frames added", plist.c_str(),
            textureFileName.c_str());
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture)
{
    // The text has no file name, so nothing is recorded as loaded and the label serves only the
    // log lines. Adding the same text twice is harmless to stored frames, since names already
    // present are kept.
    addFrames(readSheetText(plistContent.data(), plistContent.size()), texture, "<sheet text>");
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture)
{
    addFrames(dictionary, texture, "<sheet dictionary>");
}

void SpriteFrameCache::addFrames(const Sheet& sheet, Texture2D* texture, const std::string& source)
{
    if (!sheet.listed) {
        addFrames(sheet.dictionary, texture, source);
        return;
    }
    int format = 0;
    Size textureSize;
    if (!readFormat(sheet, texture, source, format, textureSize)) {
        return;
    }
    // Room for every listed frame up front saves rehashing while they are added; names already
    // present make this more than is needed.
    _spriteFrames.reserve(_spriteFrames.size() + sheet.list.frames.size());
    for (const SheetList::Frame& listed : sheet.list.frames) {
        addListedFrame(listed, format, texture);
    }
}

void SpriteFrameCache::addListedFrame(const SheetList::Frame& listed, int format, Texture2D* texture)
{
    // One call both looks the name up and claims its place. If the name is taken, the stored frame
    // stays, no object is made and the change counter does not move.
    auto made = _spriteFrames.try_emplace(std::string(listed.name), nullptr);
    if (!made.second) {
        return;
    }
    // The cache keeps the reference it is made with.
    auto* frame = new SpriteFrame();
    (void)frame->initWithTexture(texture, listed.rect, format == 2 && listed.rotated, listed.offset,
                                 listed.sourceSize);
    // The iterator is still good because nothing was inserted into the map since try_emplace. The
    // frame is not autoreleased, so its first reference is the cache's own and needs no retain.
    made.first->second = frame;
    ++s_changes;
}

bool SpriteFrameCache::readFormat(const Sheet& sheet, Texture2D* texture, const std::string& source, int& format,
                                  Size& textureSize)
{
    if (!sheet.listed) {
        return readFormat(sheet.dictionary, texture, source, format, textureSize);
    }
    if (texture == nullptr) {
        log("SpriteFrameCache: %s: no texture: no frames added", source.c_str());
        return false;
    }
    // The list reader's values are taken as they are; the range test on the format applies only to
    // dictionaries.
    format = sheet.list.format;
    textureSize = sheet.list.textureSize;
    return true;
}

void SpriteFrameCache::addFrames(const ValueMap& dictionary, Texture2D* texture, const std::string& source)
{
    int format = 0;
    Size textureSize;
    if (!readFormat(dictionary, texture, source, format, textureSize)) {
        return;
    }
    // Shared by all frames of the sheet and filled by the first nine-patch frame that needs it, so
    // the image file is decoded at most once per load. This method owns it and releases it after
    // the loop.
    Image* ninePatchImage = nullptr;
    for (const auto& item : entry(dictionary, "frames").asValueMap()) {
        addFrame(item.first, item.second, format, textureSize, texture, source, ninePatchImage);
    }
    GX_SAFE_RELEASE(ninePatchImage);
}

bool SpriteFrameCache::readFormat(const ValueMap& dictionary, Texture2D* texture, const std::string& source,
                                  int& format, Size& textureSize)
{
    // Success guarantees that "frames" is a dictionary and the texture is not null. Both the whole
    // load and stepLoading rely on this when they walk the frames without testing again.
    const Value& framesValue = entry(dictionary, "frames");
    if (framesValue.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: %s: no \"frames\" dictionary: no frames added", source.c_str());
        return false;
    }
    if (texture == nullptr) {
        log("SpriteFrameCache: %s: no texture: no frames added", source.c_str());
        return false;
    }
    // A sheet without metadata counts as format 0, and textureSize then keeps the caller's value.
    // That size matters only to format-3 meshes.
    format = 0;
    const Value& metadata = entry(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP) {
        format = entry(metadata.asValueMap(), "format").asInt();
        const Value& size = entry(metadata.asValueMap(), "size");
        if (!size.isNull()) {
            textureSize = SizeFromString(size.asString());
        }
    }
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: %s: unknown format %d: no frames added", source.c_str(), format);
        return false;
    }
    return true;
}

void SpriteFrameCache::addFrame(const std::string& name, const Value& value, int format, const Size& textureSize,
                                Texture2D* texture, const std::string& source, Image*& ninePatchImage)
{
    // Tested before anything is made, because addSpriteFrame at the end would replace the stored
    // frame. A skipped entry leaves no aliases, mesh or nine-patch data behind either.
    if (_spriteFrames.count(name) != 0) {
        return;
    }
    if (value.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: %s: frame %s is not a dictionary: skipped", source.c_str(), name.c_str());
        return;
    }
    const ValueMap& d = value.asValueMap();
    SpriteFrame* frame = nullptr;
    if (format == 0) {
        const Rect rect(entry(d, "x").asFloat(), entry(d, "y").asFloat(), entry(d, "width").asFloat(),
                        entry(d, "height").asFloat());
        const Vec2 offset(entry(d, "offsetX").asFloat(), entry(d, "offsetY").asFloat());
        // Read as whole numbers with the sign dropped, so an originalWidth of -64 gives 64.
        const Size original(static_cast<float>(std::abs(entry(d, "originalWidth").asInt())),
                            static_cast<float>(std::abs(entry(d, "originalHeight").asInt())));
        frame = SpriteFrame::createWithTexture(texture, rect, false, offset, original);
    } else if (format == 1 || format == 2) {
        // Formats 1 and 2 share their keys, but the flag is honoured only in format 2; in format 1
        // a "rotated" entry has no effect.
        const bool rotated = format == 2 && entry(d, "rotated").asBool();
        frame = SpriteFrame::createWithTexture(texture, RectFromString(entry(d, "frame").asString()), rotated,
                                               PointFromString(entry(d, "offset").asString()),
                                               SizeFromString(entry(d, "sourceSize").asString()));
    } else {
        // Only the origin is taken from textureRect; the size comes from spriteSize. With an
        // origin of 10, 20 and a spriteSize of 64 by 32, the rect is 10, 20, 64, 32, whatever size
        // textureRect gives.
        const Size spriteSize = SizeFromString(entry(d, "spriteSize").asString());
        const Rect textureRect = RectFromString(entry(d, "textureRect").asString());
        frame = SpriteFrame::createWithTexture(
            texture, Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height),
            entry(d, "textureRotated").asBool(), PointFromString(entry(d, "spriteOffset").asString()),
            SizeFromString(entry(d, "spriteSourceSize").asString()));
        const Value& aliases = entry(d, "aliases");
        if (aliases.getType() == Value::Type::VECTOR) {
            for (const Value& alias : aliases.asValueVector()) {
                // An alias holds the frame's name, not a pointer, so it follows a later
                // replacement of that frame. Unlike frame names, an alias used twice goes to the
                // frame added last.
                _spriteFramesAliases[alias.asString()] = Value(name);
            }
            ++s_changes;
        }
        if (d.count("vertices") != 0) {
            PolygonInfo mesh;
            // On false the frame is still added, just without a mesh.
            if (buildMesh(d, name, source, textureSize, frame, &mesh)) {
                frame->setPolygonInfo(mesh);
            }
        }
    }
    if (NinePatchImageParser::isNinePatchImage(name)) {
        // The pixels are read from the texture's file through its path in the texture cache, since
        // the parser works on an Image. The non-null pointer also keeps a failed decode from being
        // tried again for each further frame.
        if (ninePatchImage == nullptr) {
            const std::string texturePath = Director::getInstance()->getTextureCache()->getTextureFilePath(texture);
            ninePatchImage = new Image();
            if (!ninePatchImage->initWithImageFile(texturePath)) {
                log("SpriteFrameCache: %s: cannot decode %s for nine-patch frames", source.c_str(),
                    texturePath.c_str());
            }
        }
        NinePatchImageParser parser(ninePatchImage, frame->getRectInPixels(), frame->isRotated());
        // The inset is stored with the texture under this frame, which is why
        // removeUnusedSpriteFrames has to take it out again before the frame goes.
        texture->addSpriteFrameCapInset(frame, parser.parseCapInset(source));
    }
    // The factory's reference belongs to the autorelease pool; addSpriteFrame takes the one the
    // cache keeps.
    addSpriteFrame(frame, name);
}

// ---- loading in steps ------------------------------------------------------------------

SpriteFrameCache::Loading::Loading(std::string plist, size_t framesPerStep)
    : _plist(std::move(plist)), _framesPerStep(framesPerStep > 0 ? framesPerStep : 1)
{
}

// Covers a load given up between two steps. A finished load has already released these and set
// them to null, so nothing is released twice.
SpriteFrameCache::Loading::~Loading()
{
    GX_SAFE_RELEASE(_image);
    GX_SAFE_RELEASE(_texture);
    GX_SAFE_RELEASE(_ninePatchImage);
}

// Does one stage per call, in the order read, decode, upload, frames, and returns true while there
// is more to do. False means the end, whether the frames were added, the sheet was loaded before
// or the load failed; further calls keep returning false. All progress lives in the Loading
// object, so it must be the same one on each call.
bool SpriteFrameCache::stepLoading(Loading& loading)
{
    const std::string& plist = loading._plist;
    switch (loading._stage) {
        case Loading::Stage::kRead: {
            const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
            // The same test as in a whole load: an unknown file or a sheet loaded earlier ends the
            // load at once, with no log line here.
            if (fullPath.empty() || _loadedFileNames->count(plist) != 0) {
                loading._stage = Loading::Stage::kDone;
                return false;
            }
            loading._sheet = readSheet(fullPath);
            loading._texturePath = texturePathOf(loading._sheet, plist);
            // Decoded beside the frames between this step and the next.
            Director::getInstance()->getTextureCache()->decodeAhead(loading._texturePath);
            loading._stage = Loading::Stage::kDecode;
            return true;
        }
        case Loading::Stage::kDecode: {
            // Set before the early return below, so that a skipped decode still moves on to the
            // upload. Only a failed decode changes it again.
            loading._stage = Loading::Stage::kUpload;
            TextureCache* textures = Director::getInstance()->getTextureCache();
            const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(loading._texturePath);
            if (fullPath.empty() || textures->getTextureForKey(fullPath) != nullptr) {
                // Missing (addImage says so) or made already: nothing to decode.
                return true;
            }
            // Uses the image decoded since the last step if there is one, else decodes here and
            // now. In both cases the Loading object owns the image.
            if (!textures->takeDecodedAhead(fullPath, &loading._image)) {
                loading._image = new Image();
                if (!loading._image->initWithImageFile(fullPath)) {
                    // A half-made image is dropped so that a null pointer means failure to the
                    // test below.
                    GX_SAFE_RELEASE_NULL(loading._image);
                }
            }
            if (loading._image == nullptr) {
                log("TextureCache: %s: cannot decode the image", fullPath.c_str());
                log("SpriteFrameCache: %s: its texture %s cannot be loaded: no frames added", plist.c_str(),
                    loading._texturePath.c_str());
                loading._stage = Loading::Stage::kDone;
                return false;
            }
            return true;
        }
        case Loading::Stage::kUpload: {
            TextureCache* textures = Director::getInstance()->getTextureCache();
            // No image means the decode step was skipped; addImage then finds the texture made
            // already, or reports the missing file.
            Texture2D* texture = loading._image != nullptr
                                     ? textures->addDecodedImage(loading._image, loading._texturePath)
                                     : textures->addImage(loading._texturePath);
            GX_SAFE_RELEASE_NULL(loading._image);
            if (texture == nullptr) {
                log("SpriteFrameCache: %s: its texture %s cannot be loaded: no frames added", plist.c_str(),
                    loading._texturePath.c_str());
                loading._stage = Loading::Stage::kDone;
                return false;
            }
            // Format and size are kept in the Loading object, as the frames may be added over many
            // later calls.
            if (!readFormat(loading._sheet, texture, plist, loading._format, loading._textureSize)) {
                // As a whole load, a sheet without frames counts as loaded.
                _loadedFileNames->insert(plist);
                loading._stage = Loading::Stage::kDone;
                return false;
            }
            // Held while frames are added: a purge between two steps must not take it.
            texture->retain();
            loading._texture = texture;
            if (loading._sheet.listed) {
                // Reserved once here and not in each step, which sees only part of the frames.
                _spriteFrames.reserve(_spriteFrames.size() + loading._sheet.list.frames.size());
            } else {
                // This iterator is kept between steps and points into the Loading object's own
                // dictionary, so that dictionary must not be changed or replaced until the last
                // frame is added.
                loading._nextFrame = entry(loading._sheet.dictionary, "frames").asValueMap().begin();
            }
            loading._stage = Loading::Stage::kFrames;
            return true;
        }
        case Loading::Stage::kFrames: {
            bool more = false;
            if (loading._sheet.listed) {
                const std::vector<SheetList::Frame>& frames = loading._sheet.list.frames;
                // framesPerStep is at least 1, so each step gets further. With 100 frames and 30
                // per step the calls add 30, 30, 30 and 10, and the fourth returns false. A sheet
                // without frames ends on its first call.
                for (size_t n = 0; n < loading._framesPerStep && loading._nextListed < frames.size();
                     ++n, ++loading._nextListed) {
                    addListedFrame(frames[loading._nextListed], loading._format, loading._texture);
                }
                more = loading._nextListed < frames.size();
            } else {
                // Dictionary frames share one nine-patch image across steps, so it too is decoded
                // at most once for the sheet.
                const ValueMap& frames = entry(loading._sheet.dictionary, "frames").asValueMap();
                for (size_t n = 0; n < loading._framesPerStep && loading._nextFrame != frames.end();
                     ++n, ++loading._nextFrame) {
                    addFrame(loading._nextFrame->first, loading._nextFrame->second, loading._format,
                             loading._textureSize, loading._texture, plist, loading._ninePatchImage);
                }
                more = loading._nextFrame != frames.end();
            }
            if (more) {
                return true;
            }
            // Recorded only after the last frame, so a load given up halfway can be started again;
            // the frames it did add are then kept and skipped by name.
            _loadedFileNames->insert(plist);
            // Each frame retains the texture itself, so the load's own hold is no longer needed.
            GX_SAFE_RELEASE_NULL(loading._texture);
            GX_SAFE_RELEASE_NULL(loading._ninePatchImage);
            loading._stage = Loading::Stage::kDone;
            return false;
        }
        case Loading::Stage::kDone:
            break;
    }
    return false;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    // Retained before the old entry is erased: if the same frame is stored again under its name,
    // the release in eraseFrame could otherwise free it.
    frame->retain();
    eraseFrame(frameName);
    _spriteFrames[frameName] = frame;
    ++s_changes;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    // Compares the name as it was passed to the load, not a resolved path.
    return _loadedFileNames->count(plist) != 0;
}

// ---- lookup ----------------------------------------------------------------------------

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name)
{
    // Frames come before aliases, so an alias spelled like a stored frame never hides it. The
    // frame is returned without a retain for the caller.
    auto found = _spriteFrames.find(name);
    if (found != _spriteFrames.end() && found->second != nullptr) {
        return found->second;
    }
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) {
        const std::string key = alias->second.asString();
        if (!key.empty()) {
            // Aliases go one step only: the target is looked up among frames, not among aliases.
            // It is null once that frame has been removed, since eraseFrame leaves aliases in
            // place.
            auto target = _spriteFrames.find(key);
            return target != _spriteFrames.end() ? target->second : nullptr;
        }
    }
    return nullptr;
}

// ---- removal ---------------------------------------------------------------------------

void SpriteFrameCache::eraseFrame(const std::string& name)
{
    auto found = _spriteFrames.find(name);
    if (found != _spriteFrames.end()) {
        // Gives up the cache's reference only; sprites that retain the frame keep it alive. An
        // unknown name changes nothing, not even the counter.
        found->second->release();
        _spriteFrames.erase(found);
        ++s_changes;
    }
}

void SpriteFrameCache::removeSpriteFrames()
{
    for (auto& item : _spriteFrames) {
        item.second->release();
    }
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    // Forgetting the names lets every sheet be loaded again; otherwise the load methods would
    // return early and the frames would stay gone.
    _loadedFileNames->clear();
    ++s_changes;
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    // Names are gathered first because eraseFrame changes the map, which would break the loop over
    // it.
    std::vector<std::string> unused;
    for (auto& item : _spriteFrames) {
        SpriteFrame* frame = item.second;
        // A count of 1 is the cache's own reference. Frames from a dictionary or from the
        // factories also count the autorelease pool's until it is drained, so fresh ones are not
        // yet seen as unused; frames from a listed sheet have no such extra reference.
        if (frame->getReferenceCount() == 1) {
            unused.push_back(item.first);
            // Done while the frame is still alive, as the texture is asked to drop the entry for
            // this very pointer.
            if (Texture2D* texture = frame->getTexture()) {
                texture->removeSpriteFrameCapInset(frame);
            }
        }
    }
    for (const std::string& name : unused) {
        eraseFrame(name);
    }
    // Frames do not record their sheet, so all sheet names are forgotten. Loading one again adds
    // just the missing frames.
    if (!unused.empty()) {
        _loadedFileNames->clear();
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    // The name is tried as an alias first, the reverse of the lookup order. Removing by alias
    // takes out the target frame and this one alias; other aliases of the frame stay and then find
    // nothing.
    auto alias = _spriteFramesAliases.find(name);
    const std::string key = alias != _spriteFramesAliases.end() ? alias->second.asString() : std::string();
    if (!key.empty()) {
        eraseFrame(key);
        _spriteFramesAliases.erase(alias);
        ++s_changes;
    } else {
        eraseFrame(name);
    }
    // Cleared even if no frame had this name, so that any sheet can bring its frames back.
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    // The file is read again to learn which names to remove. If it can no longer be read, the
    // frames stay and the sheet still counts as loaded.
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromFile(FileUtils::getInstance()->fullPathForFilename(plist));
    if (dictionary.empty()) {
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    // Only this sheet is forgotten, since the names removed are the ones it lists.
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    if (!dictionary.empty()) {
        removeSpriteFramesFromDictionary(dictionary);
    }
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary)
{
    const Value& frames = entry(dictionary, "frames");
    if (frames.getType() != Value::Type::MAP) {
        return;
    }
    // Goes by name alone: if two sheets share a frame name, the stored frame is removed whichever
    // sheet it came from.
    for (const auto& item : frames.asValueMap()) {
        eraseFrame(item.first);
    }
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    // erase returns the next entry, so the iterator moves forward only when the current one is
    // kept.
    for (auto it = _spriteFrames.begin(); it != _spriteFrames.end();) {
        // A frame that holds only a file name has its texture fetched from the texture cache for
        // this comparison.
        if (it->second->getTexture() == texture) {
            it->second->release();
            it = _spriteFrames.erase(it);
            ++s_changes;
        } else {
            ++it;
        }
    }
}

// Splits at each single space, so "3 5 8" gives 3, 5, 8. The result is never empty: an empty text
// gives one 0, and a doubled or trailing space adds a 0 for the empty piece, as atoi returns 0
// when it finds no number.
std::vector<int> SpriteFrameCache::parseIntegerList(const std::string& text)
{
    std::vector<int> values;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(' ', start);
        const std::string piece = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        values.push_back(std::atoi(piece.c_str()));
        if (space == std::string::npos) {
            break;
        }
        start = space + 1;
    }
    return values;
}

}  // namespace gx
