// The game's shading programs: sources from the built-in table, include
// lines expanded, compiled into the engine's program cache at launch.
#include "play/Game.h"

#include <cstdlib>
#include <cstring>

#include "base/Kit_log.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXShaders.h"
#include "runtime/gxBase64.h"

void Game::getShaderSource(const std::string& name, const std::string& extension, std::string& out)
{
    const std::string key = extension.empty() ? name : name + "." + extension;
    auto found = shaders.find(key);
    if (found == shaders.end()) {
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
        if (line.empty()) {
            continue;
        }
        if (line.find("#include") != std::string::npos) {
            const size_t open = line.find('"');
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos) {
                std::string included;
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

int Game::cacheShaders(bool noReflection)
{
    int built = 0;
    for (const char* fragment : {"Blend", "BlendDark", "Blur", "BlurOff", "BlurWater", "Combine"}) {
        built += cacheShader("", fragment) ? 1 : 0;
    }
    if (!noReflection) {
        built += cacheShader("", "Reflection") ? 1 : 0;
        built += cacheShader("", "ReflectionNoRipple") ? 1 : 0;
    }
    built += cacheShader("", "Psychedelic") ? 1 : 0;
    built += cacheShader("", "CubeWaves") ? 1 : 0;
    built += cacheShader("", "Sphere") ? 1 : 0;
    built += cacheShader("Flash", "") ? 1 : 0;
    built += cacheShader("Freeze", "") ? 1 : 0;
    built += cacheShader("", "Shield") ? 1 : 0;
    built += cacheShader("", "Past") ? 1 : 0;
    return built;
}
