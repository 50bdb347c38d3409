#pragma once
// GX_GL_CHECK(expr) wraps one GL call. In debug builds it makes the call, then
// drains glGetError and logs one line per error with the call's text, file
// and line, so an error is reported where it happens rather than frames later
// at whoever asks next. Release builds make the call alone.
//
// The wrapper is an expression of the call's own type, so it also serves for
// calls whose result is used: `if (GX_GL_CHECK(glIsEnabled(GL_BLEND)))`.
// Errors left by code outside the engine before the call are reported against
// it too: drain them at the edge (tests, third-party code) to keep the blame
// exact. Main thread only, like every GL call.

namespace gx {

#ifndef NDEBUG
// Lives for the wrapped call's full expression; its destructor reads the
// errors the call raised and logs them.
class GLCheckScope {
public:
    GLCheckScope(const char* expression, const char* file, int line)
        : _expression(expression), _file(file), _line(line)
    {
    }
    ~GLCheckScope();
    GLCheckScope(const GLCheckScope&) = delete;
    GLCheckScope& operator=(const GLCheckScope&) = delete;

private:
    const char* _expression;
    const char* _file;
    int _line;
};
#endif

// GL's name for an error code ("GL_INVALID_ENUM"), or "unknown GL error".
const char* glErrorName(unsigned int error);

// Reads and logs every pending GL error as raised by `expression` at
// file:line; returns how many there were.
int logGLErrors(const char* expression, const char* file, int line);

}  // namespace gx

#ifndef NDEBUG
#define GX_GL_CHECK(expr) (::gx::GLCheckScope(#expr, __FILE__, __LINE__), (expr))
#else
#define GX_GL_CHECK(expr) (expr)
#endif
