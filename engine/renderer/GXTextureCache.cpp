/*
 * Keeps one GL texture per resolved path or caller-given key in a map that the loads, lookups,
 * removals and listing share. A direct load, a decoding started earlier and an image decoded by
 * the caller all end in addDecodedImage, which uploads and stores the texture. Asynchronous
 * requests pass from the main thread through a request queue to one loader thread, then back
 * through a response queue to a scheduled callback that uploads them. The mutex covers those two
 * queues and the quit flag; the maps and the list of pending requests belong to the main thread
 * and are used without it.
 */
#include "renderer/GXTextureCache.h"

// Map: the map and its keys, file and image additions, the decodings ahead,
// removal, the listing, the asynchronous loader.

#include <cstdio>

#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "renderer/GXNinePatchImageParser.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXConsole.h"
#include "runtime/GXData.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"

namespace gx {

TextureCache* TextureCache::getInstance()
{
    return Director::getInstance()->getTextureCache();
}

TextureCache::~TextureCache()
{
    for (auto& ahead : _decodingAhead) {
        // get() blocks until the decoding ends and hands over the image's reference, which would
        // leak if the future were simply dropped. A failed decoding gives null.
        Image* image = ahead.second.get();
        GX_SAFE_RELEASE(image);
    }
    // The loader holds raw request pointers and may be filling one in, so it has to be joined
    // before the requests below are deleted.
    waitForQuit();
    for (auto& entry : _textures) {
        entry.second->release();
    }
    // A request stays in this list from addImageAsync until its response is handled, so one pass
    // frees those waiting, those decoded and one taken by the loader.
    for (AsyncStruct* request : _asyncStructQueue) {
        GX_SAFE_RELEASE(request->image);
        delete request;
    }
    delete _loadingThread;
}

std::string TextureCache::getDescription() const
{
    // The fixed text is 38 characters and an int takes at most 11, so 64 bytes hold the line and
    // its terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return text;
}

Texture2D* TextureCache::addImage(const std::string& filepath)
{
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filepath);
    if (fullpath.empty()) {
        log("TextureCache: %s: file not found", filepath.c_str());
        return nullptr;
    }
    auto found = _textures.find(fullpath);
    if (found != _textures.end() && found->second != nullptr) {
        return found->second;
    }

    Image* image = nullptr;
    // True with a null image means the earlier decoding failed; the file is then not decoded a
    // second time but falls through to the log line below.
    if (!takeDecodedAhead(fullpath, &image)) {
        image = new Image();
        if (!image->initWithImageFile(fullpath)) {
            GX_SAFE_RELEASE_NULL(image);
        }
    }
    if (image == nullptr) {
        log("TextureCache: %s: cannot decode the image", fullpath.c_str());
        return nullptr;
    }
    Texture2D* texture = addDecodedImage(image, filepath);
    // addDecodedImage leaves the image's reference with its caller, so it is dropped here whether
    // or not a texture came back.
    image->release();
    return texture;
}

void TextureCache::decodeAhead(const std::string& filepath)
{
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filepath);
    if (fullpath.empty() || _textures.count(fullpath) != 0 || _decodingAhead.count(fullpath) != 0) {
        return;
    }
    Data bytes = FileUtils::getInstance()->getDataFromFile(fullpath);
    if (bytes.isNull()) {
        return;
    }
    // std::launch::async forces a real thread; a deferred task would decode only inside get(), on
    // the main thread. The task captures the bytes and path by value and touches no cache state,
    // so it needs no lock.
    _decodingAhead[fullpath] = std::async(std::launch::async, [bytes = std::move(bytes), fullpath]() -> Image* {
        auto* image = new Image();
        if (!image->initWithImageData(bytes.getBytes(), bytes.getSize(), fullpath)) {
            image->release();
            return nullptr;
        }
        return image;
    });
}

bool TextureCache::takeDecodedAhead(const std::string& filepath, Image** image)
{
    // addImage passes a full path, which matches here at once; resolving is needed only for
    // callers that give a shorter name.
    auto found = _decodingAhead.find(filepath);
    if (found == _decodingAhead.end()) {
        found = _decodingAhead.find(FileUtils::getInstance()->fullPathForFilename(filepath));
    }
    if (found == _decodingAhead.end()) {
        return false;
    }
    *image = found->second.get();
    // A future yields its value once, so the entry must go with it. Erasing it also lets
    // decodeAhead start again for the same file.
    _decodingAhead.erase(found);
    return true;
}

