#pragma once
// A log of the GL calls that matter to batching: every glDrawElements (the
// engine's indexed draws), every glBufferData (uploads into fresh storage) and
// every glBufferSubData (uploads into storage the buffer has) made while a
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
    enum Kind { DRAW_ELEMENTS, BUFFER_DATA, BUFFER_SUB_DATA };
    Kind kind;
    GLenum target;        // the primitive of a draw, the buffer target of an upload
    int64_t count;        // indices drawn, or bytes uploaded
    int64_t offset;       // the draw's byte offset into the index buffer, or the sub-upload's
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
    // Uploads to GL_ARRAY_BUFFER into fresh storage (glBufferData).
    std::vector<GLCall> vertexUploads() const;
    // Uploads to the target into the storage it has (glBufferSubData).
    std::vector<GLCall> subUploads(GLenum target) const;
    void record(const GLCall& call) { _calls.push_back(call); }
    // Forgets the calls so far and keeps the room.
    void clear() { _calls.clear(); }
    bool passesOn() const { return _passOn == PassOn::YES; }

private:
    std::vector<GLCall> _calls;
    PassOn _passOn;
    PFNGLBUFFERDATAPROC _savedBufferData;
    PFNGLBUFFERSUBDATAPROC _savedBufferSubData;
};

}  // namespace gltest
