/*
 * Turns pixels from memory, a decoded image or text drawn by the platform into a GL 2D texture,
 * then edits, filters and draws it. The image and text initialisers settle a pixel format, convert
 * the pixels if needed and pass them through initWithData to initWithMipmaps, which makes the GL
 * texture and then records the size, format and flags. That last step resets the premultiplied
 * flag and the program, so callers that know better set them after the upload. Later edits bind
 * through bindForEdit, while immediate drawing fetches its program on first use and sends four
 * corners straight from client memory.
 */
#include "renderer/GXTexture2D.h"

// Map: the default format, construction, the upload and the initialisers that
// end in it, edits and filtering, immediate drawing, nine-patch records.

#include <GL/glew.h>

#include <cstdlib>

#include "platform/GXCommon.h"
#include "platform/GXImage.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXData.h"
#include "runtime/GXDirector.h"
#include "runtime/GXString.h"

namespace gx {

namespace {

// Shared by all textures and read at upload time by initWithImage without a format and by
// initWithString; changing it leaves textures already uploaded as they are.
TexturePixelFormats::PixelFormat g_defaultAlphaPixelFormat = TexturePixelFormats::PixelFormat::AUTO;

// The table row of a format, or null for formats the engine cannot upload.
const TexturePixelFormats::PixelFormatInfo* rowOf(TexturePixelFormats::PixelFormat format)
{
    const auto& table = TexturePixelFormats::getPixelFormatInfoMap();
    auto found = table.find(format);
    return found != table.end() ? &found->second : nullptr;
}

// A coarse test: one supported family is enough, whichever family the format belongs to. A format
// of another family passes here and is stopped by the GL error check after glCompressedTexImage2D.
bool anyCompressedSupport()
{
    const Configuration* configuration = Configuration::getInstance();
    return configuration->supportsPVRTC() || configuration->supportsETC() || configuration->supportsS3TC() ||
           configuration->supportsATITC();
}

// Tightly packed rows of any width: the largest alignment the row size allows.
GLint unpackAlignmentFor(int pixelsWide, int bitsPerPixel)
{
    // GL assumes that each row starts at a multiple of the unpack alignment, so a value too large
    // makes it skip bytes that are not there. Three pixels of 24 bits give 9 bytes and alignment
    // 1; five of 16 bits give 10 bytes and 2; three of 32 bits give 12 bytes and 4; four of 32
    // bits give 16 bytes and 8.
    const long bytesPerRow = static_cast<long>(pixelsWide) * bitsPerPixel / 8;
    if (bytesPerRow % 8 == 0) {
        return 8;
    }
    if (bytesPerRow % 4 == 0) {
        return 4;
    }
    if (bytesPerRow % 2 == 0) {
        return 2;
    }
    return 1;
}

}  // namespace

// ---- the default format -------------------------------------------------------------------

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    g_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return g_defaultAlphaPixelFormat;
}

void Texture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    Image::setPVRImagesHavePremultipliedAlpha(haveAlphaPremultiplied);
}

// ---- construction ---------------------------------------------------------------------------

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    GX_SAFE_RELEASE(_glProgram);
    delete _ninePatchInfo;
    if (_name != 0) {
        GL::deleteTexture(_name);
    }
}

void Texture2D::releaseGLTexture()
{
    if (_name != 0) {
        GL::deleteTexture(_name);
        // Zero marks the texture as empty, so neither a second call nor the destructor deletes the
        // same name again.
        _name = 0;
    }
}

// The new program is retained before the old one is released, so passing the program already held
// cannot destroy it in between. Clearing _defaultProgram makes the choice stick, even when it is
// null: getGLProgram then returns null and drawQuad draws nothing.
void Texture2D::setGLProgram(GLProgram* program)
{
    GX_SAFE_RETAIN(program);
    GX_SAFE_RELEASE(_glProgram);
    _glProgram = program;
    _defaultProgram = false;
}

// The default is looked up once, on the first call after an upload. _glProgram is null whenever
// _defaultProgram is set, because initWithMipmaps clears the one before setting the other, so
// there is nothing to release before the assignment. Both fields are mutable to allow this in a
// const method.
GLProgram* Texture2D::getGLProgram() const
{
    if (_defaultProgram) {
        _defaultProgram = false;
        _glProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
        GX_SAFE_RETAIN(_glProgram);
    }
    return _glProgram;
}

// The scale is read on each call, so the result follows a change of it: 200 x 100 pixels are 100 x
// 50 points at a scale of 2.
Size Texture2D::getContentSize() const
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

// ---- the upload -----------------------------------------------------------------------------

