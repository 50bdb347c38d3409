/*
 * Hands out shader programs by key, compiling the engine's own from a fixed table when they are
 * first wanted. A lookup goes through buildBuiltIn, which tries the stored programs and then the
 * table; getGLProgram turns to the provider only when both give nothing. First builds and reloads
 * meet in loadDefaultGLProgram, which compiles, links and then finds the uniforms, in that order.
 * A reload refills the same GLProgram object, so pointers held elsewhere stay valid. Lookups are
 * const yet fill the program map and the record of attempted built-ins.
 */
#include "renderer/GXGLProgramCache.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "renderer/GXGLProgram.h"
#include "renderer/GXShaders.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"

namespace gx {

namespace {

// Holds the reference made by new; null before the first getInstance and after destroyInstance.
GLProgramCache* s_sharedGLProgramCache = nullptr;

// One table row: a key, its sources and a number. The kind is not the row's position (the particle
// rows run 24, then 23), so it is searched for, not used as an index. It also picks a bit in
// _builtInsTried, so it must be unique and below 32.
struct BuiltIn {
    const char* key;
    int kind;
    // A pointer to the source pointer, read only when the program is compiled.
    const char* const* vertex;  // the source constants are set up before main
    const char* const* fragment;
    // Such rows are also the ones rebuilt when a configuration file is loaded.
    bool lit;  // compiled after the light-count defines
};

// In the order the programs are made.
const BuiltIn kBuiltIns[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, 0, &gxPositionTextureColor_vert, &gxPositionTextureColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, 1, &gxPositionTextureColor_noMVP_vert,
     &gxPositionTextureColor_noMVP_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, 2, &gxPositionTextureColor_vert,
     &gxPositionTextureColorAlphaTest_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, 3, &gxPositionTextureColor_noMVP_vert,
     &gxPositionTextureColorAlphaTest_frag, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR, 4, &gxPositionColor_vert, &gxPositionColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, 5, &gxPositionColorTextureAsPointsize_vert,
     &gxPositionColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, 6, &gxPositionTextureColor_noMVP_vert, &gxPositionColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, 7, &gxPositionTexture_vert, &gxPositionTexture_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, 8, &gxPositionTexture_uColor_vert, &gxPositionTexture_uColor_frag,
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, 9, &gxPositionTextureA8Color_vert,
     &gxPositionTextureA8Color_frag, false},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, 10, &gxPosition_uColor_vert, &gxPosition_uColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, 11, &gxPositionColorLengthTexture_vert,
     &gxPositionColorLengthTexture_frag, false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, 12, &gxLabel_vert, &gxLabelDistanceFieldNormal_frag, false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, 13, &gxLabel_vert, &gxLabelDistanceFieldGlow_frag, false},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, 14, &gxPositionTextureColor_noMVP_vert,
     &gxPositionTexture_GrayScale_frag, false},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, 15, &gxLabel_vert, &gxLabelNormal_frag, false},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, 16, &gxLabel_vert, &gxLabelOutline_frag, false},
    {GLProgram::SHADER_3D_POSITION, 17, &cc3D_PositionTex_vert, &cc3D_Color_frag, false},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, 18, &cc3D_PositionTex_vert, &cc3D_ColorTex_frag, false},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, 19, &cc3D_SkinPositionTex_vert, &cc3D_ColorTex_frag, false},
    {GLProgram::SHADER_3D_POSITION_NORMAL, 20, &cc3D_PositionNormalTex_vert, &cc3D_ColorNormal_frag, true},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, 21, &cc3D_PositionNormalTex_vert, &cc3D_ColorNormalTex_frag, true},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, 22, &cc3D_SkinPositionNormalTex_vert,
     &cc3D_ColorNormalTex_frag, true},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, 24, &cc3D_Particle_vert, &cc3D_Particle_color_frag, false},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, 23, &cc3D_Particle_vert, &cc3D_Particle_tex_frag, false},
    {GLProgram::SHADER_3D_SKYBOX, 25, &cc3D_Skybox_vert, &cc3D_Skybox_frag, false},
    {GLProgram::SHADER_3D_TERRAIN, 26, &cc3D_Terrain_vert, &cc3D_Terrain_frag, false},
    {GLProgram::SHADER_CAMERA_CLEAR, 27, &gxCameraClearVert, &gxCameraClearFrag, false},
};

