/*
 * Collects engine settings and graphics capabilities in one dictionary, with typed fields beside
 * it for the values read often. init() enters the build facts, gatherGPUInfo() adds what the
 * driver reports, and loadConfigFile() fills in keys that are still free, then announces the load
 * with an event. Fields and dictionary are separate copies: setValue() changes only the
 * dictionary, and the four 3D fields follow it when a file is loaded.
 */
#include "runtime/GXConfiguration.h"

#include <cstring>

#include <GL/glew.h>

#include "platform/GXApplication.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXGLCheck.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"

namespace gx {

const char* Configuration::CONFIG_FILE_LOADED = "config_file_loaded";
Configuration* Configuration::s_sharedConfiguration = nullptr;

Configuration::Configuration()
{
    // One event object is made here and dispatched again for each successful load; the destructor
    // frees it.
    _loadedEvent = new EventCustom(CONFIG_FILE_LOADED);
}

Configuration::~Configuration()
{
    delete _loadedEvent;
}

Configuration* Configuration::getInstance()
{
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    GX_SAFE_RELEASE_NULL(s_sharedConfiguration);
}

bool Configuration::init()
{
    _valueDict["gx.version"] = Value(engineVersion());
    _valueDict["gx.x.compiled_with_profiler"] = Value(false);
    _valueDict["gx.x.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["gx.x.build_type"] = Value("RELEASE");
    return true;
}

namespace {
std::string glString(GLenum name)
{
    const GLubyte* text = GX_GL_CHECK(glGetString(name));
    // glGetString returns null on an error, and a std::string must not be built from null.
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}
}  // namespace

// Overwrites the flags only; the matching gl.supports entries in the dictionary keep their values,
// and a later gatherGPUInfo() sets the flags anew.
void Configuration::setTextureCapabilitiesForTesting(const TextureCapabilities& capabilities)
{
    _supportsNPOT = capabilities.npot;
    _supportsPVRTC = capabilities.pvrtc;
    _supportsS3TC = capabilities.s3tc;
    _supportsATITC = capabilities.atitc;
    _supportsBGRA8888 = capabilities.bgra8888;
}

// Needs a current OpenGL context, as everything here is asked of the driver. The extension text
// must be fetched before the table is walked, because checkForGLExtension() searches it.
void Configuration::gatherGPUInfo()
{
    _valueDict["gl.vendor"] = Value(glString(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glString(GL_RENDERER));
    _valueDict["gl.version"] = Value(glString(GL_VERSION));

    // This keeps the driver's own string without copying it.
    _glExtensions = reinterpret_cast<const char*>(GX_GL_CHECK(glGetString(GL_EXTENSIONS)));

    GX_GL_CHECK(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize));
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    GX_GL_CHECK(glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &_maxTextureUnits));
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    // Each flag answers whether the extension text appears anywhere, in this order.
    struct Extension {
        // A pointer to member lets one loop fill a different field for each row.
        bool Configuration::*flag;
        const char* search;
        const char* key;
    };
    static const Extension kExtensions[] = {
        {&Configuration::_supportsETC1, "GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1"},
        {&Configuration::_supportsS3TC, "GL_EXT_texture_compression_s3tc", "gl.supports_S3TC"},
        {&Configuration::_supportsATITC, "GL_AMD_compressed_ATC_texture", "gl.supports_ATITC"},
        {&Configuration::_supportsPVRTC, "GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC"},
        {&Configuration::_supportsNPOT, nullptr, "gl.supports_NPOT"},  // every driver here has it
        {&Configuration::_supportsBGRA8888, "GL_IMG_texture_format_BGRA888", "gl.supports_BGRA8888"},
        {&Configuration::_supportsDiscardFramebuffer, "GL_EXT_discard_framebuffer",
         "gl.supports_discard_framebuffer"},
        {&Configuration::_supportsShareableVAO, "vertex_array_object", "gl.supports_vertex_array_object"},
    };
    for (const Extension& extension : kExtensions) {
        // The member access binds tighter than the pointer-to-member operator, so this reads as
        // the field of this object that the row names. A null search text counts as supported
        // without a lookup.
        this->*extension.flag = extension.search == nullptr || checkForGLExtension(extension.search);
        _valueDict[extension.key] = Value(this->*extension.flag);
    }
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    // This is a plain substring test, so a fragment such as vertex_array_object matches whatever
    // vendor prefix stands before it. Until the extension text has been fetched the answer is
    // false.
    return _glExtensions != nullptr && std::strstr(_glExtensions, searchName.c_str()) != nullptr;
}

// Returns a reference, either into the dictionary or to defaultValue itself. If a temporary was
// passed as the default, the result must be copied before the calling expression ends.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    return it != _valueDict.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value)
{
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const
{
    Value forDump = Value(_valueDict);
    return forDump.getDescription();
}

// Expects a metadata map whose format is 1 and a data map. A file that lacks either returns early,
// with no setting changed and no event sent.
void Configuration::loadConfigFile(const std::string& filename)
{
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(filename);

    auto metadataIt = dict.find("metadata");
    if (metadataIt == dict.end() || metadataIt->second.getType() != Value::Type::MAP) {
        return;
    }
    const ValueMap& metadata = metadataIt->second.asValueMap();
    auto formatIt = metadata.find("format");
    if (formatIt == metadata.end() || formatIt->second.asInt() != 1) {
        return;
    }
    auto dataIt = dict.find("data");
    if (dataIt == dict.end() || dataIt->second.getType() != Value::Type::MAP) {
        return;
    }

    // Keys already present keep their values.
    for (const auto& entry : dataIt->second.asValueMap()) {
        if (_valueDict.find(entry.first) == _valueDict.end()) {
            _valueDict[entry.first] = entry.second;
        }
    }

    // Brings a field and its dictionary entry into agreement: an existing entry sets the field,
    // otherwise the field's current value is entered. If setValue() had stored 2 for a key and the
    // file says 4, the merge above keeps 2, and 2 goes into the field.
    auto syncInt = [this](const char* key, int& field) {
        auto it = _valueDict.find(key);
        if (it != _valueDict.end()) {
            field = it->second.asInt();
        } else {
            _valueDict[key] = Value(field);
        }
    };
    syncInt("gx.x.3d.max_dir_light_in_shader", _maxDirLightInShader);
    syncInt("gx.x.3d.max_point_light_in_shader", _maxPointLightInShader);
    syncInt("gx.x.3d.max_spot_light_in_shader", _maxSpotLightInShader);
    syncInt("gx.x.3d.animate_quality", _animate3DQuality);

    // Sent last, so that listeners find the dictionary and the fields already up to date.
    Director::getInstance()->getEventDispatcher()->dispatchEvent(_loadedEvent);
}

}  // namespace gx
