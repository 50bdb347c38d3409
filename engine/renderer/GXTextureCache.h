#pragma once
// Turns each image file into a GL texture once and hands the same texture to
// everyone who asks for that file. File textures are keyed by their full path
// (as the file utilities resolve it); images added with a key live under that
// key as given. The cache holds one reference to each texture.
//
// The director owns the one instance. Everything runs on the main (GL)
// thread except the asynchronous loader and the decodings ahead, which only
// decode images.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"

namespace gx {

class Image;
class Texture2D;

class TextureCache : public Ref {
public:
    // The director's cache.
    static TextureCache* getInstance();
    static TextureCache* sharedTextureCache() { return getInstance(); }
    // The director owns the cache: these do nothing.
    static void destroyInstance() {}
    static void purgeSharedTextureCache() {}

    TextureCache() = default;
    ~TextureCache() override;

    // "<TextureCache | Number of textures = 2>".
    virtual std::string getDescription() const;

    // The texture of the file, loaded on the first call. Null (one log line)
    // when the file cannot be found, decoded or uploaded; nothing is cached then.
    Texture2D* addImage(const std::string& filepath);
    // The file's texture made from its image decoded by the caller: the
    // second half of addImage(filepath), cached alike under the full path,
    // so that decoding and upload can fall in different frames. A texture
    // cached for the file already is returned and the image left unused.
    Texture2D* addDecodedImage(Image* image, const std::string& filepath);
    // The texture under the key, made from the image on the first call. The
    // image must not be null.
    Texture2D* addImage(Image* image, const std::string& key);

    // Starts decoding the file on a thread of its own, its bytes read now on
    // the caller's thread (the file access is the main thread's): the next
    // addImage of the file takes the image, waiting for it if need be, so a
    // page needed soon is decoded while the main thread does other work.
    // Nothing happens for a file cached or under way already, or one that
    // cannot be read (addImage says why when asked).
    void decodeAhead(const std::string& filepath);
    // Whether a decoding ahead of the file was under way; if so it is waited
    // for and ended, and image is its result, retained for the caller, or
    // null when it failed (logged).
    bool takeDecodedAhead(const std::string& filepath, Image** image);

    // Decodes the file on the loader thread, makes the texture on the main
    // thread and hands it (or null) to the callback.
    virtual void addImageAsync(const std::string& filepath, const std::function<void(Texture2D*)>& callback);
    // Pending requests for the file (or all of them) keep loading but call nobody.
    virtual void unbindImageAsync(const std::string& filepath);
    virtual void unbindAllImageAsync();
    // Ends the loader thread; called by the director before it drops the cache.
    void waitForQuit();

    // By the key as given, then by its resolved full path; null when absent.
    Texture2D* getTextureForKey(const std::string& key) const;
    bool reloadTexture(const std::string& fileName);
    void reloadAllTextures() {}

    void removeAllTextures();
    // Drops every texture nobody but the cache holds.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    // One line per texture and a summary line.
    std::string getCachedTextureInfo() const;
    // The key of the texture (a file texture's full path); empty when absent.
    std::string getTextureFilePath(Texture2D* texture) const;

    // Records a nine-patch image's cap insets on its texture.
    void parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path);

    GX_DISALLOW_COPY_AND_ASSIGN(TextureCache)

private:
    struct AsyncStruct {
        std::string filename;
        std::function<void(Texture2D*)> callback;
        Image* image = nullptr;
        bool loadSuccess = false;
    };

    void loadImage();
    void addImageAsyncCallBack(float dt);

    std::thread* _loadingThread = nullptr;
    std::deque<AsyncStruct*> _asyncStructQueue;
    std::deque<AsyncStruct*> _requestQueue;
    std::deque<AsyncStruct*> _responseQueue;
    // One mutex guards both queues and the quit flag, so the loader's wait
    // cannot miss a request or the quit that arrives between its check and its sleep.
    std::mutex _queueMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
    // By full path; each yields its image (null when it failed).
    std::unordered_map<std::string, std::future<Image*>> _decodingAhead;
};

}  // namespace gx
