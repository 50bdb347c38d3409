/*
 * Implements a material pass as a reference-counted render state whose parent link leads through
 * the technique and material to the target node. The factories hand out autoreleased passes, and
 * the two setters own the retain and release of the program state and attribute binding, which the
 * destructor drops. Drawing goes between bind and unbind, and bind looks up its program afresh on
 * each call, so a change on the pass or its node takes effect at the next bind.
 */
#include "renderer/GXPass.h"

#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXMaterial.h"
#include "renderer/GXVertexAttribBinding.h"
#include "scene/GXNode.h"

namespace gx {

Pass* Pass::create(Technique* parent)
{
    auto* pass = new Pass();
    if (!pass->init(parent)) {
        delete pass;
        return nullptr;
    }
    pass->autorelease();
    return pass;
}

Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* programState)
{
    auto* pass = new Pass();
    if (!pass->initWithGLProgramState(parent, programState)) {
        delete pass;
        return nullptr;
    }
    pass->autorelease();
    return pass;
}

Pass::~Pass()
{
    GX_SAFE_RELEASE(_glProgramState);
    GX_SAFE_RELEASE(_vertexAttributeBinding);
}

bool Pass::init(Technique* parent)
{
    _parent = parent;
    return true;
}

bool Pass::initWithGLProgramState(Technique* parent, GLProgramState* glProgramState)
{
    _parent = parent;
    setGLProgramState(glProgramState);
    return true;
}

void Pass::setGLProgramState(GLProgramState* glProgramState)
{
    if (_glProgramState != glProgramState) {
        // Retains the new state before releasing the old one, so dropping the old one cannot
        // destroy the new one. Null is accepted and leaves the pass without its own program.
        GX_SAFE_RETAIN(glProgramState);
        GX_SAFE_RELEASE(_glProgramState);
        _glProgramState = glProgramState;
        // The program name is part of the hash, so the cached value is now stale;
        // setVertexAttribBinding leaves it alone because the binding is not hashed.
        _hashDirty = true;
    }
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding)
{
    if (_vertexAttributeBinding != binding) {
        GX_SAFE_RETAIN(binding);
        GX_SAFE_RELEASE(_vertexAttributeBinding);
        _vertexAttributeBinding = binding;
    }
}

void Pass::setTechnique(Technique* technique)
{
    _parent = technique;
}

Technique* Pass::getTechnique() const
{
    return static_cast<Technique*>(_parent);
}

Node* Pass::getTarget() const
{
    Technique* technique = getTechnique();
    // Each link may be missing, so a pass outside a technique or material yields null instead of a
    // crash.
    Material* material = technique != nullptr ? technique->getMaterial() : nullptr;
    return material != nullptr ? material->getTarget() : nullptr;
}

uint32_t Pass::getHash() const
{
    auto* self = const_cast<Pass*>(this);
    if (_hashDirty || (_state != nullptr && _state->isDirty())) {
        // Render states carry no texture here: every pass hashes as untextured.
        const uint32_t texture = 0xFFFFFFFFu;
        const uint32_t program =
            _glProgramState != nullptr && _glProgramState->getGLProgram() != nullptr
                ? _glProgramState->getGLProgram()->getProgram()
                : 0;
        // With state hash 0 and program name 5 this gives 0xFFFFFFFA. Only the pass's own program
        // counts: one borrowed from the target node adds 0.
        self->_hash = texture ^ (_state != nullptr ? _state->getHash() : 0) ^ program;
        self->_hashDirty = false;
    }
    return _hash;
}

GLProgramState* Pass::currentProgramState() const
{
    // The pass's own program state wins; the node's is only a fallback, and null means bind
    // applies no program.
    if (_glProgramState != nullptr) {
        return _glProgramState;
    }
    Node* target = getTarget();
    return target != nullptr ? target->getGLProgramState() : nullptr;
}

void Pass::bind(const Mat4& modelView)
{
    bind(modelView, true);
}

void Pass::bind(const Mat4& modelView, bool bindAttributes)
{
    if (bindAttributes && _vertexAttributeBinding != nullptr) {
        _vertexAttributeBinding->bind();
    }
    if (GLProgramState* state = currentProgramState()) {
        // The program must be current before its uniforms are set, since GL writes uniforms to the
        // program in use.
        state->applyGLProgram(modelView);
        state->applyUniforms();
    }
    RenderState::bind(this);
}

void Pass::unbind()
{
    RenderState::StateBlock::restore(0);
    if (_vertexAttributeBinding != nullptr) {
        _vertexAttributeBinding->unbind();
    }
}

Pass* Pass::clone() const
{
    auto* pass = new Pass();
    RenderState::cloneInto(pass);
    if (_glProgramState != nullptr) {
        // The clone gets a separate program state, while the binding below is shared and gains a
        // reference through the setter.
        pass->setGLProgramState(_glProgramState->clone());
    }
    pass->setVertexAttribBinding(_vertexAttributeBinding);
    pass->autorelease();
    return pass;
}

}  // namespace gx
