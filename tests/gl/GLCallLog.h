#pragma once
// A log of the GL calls that matter to batching: every glDrawElements (the
// engine's indexed draws) and every glBufferData (its uploads) made while a
// GLCallLog is alive. Draws are caught by defining glDrawElements in the test
// program, ahead of the driver's, and passing each call on; uploads by
// swapping GLEW's entry point for the log's lifetime. By default the driver
// still does all the work and the log only watches; a log made with
// PassOn::NO keeps draws and uploads from the driver, for tests that measure
// the engine alone (Mesa allocates inside both).

#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace gltest {

struct GLCall {
    enum Kind { DRAW_ELEMENTS, BUFFER_DATA };
    Kind kind;
    GLenum target;        // the primitive of a draw, the buffer target of an upload
    int64_t count;        // indices drawn, or bytes uploaded
    int64_t offset;       // the draw's byte offset into the index buffer
    GLuint bufferBound;   // the element buffer (draws) or the target's buffer (uploads)
};

class GLCallLog {
public:
    enum class PassOn { YES, NO };
    explicit GLCallLog(PassOn passOn = PassOn::YES);
    ~GLCallLog();
    GLCallLog(const GLCallLog&) = delete;
    GLCallLog& operator=(const GLCallLog&) = delete;

    const std::vector<GLCall>& calls() const { return _calls; }
    std::vector<GLCall> draws() const;
    // Uploads to GL_ARRAY_BUFFER.
    std::vector<GLCall> vertexUploads() const;
    void record(const GLCall& call) { _calls.push_back(call); }
    bool passesOn() const { return _passOn == PassOn::YES; }

private:
    std::vector<GLCall> _calls;
    PassOn _passOn;
    PFNGLBUFFERDATAPROC _savedBufferData;
};

}  // namespace gltest
