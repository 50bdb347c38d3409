// The game's shading programs: sources from the built-in table, include
// lines expanded, compiled into the engine's program cache at launch or,
// when the first screen draws with none of them, on first use.
#include "play/Game.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Kit_log.h"
#include "systems/RenderSystem.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXShaders.h"
#include "runtime/gxBase64.h"

// Decodes shader stages from base64 text, expands their includes and hands linked programs to the
// engine's cache under a key. cacheShaders builds the whole launch list in one call.
// cacheShadersLater only fills the shared waiting list, which then empties by two routes:
// cacheNextShader takes the front entry on each call, and the cache's provider takes whichever
// waiting program is asked for by key. Both routes go through buildWaiting, and when the last
// entry leaves, the provider is removed.
void Game::getShaderSource(const std::string& name, const std::string& extension, std::string& out)
{
    const std::string key = extension.empty() ? name : name + "." + extension;
    auto found = shaders.find(key);
    if (found == shaders.end()) {
        // An unknown key leaves out untouched, so callers pass in an empty string to be able to
        // tell a miss.
        return;
    }
    const std::string& text = found->second;
    unsigned char* decoded = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<unsigned int>(text.size()), &decoded);
    if (decoded == nullptr) {
        out.clear();
        return;
    }
    // The text ends at the first zero byte, if there is one: 10 decoded bytes with a zero at index
    // 6 give 6 characters.
    const void* zero = std::memchr(decoded, 0, static_cast<size_t>(length));
    const size_t size = zero != nullptr ? static_cast<size_t>(static_cast<unsigned char*>(const_cast<void*>(zero)) - decoded)
                                        : static_cast<size_t>(length);
    out.assign(reinterpret_cast<const char*>(decoded), size);
    std::free(decoded);
}

void Game::parseIncludes(std::string& source)
{
    std::string expanded;
    expanded.reserve(source.size() * 2);
    size_t start = 0;
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) {
            end = source.size();
        }
        const std::string line = source.substr(start, end - start);
        start = end + 1;
        // Blank lines are dropped, as is the empty piece after a final newline, so line numbers in
        // a compile error count the expanded text and not the source.
        if (line.empty()) {
            continue;
        }
        if (line.find("#include") != std::string::npos) {
            const size_t open = line.find('"');
            // With no opening quote, close is npos too and the line is dropped. For #include
            // "common.h" the quotes are at 9 and 18, so the name is the 8 characters from 10.
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos) {
                std::string included;
                // The name is looked up as written, with no extension added. The included text
                // goes in as it is; its own include lines are not expanded.
                getShaderSource(line.substr(open + 1, close - open - 1), "", included);
                expanded += included;
                if (included.empty() || included.back() != '\n') {
                    expanded += '\n';
                }
            }
            continue;
        }
        expanded += line;
        expanded += '\n';
    }
    source = std::move(expanded);
}

bool Game::cacheShader(const std::string& vertexName, const std::string& fragmentName)
{
    std::string vertex = gx::gxPositionTextureColor_noMVP_vert;
    if (!vertexName.empty()) {
        // Emptied first because a failed lookup changes nothing: otherwise the default stage would
        // be compiled under the missing shader's name.
        vertex.clear();
        getShaderSource(vertexName, "vert", vertex);
        parseIncludes(vertex);
    }
    std::string fragment = gx::gxPositionTextureColor_noMVP_frag;
    if (!fragmentName.empty()) {
        fragment.clear();
        getShaderSource(fragmentName, "frag", fragment);
        parseIncludes(fragment);
    }
    const std::string& key = fragmentName.empty() ? vertexName : fragmentName;
    gx::GLProgram* program = gx::GLProgram::createWithByteArrays(vertex.c_str(), fragment.c_str());
    if (program == nullptr) {
        Kit::log("Shader %s did not build", key.c_str());
        return false;
    }
    gx::GLProgramCache::getInstance()->addGLProgram(program, key);
    return true;
}

namespace {

// The stages of the game's programs, vertex and fragment; an empty name is
// the engine's default sprite stage. The launch order.
std::vector<std::pair<const char*, const char*>> launchPrograms(bool noReflection)
{
    std::vector<std::pair<const char*, const char*>> programs;
    for (const char* fragment : {"Blend", "BlendDark", "Blur", "BlurOff", "BlurWater", "Combine"}) {
        programs.emplace_back("", fragment);
    }
    if (!noReflection) {
        programs.emplace_back("", "Reflection");
        programs.emplace_back("", "ReflectionNoRipple");
    }
    for (const char* fragment : {"Psychedelic", "CubeWaves", "Sphere"}) {
        programs.emplace_back("", fragment);
    }
    programs.emplace_back("Flash", "");
    programs.emplace_back("Freeze", "");
    programs.emplace_back("", "Shield");
    programs.emplace_back("", "Past");
    return programs;
}

// The programs not built yet, by the key the cache knows them under.
std::vector<std::pair<const char*, const char*>> waiting;

// Must choose the same key as cacheShader, fragment name first, or the provider would not
// recognise a waiting program: ("", "Blur") gives Blur, ("Flash", "") gives Flash.
const char* keyOf(const std::pair<const char*, const char*>& stages)
{
    return stages.second[0] != '\0' ? stages.second : stages.first;
}

bool buildWaiting(std::vector<std::pair<const char*, const char*>>::iterator at)
{
    // Copied because the erase below invalidates the iterator. Erasing before the build means a
    // program that fails is not tried again.
    const std::pair<const char*, const char*> stages = *at;
    waiting.erase(at);
    const bool built = Game::cacheShader(stages.first, stages.second);
    if (waiting.empty()) {
        gx::GLProgramCache::getInstance()->setProvider(nullptr);
        // The lighting pass took what was built so far; now it finds all.
        RenderSystem::forgetPrograms();
    }
    return built;
}

}  // namespace

int Game::cacheShaders(bool noReflection)
{
    // Drops what an earlier cacheShadersLater left waiting, since everything is built here.
    waiting.clear();
    gx::GLProgramCache::getInstance()->setProvider(nullptr);
    int built = 0;
    for (const auto& stages : launchPrograms(noReflection)) {
        built += cacheShader(stages.first, stages.second) ? 1 : 0;
    }
    return built;
}

int Game::cacheShadersLater(bool noReflection)
{
    waiting = launchPrograms(noReflection);
    // A screen that draws with one before its turn builds it there and then.
    gx::GLProgramCache::getInstance()->setProvider([](const std::string& key) {
        // A key that is not waiting, because it was already tried or was never listed, is ignored.
        const auto at = std::find_if(waiting.begin(), waiting.end(),
                                     [&key](const auto& stages) { return key == keyOf(stages); });
        if (at != waiting.end()) {
            Kit::log("Program %s compiled on first use", key.c_str());
            (void)buildWaiting(at);
        }
    });
    // 15 programs, or 13 without the two reflection ones.
    return static_cast<int>(waiting.size());
}

// True means an entry was taken off the list, even if its build failed; false means none was left.
bool Game::cacheNextShader()
{
    if (waiting.empty()) {
        return false;
    }
    (void)buildWaiting(waiting.begin());
    return true;
}

int Game::getWaitingShaderCount()
{
    return static_cast<int>(waiting.size());
}