bool Texture2D::initWithMipmaps(const _MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh)
{
    if (mipmapsNum <= 0 || mipmaps == nullptr) {
        return false;
    }
    const PixelFormatInfo* info = rowOf(pixelFormat);
    if (info == nullptr) {
        return false;
    }
    if (info->compressed && !anyCompressedSupport()) {
        return false;
    }

    // The alignment is set once for all levels, but rows shrink from level to level. Four 16-bit
    // pixels make 8 bytes and would allow 8, yet the next level has rows of 4 bytes, which GL
    // would then read as padded to 8. Several levels therefore use 1, which suits rows of any
    // length.
    const GLint alignment =
        (mipmapsNum == 1 && !info->compressed) ? unpackAlignmentFor(pixelsWide, info->bitsPerPixel) : 1;
    GX_GL_CHECK(glPixelStorei(GL_UNPACK_ALIGNMENT, alignment));

    // The arguments have passed their checks by now, so the old GL texture is given up only when
    // an upload is really tried.
    releaseGLTexture();
    GLuint name = 0;
    GX_GL_CHECK(glGenTextures(1, &name));
    _name = name;
    bindForEdit();

    const bool several = mipmapsNum > 1;
    GLint minFilter = 0;
    // A mipmap filter on a texture without its lower levels makes it incomplete in GL, and
    // sampling it no longer yields its pixels. Only an upload of several levels gets one; a single
    // level gets the plain filters.
    if (several) {
        minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
        minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    }
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST));
    // The GL texture is new, so wraps and filters given earlier through setTexParameters are gone
    // after a re-upload and must be set again.
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    // Whatever is still pending belongs to someone else: report it now so that
    // the checks after each level below judge that level alone.
    logGLErrors("the texture's set-up", __FILE__, __LINE__);

    // Each side halves on its own and stops at 1, as GL expects of a mipmap chain: 8 x 2 is
    // followed by 4 x 1, 2 x 1 and 1 x 1.
    int width = pixelsWide;
    int height = pixelsHigh;
    for (int level = 0; level < mipmapsNum; ++level) {
        const _MipmapInfo& mipmap = mipmaps[level];
        // Checked by hand rather than by GX_GL_CHECK: the error decides the result.
        if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, info->internalFormat, width, height, 0, mipmap.len,
                                   mipmap.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(info->internalFormat), width, height, 0,
                         info->format, info->type, mipmap.address);
        }
        if (logGLErrors(info->compressed ? "glCompressedTexImage2D" : "glTexImage2D", __FILE__, __LINE__) > 0) {
            // The new GL name stays in _name, so the next upload or the destructor deletes it. The
            // fields below still describe the previous upload.
            return false;
        }
        width = width >> 1 > 0 ? width >> 1 : 1;
        height = height >> 1 > 0 ? height >> 1 : 1;
    }

    // Reached only when GL took all the levels, so the description changes as a whole or not at
    // all.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    _hasPremultipliedAlpha = false;
    _hasMipmaps = several;
    // The order matters: setGLProgram releases the program held and also clears _defaultProgram,
    // which must end up true for getGLProgram to fetch the built-in one.
    setGLProgram(nullptr);
    _defaultProgram = true;
    return true;
}

// Wraps the pixels as a single level. dataLen reaches GL only for compressed formats; for the
// others GL reads as many bytes as the size and format call for, so the buffer must hold them all.
// Null pixels in an uncompressed format reserve storage with undefined contents, which
// updateWithData can fill later.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/)
{
    _MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));  // read only
    level.len = static_cast<int>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, g_defaultAlphaPixelFormat);
}

// Three routes lead to the upload: an image with several levels, a compressed image, and a single
// plain level. The requested format counts only for the last one. An image exactly as large as the
// driver's limit is still accepted.
bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (image == nullptr) {
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if (width > maxTextureSize || height > maxTextureSize) {
        return false;
    }
    const PixelFormat imageFormat = image->getRenderFormat();
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE) {
        format = imageFormat;
    }

    // Levels and compressed blocks go up as the image holds them.
    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), imageFormat, width, height);
    }
    // Compressed blocks cannot be converted pixel by pixel, so they bypass convertDataToFormat.
    const PixelFormatInfo* info = rowOf(imageFormat);
    if (info != nullptr && info->compressed) {
        return initWithData(image->getData(), image->getDataLen(), imageFormat, width, height,
                            Size(static_cast<float>(width), static_cast<float>(height)));
    }

    const unsigned char* source = image->getData();
    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    // The conversion reports the format it really produced, and the upload must use that one
    // rather than the format requested. It may also hand back the source pointer itself, when the
    // pixels can go up unchanged.
    const PixelFormat uploadFormat =
        convertDataToFormat(source, image->getDataLen(), imageFormat, format, &converted, &convertedLen);
    const bool uploaded = initWithData(converted, convertedLen, uploadFormat, width, height,
                                       Size(static_cast<float>(width), static_cast<float>(height)));
    // Only a buffer made by the conversion is freed here; the source pixels belong to the image.
    // GL has copied the data by the time the upload returns.
    if (converted != source) {
        std::free(converted);
    }
    // Set after the upload, because initWithMipmaps clears the flag.
    if (uploaded) {
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    }
    return uploaded;
}

