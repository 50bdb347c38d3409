#pragma once
// Queues a Primitive with its texture, blending and program state. The
// renderer runs it in place: it draws whatever is batched first, then the
// primitive, as one draw call.
//
// Main (GL) thread only.

#include <cstdint>

#include "renderer/GXRenderCommand.h"

namespace gx {

class GLProgramState;
class Primitive;

class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand() { _type = Type::PRIMITIVE_COMMAND; }

    // The primitive is not retained: the caller keeps it until drawn.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, BlendFunc blendType,
              Primitive* primitive, const Mat4& mv, uint32_t flags);
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, BlendFunc blendType,
              Primitive* primitive, const Mat4& mv)
    {
        init(globalOrder, textureID, glProgramState, blendType, primitive, mv, 0);
    }

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

    void execute() const;

private:
    uint32_t _materialID = 0;
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Primitive* _primitive = nullptr;
    Mat4 _mv;
};

}  // namespace gx
