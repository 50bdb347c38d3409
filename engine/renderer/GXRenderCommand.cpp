#include "renderer/GXRenderCommand.h"

#include "scene/GXCamera.h"
#include "scene/GXNode.h"

namespace gx {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if ((flags & FLAGS_RENDER_AS_3D) != 0) {
        _is3D = true;
        if (Camera* camera = Camera::getVisitingCamera()) {
            _depth = camera->getDepthInView(modelViewTransform);
        }
    } else {
        _is3D = false;
        _depth = 0;
    }
}

}  // namespace gx