// Packs the arguments into a FontDefinition for the other form. The font size loses its fraction
// before the content scale is applied, so 12.7 becomes 12.
bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    FontDefinition definition;
    definition._fontName = fontName;
    definition._fontSize = static_cast<int>(fontSize);
    definition._dimensions = dimensions;
    definition._alignment = hAlignment;
    definition._vertAlignment = vAlignment;
    definition._fontFillColor = Color3B(255, 255, 255);
    definition._fontAlpha = 255;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    // Down in the high nibble (1 top, 3 centre, 2 bottom), across in the low
    // one (1 left, 3 centre, 2 right).
    int down = 0;
    switch (textDefinition._vertAlignment) {
    case TextVAlignment::TOP: down = 0x10; break;
    case TextVAlignment::CENTER: down = 0x30; break;
    case TextVAlignment::BOTTOM: down = 0x20; break;
    default: return false;
    }
    int across = 2;
    if (textDefinition._alignment == TextHAlignment::LEFT) {
        across = 1;
    } else if (textDefinition._alignment == TextHAlignment::CENTER) {
        across = 3;
    }
    // The cast relies on Device::TextAlign using the same two digits: bottom and right give 0x20 +
    // 2 = 0x22, centred both ways gives 0x33.
    const auto align = static_cast<Device::TextAlign>(down + across);

    const float scale = Director::getInstance()->getContentScaleFactor();
    FontDefinition scaled = textDefinition;
    // Works on a copy, as the caller's definition is const. The fraction is cut off again: size 13
    // at a scale of 1.5 becomes 19.
    scaled._fontSize = static_cast<int>(static_cast<float>(scaled._fontSize) * scale);
    scaled._dimensions.width *= scale;
    scaled._dimensions.height *= scale;
    scaled._stroke._strokeSize *= scale;
    scaled._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // The platform fills in width, height and premultiplied. The Data object owns the pixels that
    // source points to, so it has to live until the upload is done.
    Data pixels = Device::getTextureDataForText(text, scaled, align, width, height, premultiplied);
    if (pixels.isNull()) {
        return false;
    }
    const unsigned char* source = pixels.getBytes();
    // Four bytes per RGBA8888 pixel: text of 100 x 20 pixels gives 8000 bytes.
    const auto length = static_cast<ssize_t>(width) * height * 4;
    // Starting with converted equal to source marks the case without conversion, where nothing is
    // freed below. The const_cast only serves the pointer type; the pixels are not written through
    // it.
    unsigned char* converted = const_cast<unsigned char*>(source);
    ssize_t convertedLen = length;
    PixelFormat format = PixelFormat::RGBA8888;
    if (g_defaultAlphaPixelFormat != PixelFormat::AUTO && g_defaultAlphaPixelFormat != PixelFormat::RGBA8888) {
        format = convertRGBA8888ToFormat(source, length, g_defaultAlphaPixelFormat, &converted, &convertedLen);
    }
    const bool uploaded = initWithData(converted, convertedLen, format, width, height,
                                       Size(static_cast<float>(width), static_cast<float>(height)));
    if (converted != source) {
        std::free(converted);
    }
    // Set after the upload, which resets the flag.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// ---- edits and filtering --------------------------------------------------------------------

void Texture2D::bindForEdit() const
{
    // The cache skips a bind of a texture it already has on unit 0 without
    // touching the active unit, which may be another one.
    GL::activeTexture(GL_TEXTURE0);
    GL::bindTexture2D(_name);
}

// Compressed textures are refused because glTexSubImage2D takes plain pixels. The caller keeps the
// rectangle inside the texture and supplies rows in _pixelFormat. Lower mipmap levels keep their
// old contents until generateMipmap is called.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    const PixelFormatInfo* info = rowOf(_pixelFormat);
    if (_name == 0 || info == nullptr || info->compressed) {
        return false;
    }
    bindForEdit();
    GX_GL_CHECK(glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data));
    return true;
}

// Goes straight to GL without touching _antialiasEnabled, so isAntialiased and the next upload
// still follow the flag and not the filters given here.
void Texture2D::setTexParameters(const _TexParams& texParams)
{
    bindForEdit();
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter)));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter)));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS)));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT)));
}

