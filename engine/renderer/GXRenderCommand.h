#pragma once
// Render commands: what a node hands to the renderer during a visit. The node
// owns the command and keeps it until the frame is drawn.

#include <cstdint>
#include <functional>

#include "renderer/GXMat4.h"

namespace gx {

class RenderCommand {
public:
    enum class Type { UNKNOWN_COMMAND = 0, QUAD_COMMAND, CUSTOM_COMMAND, BATCH_COMMAND, GROUP_COMMAND, MESH_COMMAND,
                      PRIMITIVE_COMMAND, TRIANGLES_COMMAND };

    virtual ~RenderCommand() = default;

    // Stores the global order; with the render-as-3D flag the command joins the
    // 3D groups and takes its depth from the visiting camera.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    float getGlobalOrder() const { return _globalOrder; }
    Type getType() const { return _type; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    RenderCommand() = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

// Runs a stored function when the renderer reaches it.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
    {
        RenderCommand::init(globalZOrder, modelViewTransform, flags);
    }
    // Stores the global order only.
    void init(float globalZOrder) { _globalOrder = globalZOrder; }
    void execute() const
    {
        if (func) {
            func();
        }
    }

    std::function<void()> func;
};

}  // namespace gx
