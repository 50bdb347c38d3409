#pragma once
// The frame buffer a grid draws its subtree into: grab attaches the grid's
// texture once; beforeRender redirects drawing into it (cleared to transparent)
// and afterRender puts back the frame buffer and clear colour it found.
// Main (GL) thread only; the frame buffer lives as long as the grabber.

#include <GL/glew.h>

#include "runtime/GXRef.h"

namespace gx {

class Texture2D;

class Grabber : public Ref {
public:
    Grabber();
    ~Grabber() override;

    // False (with a log line) when the texture cannot be a colour target.
    bool grab(Texture2D* texture);
    void beforeRender(Texture2D* texture);
    void afterRender(Texture2D* texture);

    GLuint getFBO() const { return _FBO; }

    GX_DISALLOW_COPY_AND_ASSIGN(Grabber)

protected:
    GLuint _FBO = 0;
    GLint _oldFBO = 0;
    GLfloat _oldClearColor[4] = {0, 0, 0, 0};
};

}  // namespace gx
