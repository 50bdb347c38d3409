/*
 * Drains GL's pending errors behind GX_GL_CHECK: the scope's destructor passes its stored call
 * text and position to logGLErrors, which reads glGetError until it answers GL_NO_ERROR or the cap
 * is reached.
 */
#include "renderer/GXGLCheck.h"

#include <GL/glew.h>

#include "runtime/GXConsole.h"

namespace gx {

namespace {
// A lost context may answer every glGetError with an error; the loop must end.
constexpr int kMaxErrorsPerCall = 16;
}  // namespace

#ifndef NDEBUG
GLCheckScope::~GLCheckScope()
{
    logGLErrors(_expression, _file, _line);
}
#endif

const char* glErrorName(unsigned int error)
{
    switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    default: return "unknown GL error";
    }
}

int logGLErrors(const char* expression, const char* file, int line)
{
    int count = 0;
    // Each pass logs the error already fetched and then fetches the next, so a clean call returns
    // 0 and a context that never stops answering returns 16.
    for (GLenum error = glGetError(); error != GL_NO_ERROR && count < kMaxErrorsPerCall; error = glGetError()) {
        ++count;
        log("GL error %s (0x%04x) after %s at %s:%d", glErrorName(error), error, expression, file, line);
    }
    return count;
}

}  // namespace gx
