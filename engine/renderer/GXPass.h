#pragma once
// One pass of a material's technique: a render state with an optional
// program state and vertex attribute binding (both retained). Binding a pass
// binds its attributes, makes its program (or, without one, the program
// state of the material's target node) current with its uniforms, and binds
// its render state chain; unbinding restores the default state.
//
// Main (GL) thread only.

#include <cstdint>

#include "renderer/GXRenderState.h"

namespace gx {

class GLProgramState;
class Mat4;
class Node;
class Technique;
class VertexAttribBinding;

class Pass : public RenderState {
public:
    static Pass* create(Technique* parent);
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* programState);
    ~Pass() override;
    bool init(Technique* parent);
    bool initWithGLProgramState(Technique* parent, GLProgramState* glProgramState);

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* glProgramState);
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttributeBinding; }
    void setVertexAttribBinding(VertexAttribBinding* binding);
    // Makes the technique the pass's render-state parent.
    void setTechnique(Technique* technique);
    Technique* getTechnique() const;
    // The node of the pass's material, or null.
    Node* getTarget() const;

    // (the texture's GL name, or -1 without one) ^ the state block's hash ^
    // the program's GL name; worked out again while anything may be dirty.
    uint32_t getHash() const;

    void bind(const Mat4& modelView);
    void bind(const Mat4& modelView, bool bindAttributes);
    void unbind();

    // A copy with its own render state values and a clone of the program
    // state; the binding is shared.
    Pass* clone() const;

private:
    GLProgramState* currentProgramState() const;

    GLProgramState* _glProgramState = nullptr;
    VertexAttribBinding* _vertexAttributeBinding = nullptr;
};

}  // namespace gx
