#include "GXRenderer.h"

#include <algorithm>

#include <GL/glew.h>

namespace gx {

// ---- render queue ------------------------------------------------------------------

void RenderQueue::push_back(RenderCommand* command)
{
    float z = command->getGlobalOrder();
    if (z < 0) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0) {
        _commands[GLOBALZ_POS].push_back(command);
    } else if (command->is3D()) {
        _commands[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
    } else {
        _commands[GLOBALZ_ZERO].push_back(command);
    }
}

ssize_t RenderQueue::size() const
{
    ssize_t count = 0;
    for (const auto& group : _commands) {
        count += static_cast<ssize_t>(group.size());
    }
    return count;
}

void RenderQueue::sort()
{
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    // Stable, so commands of equal order keep the order of the visit.
    std::stable_sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byGlobalOrder);
    std::stable_sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
                     [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
}

void RenderQueue::clear()
{
    for (auto& group : _commands) {
        group.clear();
    }
}

// ---- renderer -------------------------------------------------------------------------

Renderer::Renderer()
{
    _commandGroupStack.push(DEFAULT_RENDER_QUEUE);
    _renderGroups.emplace_back();
}

Renderer::~Renderer() = default;

void Renderer::initGLView()
{
    _glViewAssigned = true;
}

void Renderer::addCommand(RenderCommand* command)
{
    addCommand(command, _commandGroupStack.top());
}

void Renderer::addCommand(RenderCommand* command, int renderQueue)
{
    GX_ASSERT(!_isRendering, "addCommand while rendering: queue commands during the visit");
    GX_ASSERT(command != nullptr && command->getType() != RenderCommand::Type::UNKNOWN_COMMAND,
              "addCommand needs a command of a known kind");
    _renderGroups[static_cast<size_t>(renderQueue)].push_back(command);
}

void Renderer::pushGroup(int renderQueueID)
{
    GX_ASSERT(!_isRendering, "pushGroup while rendering");
    _commandGroupStack.push(renderQueueID);
}

void Renderer::popGroup()
{
    GX_ASSERT(!_isRendering, "popGroup while rendering");
    _commandGroupStack.pop();
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::CUSTOM_COMMAND:
        static_cast<CustomCommand*>(command)->execute();
        break;
    default:
        // Batched geometry, atlases and groups are drawn by their own paths.
        break;
    }
}

void Renderer::visitRenderQueue(RenderQueue& queue)
{
    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
        for (RenderCommand* command : queue.getSubQueue(static_cast<RenderQueue::QUEUE_GROUP>(group))) {
            processRenderCommand(command);
        }
    }
}

void Renderer::render()
{
    _isRendering = true;
    if (_glViewAssigned) {
        for (auto& queue : _renderGroups) {
            queue.sort();
        }
        visitRenderQueue(_renderGroups[0]);
    }
    clean();
    _isRendering = false;
}

void Renderer::clean()
{
    for (auto& queue : _renderGroups) {
        queue.clear();
    }
}

void Renderer::clear()
{
    if (!_glViewAssigned) {
        return;
    }
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

void Renderer::setDepthTest(bool enable)
{
    if (_glViewAssigned) {
        if (enable) {
            glClearDepth(1.0f);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
    }
    _isDepthTestFor2D = enable;
}

}  // namespace gx
