/*
 * Filters GL state changes: a request is compared with the remembered value and goes to GL only
 * when they differ. The remembered values are file-wide and describe a single context, so direct
 * GL calls make them stale until they are invalidated. Deleting a program or texture also clears
 * its remembered name, and blend changes are copied into the default render-state block. The calls
 * sent from here are counted through GX_GL_COUNTED.
 */
#include "renderer/gxGLStateCache.h"

#include "renderer/GXRenderState.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"

namespace gx {
namespace GL {

namespace detail {
// Has external linkage because GX_GL_COUNTED increments it wherever the macro is expanded.
uint64_t s_callCount = 0;
}

namespace {
// -1: nothing known, so the next request reaches GL whatever it asks for.
GLint s_currentShaderProgram = -1;
GLint s_blendingSource = -1;
GLint s_blendingDest = -1;
// Needs one -1 per cached unit: an entry left out would start as 0 and make a first request for
// texture 0 look already done.
GLint s_currentBoundTexture[kMaxCachedTextureUnits] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                       -1, -1, -1, -1, -1, -1, -1, -1};
GLint s_activeTexture = -1;
// These two start at 0 rather than unknown, matching a new context: no vertex array object bound
// and no attribute array enabled.
GLuint s_VAO = 0;
uint32_t s_attributeFlags = 0;

// Vertex attribute indices the masks can name.
constexpr int kMaxVertexAttribs = 16;

bool sharesVAOs()
{
    return Configuration::getInstance()->supportsShareableVAO();
}

// Writes blending into the default render-state block too, so state blocks
// compare against what GL really has. Before the director made the block
// (or after its reset freed it) there is nothing to mirror into.
void applyBlend(GLenum sfactor, GLenum dfactor)
{
    RenderState::StateBlock* defaults = RenderState::StateBlock::_defaultState;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        // One and zero write the source colour unchanged, so blending can be off. GL keeps its
        // earlier factors, which does not matter because switching blending on sends a new pair.
        GX_GL_COUNTED(glDisable(GL_BLEND));
        if (defaults != nullptr) {
            defaults->setBlend(false);
        }
    } else {
        GX_GL_COUNTED(glEnable(GL_BLEND));
        GX_GL_COUNTED(glBlendFunc(sfactor, dfactor));
        if (defaults != nullptr) {
            defaults->setBlend(true);
            defaults->setBlendSrc(static_cast<RenderState::Blend>(sfactor));
            defaults->setBlendDst(static_cast<RenderState::Blend>(dfactor));
        }
    }
}

void setActiveUnit(GLenum texture)
{
    // Compares the full enum, GL_TEXTURE0 + unit, not the unit number.
    if (s_activeTexture != static_cast<GLint>(texture)) {
        s_activeTexture = static_cast<GLint>(texture);
        GX_GL_COUNTED(glActiveTexture(texture));
    }
}
}  // namespace

uint64_t getCallCount()
{
    return detail::s_callCount;
}

void useProgram(GLuint program)
{
    if (static_cast<GLint>(program) != s_currentShaderProgram) {
        s_currentShaderProgram = static_cast<GLint>(program);
        GX_GL_COUNTED(glUseProgram(program));
    }
}

void deleteProgram(GLuint program)
{
    // GL may hand out a deleted name again. If it were still remembered, useProgram() would skip
    // the new program of the same number.
    if (static_cast<GLint>(program) == s_currentShaderProgram) {
        s_currentShaderProgram = -1;
    }
    GX_GL_COUNTED(glDeleteProgram(program));
}

void blendFunc(GLenum sfactor, GLenum dfactor)
{
    if (static_cast<GLint>(sfactor) == s_blendingSource && static_cast<GLint>(dfactor) == s_blendingDest) {
        return;
    }
    s_blendingSource = static_cast<GLint>(sfactor);
    s_blendingDest = static_cast<GLint>(dfactor);
    applyBlend(sfactor, dfactor);
}

