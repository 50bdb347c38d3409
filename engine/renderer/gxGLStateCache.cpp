#include "renderer/gxGLStateCache.h"

#include "renderer/GXGLCheck.h"
#include "runtime/GXDirector.h"

namespace gx {
namespace GL {

namespace {
// -1: nothing sent yet.
GLint s_blendingSource = -1;
GLint s_blendingDest = -1;

void applyBlend(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        GX_GL_CHECK(glDisable(GL_BLEND));
    } else {
        GX_GL_CHECK(glEnable(GL_BLEND));
        GX_GL_CHECK(glBlendFunc(sfactor, dfactor));
    }
}
}  // namespace

void blendFunc(GLenum sfactor, GLenum dfactor)
{
    if (static_cast<GLint>(sfactor) == s_blendingSource && static_cast<GLint>(dfactor) == s_blendingDest) {
        return;
    }
    s_blendingSource = static_cast<GLint>(sfactor);
    s_blendingDest = static_cast<GLint>(dfactor);
    applyBlend(sfactor, dfactor);
}

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
    s_blendingSource = -1;
    s_blendingDest = -1;
}

void setProjectionMatrixDirty()
{
}

}  // namespace GL
}  // namespace gx
