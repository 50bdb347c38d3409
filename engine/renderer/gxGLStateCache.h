#pragma once
// Cached GL state: each function remembers the last value it sent and skips
// the GL call when asked for the same value again, so callers may set state
// freely per draw. GL state changed behind the cache's back must be followed
// by invalidateStateCache().

#include <GL/glew.h>

namespace gx {
namespace GL {

// (GL_ONE, GL_ZERO) switches blending off; any other pair switches it on.
void blendFunc(GLenum sfactor, GLenum dfactor);
// Resets the director's matrix stacks and forgets every cached value, so the
// next call of each function reaches GL (a new context starts from GL's defaults).
void invalidateStateCache();
// Projection changes need no work from the cache.
void setProjectionMatrixDirty();

}  // namespace GL
}  // namespace gx
