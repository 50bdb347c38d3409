#pragma once
// The GL capability record and a small map of named configuration values.

#include <string>

#include "runtime/GXRef.h"
#include "runtime/GXValue.h"

namespace gx {

class EventCustom;

class Configuration : public Ref {
public:
    static const char* CONFIG_FILE_LOADED;

    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;
    bool init();

    // Queries the driver; needs a current GL context.
    void gatherGPUInfo();
    bool checkForGLExtension(const std::string& searchName) const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxModelviewStackDepth() const { return _maxModelviewStackDepth; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 data is always decoded before upload.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    // Vertex array objects are never shared: every path draws without them.
    bool supportsShareableVAO() const { return false; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }
    int getAnimate3DQuality() const { return _animate3DQuality; }

    // Test seam: sets the capability flags that gatherGPUInfo would read
    // from the driver, so format choices can be checked without one. Each
    // call replaces all five; the next gatherGPUInfo overwrites them.
    struct TextureCapabilities {
        bool npot = false;
        bool pvrtc = false;
        bool s3tc = false;
        bool atitc = false;
        bool bgra8888 = false;
    };
    void setTextureCapabilitiesForTesting(const TextureCapabilities& capabilities);

    // The stored value, or the given default itself when the key is absent.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);
    // The description of every stored value.
    std::string getInfo() const;
    void loadConfigFile(const std::string& filename);

private:
    Configuration();

    static Configuration* s_sharedConfiguration;

    int _maxTextureSize = 0;
    int _maxModelviewStackDepth = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxTextureUnits = 0;
    const char* _glExtensions = nullptr;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    int _animate3DQuality = 1;
    ValueMap _valueDict;
    EventCustom* _loadedEvent = nullptr;
};

}  // namespace gx
