#pragma once
// Small value types shared by the whole engine: colours as bytes or floats, the
// blend-function pair, the textured vertex and quad, the system-font text
// description, and two shared constants.
//
// Converting a float channel to a byte multiplies by 255 and truncates, keeping
// the low 8 bits: no rounding and no clamping (2.0 becomes 254, -0.5 becomes
// 129). A byte becomes a float by dividing by 255.

#include <cstdint>
#include <string>

#include "renderer/GXGeometry.h"
#include "renderer/GXVec3.h"

namespace gx {

struct Color4B;
struct Color4F;

struct Color3B {
    Color3B() = default;
    Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    // Drops the alpha.
    explicit Color3B(const Color4B& color);
    explicit Color3B(const Color4F& color);

    bool operator==(const Color3B& right) const;
    bool operator==(const Color4B& right) const;
    bool operator==(const Color4F& right) const;
    bool operator!=(const Color3B& right) const { return !(*this == right); }
    bool operator!=(const Color4B& right) const { return !(*this == right); }
    bool operator!=(const Color4F& right) const { return !(*this == right); }

    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

struct Color4B {
    // Transparent black.
    Color4B() = default;
    Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Opaque.
    explicit Color4B(const Color3B& color);
    explicit Color4B(const Color4F& color);

    bool operator==(const Color4B& right) const;
    bool operator==(const Color3B& right) const;
    bool operator==(const Color4F& right) const;
    bool operator!=(const Color4B& right) const { return !(*this == right); }
    bool operator!=(const Color3B& right) const { return !(*this == right); }
    bool operator!=(const Color4F& right) const { return !(*this == right); }

    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

struct Color4F {
    Color4F() = default;
    Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Opaque.
    explicit Color4F(const Color3B& color);
    explicit Color4F(const Color4B& color);

    // Exact float comparisons: equal only to the very same channel values.
    bool operator==(const Color4F& right) const;
    bool operator==(const Color3B& right) const;
    bool operator==(const Color4B& right) const;
    bool operator!=(const Color4F& right) const { return !(*this == right); }
    bool operator!=(const Color3B& right) const { return !(*this == right); }
    bool operator!=(const Color4B& right) const { return !(*this == right); }

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// Source and destination factors for the GL blend function.
struct BlendFunc {
    uint32_t src;
    uint32_t dst;

    bool operator==(const BlendFunc& right) const { return src == right.src && dst == right.dst; }
    bool operator!=(const BlendFunc& right) const { return !(*this == right); }

    // ONE, ZERO: the source replaces what is drawn.
    static const BlendFunc DISABLE;
    // ONE, ONE_MINUS_SRC_ALPHA: colours already multiplied by their alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // SRC_ALPHA, ONE_MINUS_SRC_ALPHA: straight alpha.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // SRC_ALPHA, ONE: light adds up.
    static const BlendFunc ADDITIVE;
};

// A texture coordinate.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

// The vertex that sprites, labels and atlases hand the renderer: 24 bytes,
// position at byte 0, colour at 12, texture coordinate at 16. The renderer
// and the atlases feed GL with exactly this layout.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// The draw node's vertex: 20 bytes, position at byte 0, colour at 8 (alpha
// at 11), texture coordinate at 12. Code that rewrites records in place
// relies on this layout.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Four corners of a textured rectangle, in the order top-left, bottom-left,
// top-right, bottom-right (96 bytes).
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// Where text sits across and down its box.
enum class TextHAlignment : int { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : int { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct FontShadow {
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

struct FontStroke {
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B(0, 0, 0);
    uint8_t _strokeAlpha = 255;
    float _strokeSize = 0.0f;
};

// Text in a system font, as labels describe it to the texture code: the font
// is a family name or a font file name, the size is in pixels, and zero
// dimensions leave that side unbounded.
struct FontDefinition {
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    Size _dimensions;
    Color3B _fontFillColor = Color3B(255, 255, 255);
    uint8_t _fontAlpha = 255;
    FontShadow _shadow;
    FontStroke _stroke;
};

// Handed out by functions that return a string by reference and have none.
extern const std::string STD_STRING_EMPTY;

// "No such index".
constexpr int64_t GX_INVALID_INDEX = -1;

}  // namespace gx
