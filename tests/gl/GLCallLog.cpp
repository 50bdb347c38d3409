#include "GLCallLog.h"

#include <dlfcn.h>

namespace gltest {

namespace {

GLCallLog* s_active = nullptr;
PFNGLBUFFERDATAPROC s_realBufferData = nullptr;

GLuint boundBuffer(GLenum binding)
{
    GLint buffer = 0;
    glGetIntegerv(binding, &buffer);
    return static_cast<GLuint>(buffer);
}

void GLAPIENTRY loggedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    if (s_active != nullptr) {
        const GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
        s_active->record({GLCall::BUFFER_DATA, target, static_cast<int64_t>(size), 0, boundBuffer(binding)});
        if (!s_active->passesOn()) {
            return;
        }
    }
    s_realBufferData(target, size, data, usage);
}

}  // namespace

GLCallLog::GLCallLog(PassOn passOn) : _passOn(passOn), _savedBufferData(glBufferData)
{
    _calls.reserve(1024);  // so that recording allocates nothing in a measured frame
    s_realBufferData = _savedBufferData;
    __glewBufferData = loggedBufferData;
    s_active = this;
}

GLCallLog::~GLCallLog()
{
    s_active = nullptr;
    __glewBufferData = _savedBufferData;
}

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

std::vector<GLCall> GLCallLog::vertexUploads() const
{
    std::vector<GLCall> uploads;
    for (const GLCall& call : _calls) {
        if (call.kind == GLCall::BUFFER_DATA && call.target == GL_ARRAY_BUFFER) {
            uploads.push_back(call);
        }
    }
    return uploads;
}

}  // namespace gltest

// Ahead of the driver's own: the engine's draws reach this one first.
extern "C" void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    using DrawElements = void(GLAPIENTRY*)(GLenum, GLsizei, GLenum, const void*);
    static const auto real = reinterpret_cast<DrawElements>(dlsym(RTLD_NEXT, "glDrawElements"));
    if (gltest::s_active != nullptr) {
        gltest::s_active->record({gltest::GLCall::DRAW_ELEMENTS, mode, count,
                                  static_cast<int64_t>(reinterpret_cast<intptr_t>(indices)),
                                  gltest::boundBuffer(GL_ELEMENT_ARRAY_BUFFER_BINDING)});
        if (!gltest::s_active->passesOn()) {
            return;
        }
    }
    real(mode, count, type, indices);
}