Texture2D* TextureCache::addDecodedImage(Image* image, const std::string& filepath)
{
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filepath);
    auto found = _textures.find(fullpath);
    if (found != _textures.end() && found->second != nullptr) {
        return found->second;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        // A texture that never reached GL is worth nothing to later callers.
        log("TextureCache: %s: cannot make a texture of the image", fullpath.c_str());
        texture->release();
        return nullptr;
    }
    // The map takes over the creation reference and the caller gets a borrowed pointer: whoever
    // keeps the texture must retain it, or removeUnusedTextures will drop it.
    _textures[fullpath] = texture;
    if (NinePatchImageParser::isNinePatchImage(filepath)) {
        parseNinePatchImage(image, texture, filepath);
    }
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    // The key is not resolved as a path. A repeated key returns the first texture and ignores the
    // new image, so replacing one means removing the key first.
    auto found = _textures.find(key);
    if (found != _textures.end()) {
        return found->second;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        log("TextureCache: %s: cannot make a texture of the image", key.c_str());
    }
    _textures[key] = texture;
    // The creation reference is the cache's; the caller's lasts until the pool drains.
    texture->retain();
    texture->autorelease();
    return texture;
}

void TextureCache::parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path)
{
    // Makes the call a no-op for ordinary images; addImageAsyncCallBack relies on this and calls
    // without testing the name itself.
    if (!NinePatchImageParser::isNinePatchImage(path)) {
        return;
    }
    NinePatchImageParser parser(image);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset(path));
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    return found != _textures.end() ? found->second : nullptr;
}

bool TextureCache::reloadTexture(const std::string& fileName)
{
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullpath.empty()) {
        return false;
    }
    auto found = _textures.find(fullpath);
    if (found == _textures.end() || found->second == nullptr) {
        return addImage(fullpath) != nullptr;
    }
    auto* image = new Image();
    // Loads into the existing texture object, so pointers held elsewhere stay valid. When decoding
    // fails, && skips the upload and the texture is left as it was.
    bool ok = image->initWithImageFile(fullpath) && found->second->initWithImage(image);
    image->release();
    return ok;
}

void TextureCache::removeAllTextures()
{
    // Only the cache's references go. A texture retained elsewhere lives on, but the next addImage
    // of its file makes a separate one.
    for (auto& entry : _textures) {
        entry.second->release();
    }
    _textures.clear();
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference. A pending autorelease counts too, so a
        // texture just made by addImage(image, key) survives until the pool drains.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (texture == nullptr) {
        return;
    }
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            // This may destroy the texture, so the caller's pointer is good afterwards only if the
            // caller holds a reference of its own.
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    if (found != _textures.end()) {
        found->second->release();
        _textures.erase(found);
    }
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const
{
    for (const auto& entry : _textures) {
        if (entry.second == texture) {
            return entry.first;
        }
    }
    return std::string();
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    // snprintf cuts an entry with a very long path to this size instead of overrunning it.
    char line[4096];
    unsigned int count = 0;
    unsigned int totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const int bpp = Texture2D::getBitsPerPixelForFormat(texture->getPixelFormat());
        const auto w = static_cast<unsigned int>(texture->getPixelsWide());
        const auto h = static_cast<unsigned int>(texture->getPixelsHigh());
        // Holds bits, not bytes, hence the divisors below: 512 x 512 at 32 bpp is 8388608, which /
        // 8192 gives 1024 KB and / 8 gives 1048576 bytes for the total.
        const unsigned int bytes = w * h * static_cast<unsigned int>(bpp);
        std::snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), static_cast<unsigned long>(w),
                      static_cast<unsigned long>(h), static_cast<long>(bpp), static_cast<unsigned long>(bytes / 8192));
        info += line;
        ++count;
        totalBytes += bytes / 8;
    }
    std::snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(count), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(static_cast<float>(totalBytes) / 1048576.0f));
    info += line;
    return info;
}

// ---- asynchronous loading ----------------------------------------------------------------

