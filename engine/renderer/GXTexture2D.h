#pragma once
// One GL 2D texture and what the engine knows about it: the pixel format and
// size of what was uploaded, whether colours are premultiplied, whether lower
// mipmap levels exist, smooth or nearest filtering, the program that draws it
// directly, and optional nine-patch cap insets.
//
// A texture starts empty (name 0). Every initialiser ends in the one upload
// routine, initWithMipmaps: it deletes the GL texture held before, makes a new
// one on unit 0 and sends each level. An initialiser that fails returns false
// and leaves the texture's description as it was; a refusal before any GL work
// (no table row for the format, no compressed support, no level, no image, an
// image larger than the driver takes) also leaves its GL texture alone. The
// texture itself logs only GL errors; whoever loaded the pixels names the file.
//
// Filtering survives re-uploads: a texture switched to nearest filtering
// before its first upload is uploaded with nearest filtering.
//
// Every edit of an existing texture (updateWithData, the filtering setters,
// generateMipmap) selects unit 0 and binds the texture there first, so it never
// edits whatever another unit happens to have active (the lighting textures
// live on units 4 to 7).
//
// Main (GL) thread only.

#include <sys/types.h>

#include <string>
#include <unordered_map>

#include "renderer/GXGeometry.h"
#include "renderer/GXPixelFormat.h"
#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"
#include "runtime/gxTypes.h"

namespace gx {

class GLProgram;
class Image;
class SpriteFrame;
class Vec2;
struct _MipmapInfo;

class Texture2D : public Ref, public TexturePixelFormats {
public:
    // Filters and wraps as GL enums: GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER,
    // GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T.
    struct _TexParams {
        unsigned int minFilter;
        unsigned int magFilter;
        unsigned int wrapS;
        unsigned int wrapT;
    };

    // The format initWithImage without a format, and text, are uploaded in.
    // AUTO (the start) keeps each image's own format.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    // Forwards to the image loader's switch for PVR files.
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    Texture2D();
    ~Texture2D() override;

    // One level of pixels. The content size is always the pixel size; the
    // argument is kept for callers that pass one.
    [[nodiscard]] bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                                    int pixelsHigh, const Size& contentSize);
    // Levels 0 .. count-1, each half the size of the one before (at least 1).
    // False for no level, a format without a table row, a compressed format
    // the driver cannot take, or a level GL refused (logged as a GL error).
    [[nodiscard]] bool initWithMipmaps(const _MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                       int pixelsWide, int pixelsHigh);
    // A decoded image, converted to the default alpha format (first form) or
    // the given one (AUTO and NONE: the image's own). Images with several
    // levels and compressed images go up in their own format. The result is
    // the upload's.
    [[nodiscard]] bool initWithImage(Image* image);
    [[nodiscard]] bool initWithImage(Image* image, PixelFormat format);

    // Text in a system font, white, drawn by the platform at the director's
    // content scale (size, box and stroke scaled; no shadow: labels draw
    // theirs as a sprite of its own) and uploaded in the default alpha
    // format. False for no text, an unknown vertical alignment, or nothing
    // rendered. A horizontal alignment other than left and centre is right.
    [[nodiscard]] bool initWithString(const char* text, const std::string& fontName, float fontSize,
                                      const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    [[nodiscard]] bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Replaces a rectangle of level 0 with pixels in the texture's own format;
    // false for an empty texture.
    [[nodiscard]] bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    // Deletes the GL texture and forgets its name; the description stays.
    void releaseGLTexture();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    unsigned int getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    // What drawAtPoint and drawInRect draw with: the one set, or after an
    // upload the built-in position-and-texture program, built only when
    // first asked for (most textures are never drawn this way, and building
    // it held back the first picture).
    GLProgram* getGLProgram() const;
    // Retained; null allowed.
    void setGLProgram(GLProgram* program);
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: pixels divided by the director's content scale factor now.
    Size getContentSize() const;

    void setTexParameters(const _TexParams& texParams);
    // Nearest sampling (and nearest mipmap) from now on; remembered by an
    // empty texture for its upload. Nothing happens when already set.
    void setAliasTexParameters();
    // Linear sampling; the mirror image of the above.
    void setAntiAliasTexParameters();
    bool isAntialiased() const { return _antialiasEnabled; }
    // Fills the levels below 0 from level 0; the filters are left alone.
    void generateMipmap();

    // Draws the texture at once, outside the renderer's queues, with its
    // program: its full size with the lower left at the point, or stretched
    // over the rectangle.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    // Nine-patch cap insets: a null frame stands for the whole texture. The
    // frames are keys only (not retained).
    void addSpriteFrameCapInset(SpriteFrame* spritefr, const Rect& capInsets);
    void removeSpriteFrameCapInset(SpriteFrame* spritefr);
    // The frame's insets, else the whole texture's (zero without records).
    const Rect& getSpriteFrameCapInset(SpriteFrame* spritefr) const;
    bool isContain9PatchInfo() const { return _ninePatchInfo != nullptr; }

    // "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>".
    virtual std::string getDescription() const;

    GX_DISALLOW_COPY_AND_ASSIGN(Texture2D)

protected:
    // For textures of another GL target (cube maps) that make their own GL
    // name; the texture deletes it like its own.
    void adoptGLName(unsigned int name) { _name = name; }

private:
    struct NinePatchInfo {
        Rect wholeCapInsets;
        std::unordered_map<SpriteFrame*, Rect> frameCapInsets;
    };

    // Unit 0 active and this texture bound on it, whatever the cache skips.
    void bindForEdit() const;
    void drawQuad(const float* vertices, const float* coordinates);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    unsigned int _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    mutable GLProgram* _glProgram = nullptr;
    // Uploaded and no program set since: getGLProgram fetches the default.
    mutable bool _defaultProgram = false;
    bool _antialiasEnabled = true;
    NinePatchInfo* _ninePatchInfo = nullptr;
};

}  // namespace gx
