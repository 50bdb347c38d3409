#pragma once
// The renderer turns the commands that nodes queue during a visit into draw
// calls. Commands go into render queues (one per group command, queue 0 by
// default), each split into five groups drawn in order: negative global z,
// opaque 3D, transparent 3D, zero z, positive z.

#include <cstdint>
#include <stack>
#include <vector>

#include "renderer/GXRenderCommand.h"
#include "runtime/GXMacros.h"
#include "runtime/gxTypes.h"

namespace gx {

class RenderQueue {
public:
    enum QUEUE_GROUP { GLOBALZ_NEG = 0, OPAQUE_3D = 1, TRANSPARENT_3D = 2, GLOBALZ_ZERO = 3, GLOBALZ_POS = 4,
                       QUEUE_COUNT = 5 };

    void push_back(RenderCommand* command);
    ssize_t size() const;
    // Negative and positive groups by global order, transparent 3D back to front.
    void sort();
    std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) { return _commands[group]; }
    ssize_t getSubQueueSize(QUEUE_GROUP group) const { return static_cast<ssize_t>(_commands[group].size()); }
    void clear();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
};

class Renderer {
public:
    static constexpr int DEFAULT_RENDER_QUEUE = 0;
    // Batch sizes: vertices and 16-bit indices per batch, and the quads whose
    // index pattern is laid down once.
    static constexpr int VERTEX_CAPACITY = 65536;
    static constexpr int INDEX_CAPACITY = 98304;
    static constexpr int QUAD_CAPACITY = VERTEX_CAPACITY / 4;

    Renderer();
    ~Renderer();

    // Called once the director has a window with a GL context: lays down the
    // quad index pattern and makes the batch buffers. Until then render()
    // draws nothing and clear() touches no GL state.
    void initGLView();
    bool isGLViewAssigned() const { return _glViewAssigned; }
    // Quad q uses indices 6q..6q+5: 4q, 4q+1, 4q+2, 4q+3, 4q+2, 4q+1.
    const std::vector<uint16_t>& getQuadIndices() const { return _quadIndices; }
    // GL names: [0] vertex buffer, [1] index buffer.
    const unsigned int* getTriangleBuffers() const { return _buffersVBO; }
    const unsigned int* getQuadBuffers() const { return _quadbuffersVBO; }

    // Queues the command (not owned) in the queue on top of the group stack.
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int renderQueue);
    void pushGroup(int renderQueueID);
    void popGroup();
    int createRenderQueue();

    // Draws every queued command, then forgets them all.
    void render();
    void clean();
    void clear();

    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    uint64_t getDrawnBatches() const { return _drawnBatches; }
    uint64_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(uint64_t number) { _drawnBatches += number; }
    void addDrawnVertices(uint64_t number) { _drawnVertices += number; }

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

private:
    void setupBuffer();
    void mapBuffers();
    void visitRenderQueue(RenderQueue& queue);
    void processRenderCommand(RenderCommand* command);

    Color4F _clearColor = Color4F::BLACK;
    std::stack<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    std::vector<uint16_t> _quadIndices;
    unsigned int _buffersVBO[2] = {0, 0};
    unsigned int _quadbuffersVBO[2] = {0, 0};
    bool _glViewAssigned = false;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;
    uint64_t _drawnBatches = 0;
    uint64_t _drawnVertices = 0;
};

}  // namespace gx
