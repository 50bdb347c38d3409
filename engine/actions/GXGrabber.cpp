/*
 * Redirects OpenGL drawing into a texture through one frame buffer object, and back again. grab
 * must have attached a texture before beforeRender and afterRender are used. Those two go in
 * pairs: the old binding and clear colour sit in single members, so a second beforeRender ahead of
 * afterRender would overwrite them.
 */
#include "actions/GXGrabber.h"

#include "renderer/GXGLCheck.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXConsole.h"

namespace gx {

Grabber::Grabber()
{
    GX_GL_CHECK(glGenFramebuffers(1, &_FBO));
}

Grabber::~Grabber()
{
    GX_GL_CHECK(glDeleteFramebuffers(1, &_FBO));
}

bool Grabber::grab(Texture2D* texture)
{
    GX_GL_CHECK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO));
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, _FBO));
    GX_GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0));
    const GLenum status = GX_GL_CHECK(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // Rebinding before the status is tested leaves the caller's frame buffer in place on failure
    // too.
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO)));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Grabber: the grid's texture %u cannot be drawn into (frame buffer status 0x%x)", texture->getName(),
            status);
        return false;
    }
    return true;
}

void Grabber::beforeRender(Texture2D* /*texture*/)
{
    GX_GL_CHECK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO));
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, _FBO));
    GX_GL_CHECK(glGetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor));
    GX_GL_CHECK(glClearColor(0, 0, 0, 0));
    GX_GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void Grabber::afterRender(Texture2D* /*texture*/)
{
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO)));
    GX_GL_CHECK(glClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]));
}

}  // namespace gx