// The built-in of that name; null for any other. A game program the cache
// lacks (one not compiled, as in a test that never caches them) is asked for
// by every creature at every step, and comparing it with all 28 names there
// cost a tenth of such a step in the sanitized build.
const BuiltIn* builtInNamed(const char* key)
{
    // Built once, at the first call. The views and row pointers stay valid because the table and
    // its key texts last as long as the program runs.
    static const std::unordered_map<std::string_view, const BuiltIn*> byKey = [] {
        std::unordered_map<std::string_view, const BuiltIn*> keys;
        for (const BuiltIn& each : kBuiltIns) {
            keys.emplace(each.key, &each);
        }
        return keys;
    }();
    // Makes a string_view of the key, which must not be null; getGLProgram rejects null before
    // coming here.
    const auto found = byKey.find(key);
    return found != byKey.end() ? found->second : nullptr;
}

// The uniform-colour program's vertex name, bound to the position index too.
constexpr int kPositionUColorKind = 10;

// A plain scan is enough, as this runs only when a program is built or rebuilt, not at each
// lookup.
const BuiltIn* findKind(int kind)
{
    for (const BuiltIn& builtIn : kBuiltIns) {
        if (builtIn.kind == kind) {
            return &builtIn;
        }
    }
    return nullptr;
}

}  // namespace

GLProgramCache* GLProgramCache::getInstance()
{
    if (s_sharedGLProgramCache == nullptr) {
        s_sharedGLProgramCache = new GLProgramCache();
        // A cache whose init fails is dropped and null returned, so the next call tries afresh.
        if (!s_sharedGLProgramCache->init()) {
            GX_SAFE_RELEASE_NULL(s_sharedGLProgramCache);
        }
    }
    return s_sharedGLProgramCache;
}

void GLProgramCache::destroyInstance()
{
    GX_SAFE_RELEASE_NULL(s_sharedGLProgramCache);
}

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache()
{
    // Null when init never ran. The listener comes off the dispatcher before either reference is
    // given up, since its callback captures this cache.
    if (_dispatcher != nullptr) {
        _dispatcher->removeEventListener(_configListener);
        _dispatcher->release();
    }
    GX_SAFE_RELEASE(_configListener);
    for (auto& entry : _programs) {
        // An entry may hold null, hence the checking macro.
        GX_SAFE_RELEASE(entry.second);
    }
    _programs.clear();
}

bool GLProgramCache::init()
{
    // The built-ins are compiled when first asked for: a screen draws with a
    // few of the 28, and compiling them all stood in the way of the first
    // frame on a software-rendered display.
    // Removed again by the destructor, so the callback never outlives the cache.
    _configListener = EventListenerCustom::create(Configuration::CONFIG_FILE_LOADED,
                                                  [this](EventCustom*) { reloadDefaultGLProgramsRelativeToLights(); });
    // The cache's own reference, given back in the destructor, which needs the pointer to
    // unregister the listener.
    _configListener->retain();
    _dispatcher = Director::getInstance()->getEventDispatcher();
    _dispatcher->retain();
    _dispatcher->addEventListenerWithFixedPriority(_configListener, -1);
    return true;
}

void GLProgramCache::loadDefaultGLPrograms()
{
    // Built-ins already stored or already tried are passed over, so calling this again compiles
    // nothing twice.
    for (const BuiltIn& builtIn : kBuiltIns) {
        (void)buildBuiltIn(builtIn.key);
    }
}

// A stored program wins over the table, so one added under a built-in's key beforehand is returned
// and the built-in is not compiled.
GLProgramCache::Programs::const_iterator GLProgramCache::buildBuiltIn(const char* key) const
{
    auto found = _programs.find(key);
    if (found != _programs.end()) {
        return found;
    }
    const BuiltIn* builtIn = builtInNamed(key);
    // One that failed is not compiled again at every ask: it was logged once.
    if (builtIn == nullptr || _builtInsTried.test(static_cast<size_t>(builtIn->kind))) {
        return found;
    }
    // Set before compiling and not cleared anywhere, so a built-in gets one attempt per cache. One
    // dropped later by a failed reload is likewise not built again by a lookup.
    _builtInsTried.set(static_cast<size_t>(builtIn->kind));
    auto* program = new GLProgram();
    // The cast is needed because lookups are const while loading is not; the members changed here
    // are mutable.
    if (!const_cast<GLProgramCache*>(this)->loadDefaultGLProgram(program, builtIn->kind)) {
        program->release();
        return found;
    }
    // No retain: the reference from new becomes the cache's, released by the destructor or on
    // replacement.
    return _programs.emplace(builtIn->key, program).first;
}

