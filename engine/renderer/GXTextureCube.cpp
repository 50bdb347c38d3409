/*
 * Loads six image files and uploads them as the faces of one GL cube map. create() wraps init()
 * and hands out an autoreleased object. init() stores the paths, drops the earlier GL texture,
 * then decodes and checks the six faces before it makes a new GL name, so a bad face has no
 * half-built texture to undo. The stored paths let reloadTexture() run the same sequence again.
 * Binding goes through the state cache on unit 0, which ends with no cube map bound.
 */
#include "renderer/GXTextureCube.h"

#include <GL/glew.h>

#include <memory>

#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "renderer/GXGLCheck.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"

namespace gx {

namespace {
// The image gives up its reference through release() where unique_ptr would otherwise call delete.
// unique_ptr skips the call for a null pointer.
struct ImageReleaser {
    void operator()(Image* image) const { image->release(); }
};
using FaceImage = std::unique_ptr<Image, ImageReleaser>;

// The face decoded, or null with one log line.
FaceImage loadFace(const std::string& path)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        log("TextureCube: %s: no such file", path.c_str());
        return nullptr;
    }
    FaceImage image(new Image());
    if (!image->initWithImageFile(fullPath)) {
        log("TextureCube: %s: cannot be read or decoded", path.c_str());
        return nullptr;
    }
    return image;
}
}  // namespace

// Six empty strings, so indexes 0 to 5 in reloadTexture() exist even before an init.
TextureCube::TextureCube() : _imgPath(6) {}

TextureCube::~TextureCube() = default;

// The result is autoreleased, so a caller that keeps it must retain it.
TextureCube* TextureCube::create(const std::string& positiveX, const std::string& negativeX,
                                 const std::string& positiveY, const std::string& negativeY,
                                 const std::string& positiveZ, const std::string& negativeZ)
{
    auto* texture = new TextureCube();
    if (!texture->init(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool TextureCube::init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
                       const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ)
{
    // Stored before loading, so the paths survive a failed init and reloadTexture() can try them
    // again.
    _imgPath = {positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ};
    releaseGLTexture();

    FaceImage faces[6];
    for (int i = 0; i < 6; ++i) {
        faces[i] = loadFace(_imgPath[i]);
        if (!faces[i]) {
            return false;
        }
        // Only 8-bit RGB and RGBA faces have an upload path: refuse the rest rather than leave a face black.
        const PixelFormat format = faces[i]->getRenderFormat();
        if (format != PixelFormat::RGBA8888 && format != PixelFormat::RGB888) {
            log("TextureCube: %s: pixel format %d is not RGB888 or RGBA8888", _imgPath[i].c_str(),
                static_cast<int>(format));
            return false;
        }
    }

    GLuint name = 0;
    GX_GL_CHECK(glGenTextures(1, &name));
    GL::bindTextureN(0, name, GL_TEXTURE_CUBE_MAP);
    GLint oldAlignment = 4;
    GX_GL_CHECK(glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment));
    // A tightly packed RGB row 5 pixels wide is 15 bytes; at an alignment of 4 GL would step 16
    // and skew the face. The setting belongs to the whole context, so the old value goes back
    // after the uploads.
    GX_GL_CHECK(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));  // RGB rows need not be a multiple of 4 bytes
    for (int i = 0; i < 6; ++i) {
        const Image& image = *faces[i];
        const GLenum format = image.getRenderFormat() == PixelFormat::RGBA8888 ? GL_RGBA : GL_RGB;
        // The six face targets are consecutive in GL, in the same order as _imgPath: i = 3 is
        // negative Y.
        GX_GL_CHECK(glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0,
                                 static_cast<GLint>(format), image.getWidth(), image.getHeight(), 0, format,
                                 GL_UNSIGNED_BYTE, image.getData()));
    }
    GX_GL_CHECK(glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps, and with it the
    // texture would be incomplete.
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    adoptGLName(name);
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
    return true;
}

void TextureCube::setTexParameters(const _TexParams& texParams)
{
    GL::bindTextureN(0, getName(), GL_TEXTURE_CUBE_MAP);
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter)));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter)));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS)));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT)));
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
}

// Filters and wraps return to the linear and clamp values of init(), so earlier setTexParameters()
// choices must be applied again.
bool TextureCube::reloadTexture()
{
    // A copy, so the references given to init() do not point into the vector it reassigns.
    const std::vector<std::string> paths = _imgPath;
    return init(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
}

}  // namespace gx