void TextureCache::addImageAsync(const std::string& filepath, const std::function<void(Texture2D*)>& callback)
{
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filepath);
    auto found = _textures.find(fullpath);
    if (!fullpath.empty() && found != _textures.end() && found->second != nullptr) {
        // For a cached texture, as for a missing file below, the callback runs before
        // addImageAsync returns, so callers must be ready for it by then.
        if (callback) {
            callback(found->second);
        }
        return;
    }
    if (fullpath.empty() || !FileUtils::getInstance()->isFileExist(fullpath)) {
        if (callback) {
            callback(nullptr);
        }
        return;
    }
    if (_loadingThread == nullptr) {
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            _needQuit = false;
        }
        _loadingThread = new std::thread(&TextureCache::loadImage, this);
    }
    // Scheduled only as the count leaves 0; addImageAsyncCallBack unschedules itself when the
    // count is back at 0.
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->schedule(GX_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack),
                                                          this, 0, false);
    }
    ++_asyncRefCount;
    auto* request = new AsyncStruct();
    request->filename = fullpath;
    request->callback = callback;
    // Same order as the request queue. With one loader working first in, first out, responses come
    // back in this order too, which the pop_front in addImageAsyncCallBack depends on; a second
    // loader thread would break it.
    _asyncStructQueue.push_back(request);
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _requestQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

void TextureCache::loadImage()
{
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            // Quitting wins over queued requests: they are left undecoded, still owned by
            // _asyncStructQueue.
            if (_needQuit) {
                return;
            }
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }
        // Decoded without the lock, so the main thread can go on queueing requests and collecting
        // responses meanwhile.
        auto* image = new Image();
        const bool ok = image->initWithImageFileThreadSafe(request->filename);
        std::lock_guard<std::mutex> lock(_queueMutex);
        // Stored even when decoding failed, so that the main thread releases the image in either
        // case.
        request->image = image;
        request->loadSuccess = ok;
        _responseQueue.push_back(request);
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            // Held only for the pop. The callback below may call addImageAsync, which locks this
            // same non-recursive mutex.
            std::lock_guard<std::mutex> lock(_queueMutex);
            if (_responseQueue.empty()) {
                break;
            }
            request = _responseQueue.front();
            _responseQueue.pop_front();
        }
        // Taken off before the callback runs, so an unbind made inside the callback cannot clear
        // the function being executed.
        _asyncStructQueue.pop_front();

        Texture2D* texture = nullptr;
        // The file may have been cached since the request was made. Two requests for one file are
        // both decoded, but the second gets the first one's texture.
        auto found = _textures.find(request->filename);
        if (found != _textures.end() && found->second != nullptr) {
            texture = found->second;
        } else if (request->loadSuccess) {
            texture = new Texture2D();
            if (texture->initWithImage(request->image)) {
                parseNinePatchImage(request->image, texture, request->filename);
                _textures[request->filename] = texture;
                // The extra reference keeps the texture alive until the pool drains, even if the
                // callback removes it from the cache.
                texture->retain();
                texture->autorelease();
            } else {
                log("TextureCache: %s: cannot make a texture of the image", request->filename.c_str());
                texture->release();
                texture = nullptr;
            }
        }
        if (request->callback) {
            request->callback(texture);
        }
        if (request->image != nullptr) {
            request->image->release();
        }
        delete request;
        // Lowered after the callback: a load requested inside it takes the count from 1 to 2, not
        // from 0 to 1, and so does not schedule this method twice.
        --_asyncRefCount;
    }
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->unschedule(GX_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack),
                                                            this);
    }
}

void TextureCache::unbindImageAsync(const std::string& filepath)
{
    if (_asyncStructQueue.empty()) {
        return;
    }
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filepath);
    for (AsyncStruct* request : _asyncStructQueue) {
        if (request->filename == fullpath) {
            // No lock is needed: the loader uses only the file name, image and result of a
            // request, never its callback. The texture is still made and cached.
            request->callback = nullptr;
        }
    }
}

void TextureCache::unbindAllImageAsync()
{
    for (AsyncStruct* request : _asyncStructQueue) {
        request->callback = nullptr;
    }
}

void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    // joinable() is false after the first join, so the destructor can call this again after the
    // director has. The join waits for a decoding in progress to finish.
    if (_loadingThread != nullptr && _loadingThread->joinable()) {
        _loadingThread->join();
    }
}

}  // namespace gx
