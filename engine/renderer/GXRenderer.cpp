#include "renderer/GXRenderer.h"

#include <algorithm>

#include <GL/glew.h>

#include "renderer/GXGLCheck.h"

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

Renderer::~Renderer()
{
    if (_glViewAssigned) {
        GX_GL_CHECK(glDeleteBuffers(2, _buffersVBO));
        GX_GL_CHECK(glDeleteBuffers(2, _quadbuffersVBO));
    }
}

void Renderer::initGLView()
{
    if (_glViewAssigned) {
        return;  // the buffers exist already
    }
    _quadIndices.resize(INDEX_CAPACITY);
    for (int q = 0; q < QUAD_CAPACITY; ++q) {
        const auto first = static_cast<uint16_t>(q * 4);
        uint16_t* six = &_quadIndices[static_cast<size_t>(q) * 6];
        six[0] = first;
        six[1] = static_cast<uint16_t>(first + 1);
        six[2] = static_cast<uint16_t>(first + 2);
        six[3] = static_cast<uint16_t>(first + 3);
        six[4] = static_cast<uint16_t>(first + 2);
        six[5] = static_cast<uint16_t>(first + 1);
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer()
{
    // Vertex array objects are never shared here, so the buffers are bound per draw.
    GX_GL_CHECK(glGenBuffers(2, _buffersVBO));
    GX_GL_CHECK(glGenBuffers(2, _quadbuffersVBO));
    mapBuffers();
}

void Renderer::mapBuffers()
{
    // One batch vertex: position (3 floats), colour (4 bytes), texture coordinate (2 floats).
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(VERTEX_CAPACITY) * 24;
    const GLsizeiptr indexBytes = static_cast<GLsizeiptr>(INDEX_CAPACITY) * sizeof(uint16_t);
    const std::vector<uint16_t> noIndices(INDEX_CAPACITY, 0);
    const std::vector<unsigned char> noVertices(static_cast<size_t>(vertexBytes), 0);

    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, vertexBytes, noVertices.data(), GL_DYNAMIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]));
    GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, vertexBytes, noVertices.data(), GL_DYNAMIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));

    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    GX_GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, noIndices.data(), GL_STATIC_DRAW));
    // The quad pattern never changes: it goes up once, here.
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]));
    GX_GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, _quadIndices.data(), GL_STATIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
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
    GX_GL_CHECK(glDepthMask(GL_TRUE));
    GX_GL_CHECK(glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a));
    GX_GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    GX_GL_CHECK(glDepthMask(GL_FALSE));
}

void Renderer::setDepthTest(bool enable)
{
    if (_glViewAssigned) {
        if (enable) {
            GX_GL_CHECK(glClearDepth(1.0f));
            GX_GL_CHECK(glEnable(GL_DEPTH_TEST));
            GX_GL_CHECK(glDepthFunc(GL_LEQUAL));
        } else {
            GX_GL_CHECK(glDisable(GL_DEPTH_TEST));
        }
    }
    _isDepthTestFor2D = enable;
}

}  // namespace gx
