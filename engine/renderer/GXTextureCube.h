#pragma once
// A GL cube-map texture made from six image files, one a face, in the order
// positive X, negative X, positive Y, negative Y, positive Z, negative Z. The
// sky-box brush draws it around a camera.
//
// Faces with alpha go up as RGBA, opaque ones of 8 bits a channel as RGB.
// A face that names no file, does not decode or has another layout fails the
// init (one log line naming it) and leaves no GL texture behind. Main (GL)
// thread only.

#include <string>
#include <vector>

#include "renderer/GXTexture2D.h"

namespace gx {

class TextureCube : public Texture2D {
public:
    static TextureCube* create(const std::string& positiveX, const std::string& negativeX,
                               const std::string& positiveY, const std::string& negativeY,
                               const std::string& positiveZ, const std::string& negativeZ);
    TextureCube();
    ~TextureCube() override;

    // A second init deletes the GL texture of the first.
    [[nodiscard]] bool init(const std::string& positiveX, const std::string& negativeX,
                            const std::string& positiveY, const std::string& negativeY,
                            const std::string& positiveZ, const std::string& negativeZ);
    // Filters and wraps of the cube map (S and T).
    void setTexParameters(const _TexParams& texParams);
    // The init again with the stored paths.
    [[nodiscard]] bool reloadTexture();

private:
    std::vector<std::string> _imgPath;
};

}  // namespace gx
