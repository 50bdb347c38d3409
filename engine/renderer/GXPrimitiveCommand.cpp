/*
 * Records a primitive with its drawing state in init() and draws it later in execute(). Texture,
 * blending and program state are set before Primitive::draw(), which sets none of them itself. The
 * draw is then added to the renderer's counts.
 */
#include "renderer/GXPrimitiveCommand.h"

#include "renderer/GXGLProgramState.h"
#include "renderer/GXPrimitive.h"
#include "renderer/GXRenderer.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"

namespace gx {

void PrimitiveCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, Primitive* primitive, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    _primitive = primitive;
    _mv = mv;
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
    }
}

void PrimitiveCommand::execute() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) {
        _glProgramState->apply(_mv);
    }
    if (_primitive == nullptr) {
        return;
    }
    _primitive->draw();
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    // For an indexed primitive this counts indices, so a quad of 4 vertices drawn with 6 indices
    // adds 6.
    renderer->addDrawnVertices(uint64_t(_primitive->getCount()));
}

}  // namespace gx
