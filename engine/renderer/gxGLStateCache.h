#pragma once
// Cached GL state: each function remembers the last value it sent and skips
// the GL call when asked for the same value again, so callers may set state
// freely per draw. GL state changed behind the cache's back must be followed
// by invalidateStateCache() (or, for blending, blendResetToCache()).
//
// Cached here: the program in use, the blend factors (also mirrored into
// RenderState::StateBlock::_defaultState), the texture bound on each of the
// first 16 units, the active unit, the vertex array object and the enabled
// vertex attribute arrays (bit i of a mask = attribute index i).
//
// Main thread only (the thread that owns the GL context); nothing is locked.

#include <cstdint>

#include <GL/glew.h>

#include "renderer/GXGLCheck.h"

namespace gx {
namespace GL {

// Units whose bound texture is remembered; a unit past these is bound
// uncached.
constexpr int kMaxCachedTextureUnits = 16;

void useProgram(GLuint program);
// Forgets the program when it is the one in use, then deletes it.
void deleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) switches blending off; any other pair switches it on.
void blendFunc(GLenum sfactor, GLenum dfactor);
// Sends the cached pair again (with the additive equation), for code that
// changed blending behind the cache's back.
void blendResetToCache();
// Forgets the cached pair, for code that switched GL_BLEND on or off with a
// direct call: the next blendFunc reaches GL whatever it asks for.
void blendInvalidateCache();

// Unit 0.
void bindTexture2D(GLuint textureId);
// A texture already cached on the unit costs nothing, not even a change of
// the active unit.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
// As bindTexture2DN for any target; all targets share the per-unit cache.
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType = GL_TEXTURE_2D);
// Every unit caching the texture forgets it, then it is deleted.
void deleteTexture(GLuint textureId);
// The same as deleteTexture: the unit plays no part.
void deleteTextureN(GLuint textureUnit, GLuint textureId);
// GL_TEXTURE0 + unit.
void activeTexture(GLenum texture);

// Vertex array objects are never shared on this platform, so this sends
// nothing unless the configuration says otherwise.
void bindVAO(GLuint vaoId);
// Enables the attribute arrays whose bits are set and disables the others,
// touching only the bits that changed.
void enableVertexAttribs(uint32_t flags);

// Resets the director's matrix stacks and forgets every cached value, so the
// next call of each function reaches GL (a new context starts from GL's
// defaults).
void invalidateStateCache();
// Projection changes need no work from the cache.
void setProjectionMatrixDirty();

// How many GL calls the state layer (this cache, the render-state blocks and
// the programs' uniform uploads) has made since the program started. Never
// reset: tests and benchmarks compare two readings to prove that a
// redundant request reached no GL.
uint64_t getCallCount();

namespace detail {
extern uint64_t s_callCount;
}

}  // namespace GL
}  // namespace gx

// A checked GL call of the state layer that counts toward GL::getCallCount().
#define GX_GL_COUNTED(expr) (++::gx::GL::detail::s_callCount, GX_GL_CHECK(expr))