// Expects a program that is new or has just been reset. An unknown kind returns before the program
// is touched.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int kind)
{
    const BuiltIn* builtIn = findKind(kind);
    if (builtIn == nullptr) {
        return false;
    }
    bool built;
    if (builtIn->lit) {
        // The define lines go in front of the source text itself, so the define list stays empty.
        // The joined strings must live until initWithByteArrays returns, as it is given bare
        // pointers into them.
        const std::string lights = getShaderMacrosForLight();
        const std::string vertex = lights + *builtIn->vertex;
        const std::string fragment = lights + *builtIn->fragment;
        built = program->initWithByteArrays(vertex.c_str(), fragment.c_str(), EMPTY_DEFINE, builtIn->key);
    } else {
        built = program->initWithByteArrays(*builtIn->vertex, *builtIn->fragment, EMPTY_DEFINE, builtIn->key);
    }
    // Has to come after compiling and before link, because a binding counts only from the next
    // link.
    if (built && kind == kPositionUColorKind) {
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    }
    built = built && program->link();
    if (built) {
        program->updateUniforms();
    }
    return built;
}

// Gives true when nothing is stored under the key: a built-in not asked for yet will be compiled
// at its first lookup, with the light counts of that moment.
bool GLProgramCache::reloadBuiltIn(const std::string& key, int kind)
{
    auto found = _programs.find(key);
    if (found == _programs.end() || found->second == nullptr) {
        return true;
    }
    GLProgram* program = found->second;
    // Clears the old GL names and cached uniform values first; otherwise values equal to those
    // sent before the rebuild would be held back from the new program.
    program->reset();
    if (loadDefaultGLProgram(program, kind)) {
        return true;
    }
    // Holders of the program keep a dead one; the cache no longer offers it.
    _programs.erase(found);
    // Gives up only the cache's reference. The pointer was copied out earlier because erasing
    // invalidates the iterator.
    program->release();
    return false;
}

void GLProgramCache::reloadDefaultGLPrograms()
{
    for (const BuiltIn& builtIn : kBuiltIns) {
        reloadBuiltIn(builtIn.key, builtIn.kind);
    }
}

// Touches kinds 20, 21 and 22, and of these only the ones already built.
void GLProgramCache::reloadDefaultGLProgramsRelativeToLights()
{
    for (const BuiltIn& builtIn : kBuiltIns) {
        if (builtIn.lit) {
            reloadBuiltIn(builtIn.key, builtIn.kind);
        }
    }
}

std::string GLProgramCache::getShaderMacrosForLight() const
{
    Configuration* conf = Configuration::getInstance();
    // Large enough: the fixed text is 98 characters and three 32-bit numbers add at most 11 each,
    // 131 in all. A point light count of 2 gives the line "#define MAX_POINT_LIGHT_NUM 2".
    char text[255];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  conf->getMaxSupportDirLightInShader(), conf->getMaxSupportPointLightInShader(),
                  conf->getMaxSupportSpotLightInShader());
    return text;
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const
{
    return getGLProgram(key.c_str());
}

GLProgram* GLProgramCache::getGLProgram(const char* key) const
{
    if (key == nullptr) {
        return nullptr;
    }
    auto found = buildBuiltIn(key);
    // An entry holding null counts as found, so the provider is not asked for it. A built-in that
    // failed to compile has no entry and does reach the provider.
    if (found == _programs.end() && _provider && !_providing) {
        // While this is set, a lookup of a missing key made from inside the provider returns null
        // instead of calling the provider again.
        _providing = true;
        _provider(key);
        _providing = false;
        // Searched again because the earlier result was the end position and says nothing about
        // what the provider added.
        found = _programs.find(key);
    }
    return found != _programs.end() ? found->second : nullptr;
}

// Skips only the provider; a built-in not tried yet is still compiled here.
GLProgram* GLProgramCache::findGLProgram(const std::string& key) const
{
    auto found = buildBuiltIn(key.c_str());
    return found != _programs.end() ? found->second : nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    auto found = _programs.find(key);
    GLProgram* previous = found != _programs.end() ? found->second : nullptr;
    // Storing the same program again must stop here, or the release below could destroy it before
    // the retain. Null under a key without an entry stops here too and adds nothing.
    if (previous == program) {
        return;
    }
    _programs.erase(key);
    GX_SAFE_RELEASE(previous);
    GX_SAFE_RETAIN(program);
    _programs.emplace(key, program);
}

}  // namespace gx