void blendResetToCache()
{
    // The equation is not cached, so it is sent on each call.
    GX_GL_COUNTED(glBlendEquation(GL_FUNC_ADD));
    // With nothing cached there is no pair to put back (and -1 is no factor).
    if (s_blendingSource != -1) {
        applyBlend(static_cast<GLenum>(s_blendingSource), static_cast<GLenum>(s_blendingDest));
    }
}

void blendInvalidateCache()
{
    // Until the next blendFunc(), blendResetToCache() then restores only the equation.
    s_blendingSource = -1;
    s_blendingDest = -1;
}

void bindTexture2D(GLuint textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType)
{
    // The binding is sent each time here, but the active unit is still tracked, so later cached
    // binds select the right unit.
    if (textureUnit >= static_cast<GLuint>(kMaxCachedTextureUnits)) {
        setActiveUnit(GL_TEXTURE0 + textureUnit);
        GX_GL_COUNTED(glBindTexture(textureType, textureId));
        return;
    }
    // The active unit may be a different one on this return, so code that goes on to edit the
    // texture through its target must call activeTexture() first.
    if (s_currentBoundTexture[textureUnit] == static_cast<GLint>(textureId)) {
        return;
    }
    s_currentBoundTexture[textureUnit] = static_cast<GLint>(textureId);
    // glBindTexture acts on the active unit, so the unit is selected first.
    setActiveUnit(GL_TEXTURE0 + textureUnit);
    GX_GL_COUNTED(glBindTexture(textureType, textureId));
}

void deleteTexture(GLuint textureId)
{
    // A texture can be bound on several units, so the search does not stop at the first match.
    // Forgetting the name also lets a new texture that gets the same number be bound.
    for (GLint& bound : s_currentBoundTexture) {
        if (bound == static_cast<GLint>(textureId)) {
            bound = -1;
        }
    }
    GX_GL_COUNTED(glDeleteTextures(1, &textureId));
}

void deleteTextureN(GLuint /*textureUnit*/, GLuint textureId)
{
    deleteTexture(textureId);
}

void activeTexture(GLenum texture)
{
    setActiveUnit(texture);
}

void bindVAO(GLuint vaoId)
{
    if (sharesVAOs() && s_VAO != vaoId) {
        s_VAO = vaoId;
        GX_GL_COUNTED(glBindVertexArray(vaoId));
    }
}

void enableVertexAttribs(uint32_t flags)
{
    // Enabled arrays are part of the vertex array object, and the remembered mask describes object
    // 0, so that one is restored before the bits are compared.
    if (s_VAO != 0 && sharesVAOs()) {
        s_VAO = 0;
        GX_GL_COUNTED(glBindVertexArray(0));
    }
    for (int i = 0; i < kMaxVertexAttribs; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        // From mask 0b0011 to 0b0101, bit 0 is left alone, array 1 is disabled and array 2 is
        // enabled.
        if (enabled == ((s_attributeFlags & bit) != 0)) {
            continue;
        }
        if (enabled) {
            GX_GL_COUNTED(glEnableVertexAttribArray(static_cast<GLuint>(i)));
        } else {
            GX_GL_COUNTED(glDisableVertexAttribArray(static_cast<GLuint>(i)));
        }
    }
    s_attributeFlags = flags;
}

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
    // A new context has no arrays enabled, so 0 is its true state and the next mask sends only its
    // set bits.
    s_attributeFlags = 0;
    s_currentShaderProgram = -1;
    for (GLint& bound : s_currentBoundTexture) {
        bound = -1;
    }
    s_blendingSource = -1;
    s_blendingDest = -1;
    // A new context starts on unit 0: a remembered unit would send the next
    // bind to the wrong unit.
    s_activeTexture = -1;
    s_VAO = 0;
}

void setProjectionMatrixDirty()
{
}

}  // namespace GL
}  // namespace gx