void Texture2D::setAliasTexParameters()
{
    if (!_antialiasEnabled) {
        return;
    }
    // The flag changes before the test for an empty texture, which is how a later initWithMipmaps
    // learns of the choice.
    _antialiasEnabled = false;
    if (_name == 0) {
        return;
    }
    bindForEdit();
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
}

void Texture2D::setAntiAliasTexParameters()
{
    if (_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = true;
    if (_name == 0) {
        return;
    }
    bindForEdit();
    // The minifying filter has to agree with _hasMipmaps, as in the upload, or a texture with one
    // level would become incomplete.
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR));
    GX_GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
}

void Texture2D::generateMipmap()
{
    bindForEdit();
    GX_GL_CHECK(glGenerateMipmap(GL_TEXTURE_2D));
    // Later switches between smooth and nearest now pick mipmap filters. Until such a switch or
    // setTexParameters selects one, a texture uploaded with a single level goes on sampling level
    // 0 only.
    _hasMipmaps = true;
}

// ---- immediate drawing ----------------------------------------------------------------------

void Texture2D::drawQuad(const float* vertices, const float* coordinates)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION | GLProgram::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The program must be in use before its uniforms are set, since GL writes uniforms to the
    // current program.
    program->use();
    program->setUniformsForBuiltins();
    GL::bindTexture2D(_name);
    // Both pointers refer to client memory, packed with two floats per corner, and are read during
    // glDrawArrays. No buffer may be bound to GL_ARRAY_BUFFER here, or GL would take the addresses
    // as offsets into it.
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates));
    GX_GL_CHECK(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
}

void Texture2D::drawAtPoint(const Vec2& point)
{
    // Corners run lower left, lower right, upper left, upper right, the order a triangle strip
    // needs. The first uploaded row lies at t = 0, so the lower corners take _maxT to show an
    // image stored top row first upright.
    const float coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    // Sizes are in pixels, not points, and only the part up to _maxS and _maxT counts. A 64 x 32
    // texture with both at 1 drawn at (10, 20) reaches to (74, 52); with _maxS at 0.5 it ends at x
    // = 42.
    const float width = static_cast<float>(_pixelsWide) * _maxS;
    const float height = static_cast<float>(_pixelsHigh) * _maxT;
    const float vertices[] = {point.x,         point.y,          width + point.x, point.y,
                              point.x,         height + point.y, width + point.x, height + point.y};
    drawQuad(vertices, coordinates);
}

void Texture2D::drawInRect(const Rect& rect)
{
    const float coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    const float vertices[] = {rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMinY(),
                              rect.getMinX(), rect.getMaxY(), rect.getMaxX(), rect.getMaxY()};
    drawQuad(vertices, coordinates);
}

// ---- nine-patch records and the description -----------------------------------------------

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spritefr, const Rect& capInsets)
{
    // The record is made on first use and lives until the destructor, so isContain9PatchInfo stays
    // true even after the last frame is removed.
    if (_ninePatchInfo == nullptr) {
        _ninePatchInfo = new NinePatchInfo();
    }
    if (spritefr == nullptr) {
        _ninePatchInfo->wholeCapInsets = capInsets;
    } else {
        _ninePatchInfo->frameCapInsets[spritefr] = capInsets;
    }
}

// Needed before a frame dies: keys are bare addresses, and a new frame at the same address would
// inherit the old insets. Null erases nothing, since the whole texture's insets are kept outside
// the map.
void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spritefr)
{
    if (_ninePatchInfo != nullptr) {
        _ninePatchInfo->frameCapInsets.erase(spritefr);
    }
}

const Rect& Texture2D::getSpriteFrameCapInset(SpriteFrame* spritefr) const
{
    // Static because the method returns a reference, which must outlive the call. A reference to a
    // frame's own insets holds only until that frame is removed or the texture is destroyed.
    static const Rect kNoInsets;
    if (_ninePatchInfo == nullptr) {
        return kNoInsets;
    }
    if (spritefr != nullptr) {
        auto found = _ninePatchInfo->frameCapInsets.find(spritefr);
        if (found != _ninePatchInfo->frameCapInsets.end()) {
            return found->second;
        }
    }
    return _ninePatchInfo->wholeCapInsets;
}

std::string Texture2D::getDescription() const
{
    return StringUtils::format("<Texture2D | Name = %u | Dimensions = %d x %d | Coordinates = (%.2f, %.2f)>", _name,
                               _pixelsWide, _pixelsHigh, static_cast<double>(_maxS), static_cast<double>(_maxT));
}

}  // namespace gx
