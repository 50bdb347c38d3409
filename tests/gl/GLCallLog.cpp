/*
 * Puts a recorder between the engine and the driver for draws and buffer uploads. The constructor
 * saves GLEW's two upload pointers, swaps in the logging wrappers and makes the log active; the
 * destructor undoes this. Each interceptor finds the active log through a file-wide pointer,
 * appends one entry, then either returns or forwards to the driver. The query methods filter the
 * recorded entries and return them in call order.
 */
#include "GLCallLog.h"

#include <dlfcn.h>

namespace gltest {

namespace {

GLCallLog* s_active = nullptr;
PFNGLBUFFERDATAPROC s_realBufferData = nullptr;
PFNGLBUFFERSUBDATAPROC s_realBufferSubData = nullptr;

// Gives 0 when no buffer is bound to that binding point.
GLuint boundBuffer(GLenum binding)
{
    GLint buffer = 0;
    glGetIntegerv(binding, &buffer);
    return static_cast<GLuint>(buffer);
}

GLuint boundTo(GLenum target)
{
    return boundBuffer(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING);
}

void GLAPIENTRY loggedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    if (s_active != nullptr) {
        // Recorded before the pass-on test, so withheld uploads are counted too. Uploading 64
        // bytes to GL_ARRAY_BUFFER with buffer 3 bound records count 64, offset 0, bufferBound 3.
        s_active->record({GLCall::BUFFER_DATA, target, static_cast<int64_t>(size), 0, boundTo(target)});
        if (!s_active->passesOn()) {
            return;
        }
    }
    s_realBufferData(target, size, data, usage);
}

void GLAPIENTRY loggedBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    if (s_active != nullptr) {
        s_active->record({GLCall::BUFFER_SUB_DATA, target, static_cast<int64_t>(size), static_cast<int64_t>(offset),
                          boundTo(target)});
        if (!s_active->passesOn()) {
            return;
        }
    }
    s_realBufferSubData(target, offset, size, data);
}

}  // namespace

// GLEW must be initialized first, since glBufferData here reads its function pointer. The real
// pointers are set before the wrappers go in, because the wrappers forward through them.
GLCallLog::GLCallLog(PassOn passOn)
    : _passOn(passOn), _savedBufferData(glBufferData), _savedBufferSubData(glBufferSubData)
{
    _calls.reserve(1024);  // so that recording allocates nothing in a measured frame
    s_realBufferData = _savedBufferData;
    s_realBufferSubData = _savedBufferSubData;
    __glewBufferData = loggedBufferData;
    __glewBufferSubData = loggedBufferSubData;
    s_active = this;
}

GLCallLog::~GLCallLog()
{
    // From here glDrawElements, which stays defined for the whole program, simply forwards.
    s_active = nullptr;
    __glewBufferData = _savedBufferData;
    __glewBufferSubData = _savedBufferSubData;
}

// Returns copies, so the result outlives a later clear().
std::vector<GLCall> GLCallLog::draws() const
{
    std::vector<GLCall> draws;
    for (const GLCall& call : _calls) {
        if (call.kind == GLCall::DRAW_ELEMENTS) {
            draws.push_back(call);
        }
    }
    return draws;
}

namespace {

std::vector<GLCall> callsOf(const std::vector<GLCall>& calls, GLCall::Kind kind, GLenum target)
{
    std::vector<GLCall> found;
    for (const GLCall& call : calls) {
        if (call.kind == kind && call.target == target) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace

std::vector<GLCall> GLCallLog::vertexUploads() const
{
    return callsOf(_calls, GLCall::BUFFER_DATA, GL_ARRAY_BUFFER);
}

std::vector<GLCall> GLCallLog::subUploads(GLenum target) const
{
    return callsOf(_calls, GLCall::BUFFER_SUB_DATA, target);
}

}  // namespace gltest

// Ahead of the driver's own: the engine's draws reach this one first.
extern "C" void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    using DrawElements = void(GLAPIENTRY*)(GLenum, GLsizei, GLenum, const void*);
    // RTLD_NEXT skips this definition and finds the driver's; an ordinary lookup could return this
    // very function and recurse without end. Looked up once, on the first draw.
    static const auto real = reinterpret_cast<DrawElements>(dlsym(RTLD_NEXT, "glDrawElements"));
    if (gltest::s_active != nullptr) {
        // With an element buffer bound, the pointer is really a byte offset: 12 with
        // GL_UNSIGNED_SHORT indices starts at the seventh index.
        gltest::s_active->record({gltest::GLCall::DRAW_ELEMENTS, mode, count,
                                  static_cast<int64_t>(reinterpret_cast<intptr_t>(indices)),
                                  gltest::boundBuffer(GL_ELEMENT_ARRAY_BUFFER_BINDING)});
        if (!gltest::s_active->passesOn()) {
            return;
        }
    }
    real(mode, count, type, indices);
}
