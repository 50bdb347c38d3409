#pragma once
// The renderer turns the commands that nodes queue during a visit into draw
// calls. Commands go into render queues (one per group command, queue 0 by
// default), each split into five groups drawn in order: negative global z,
// opaque 3D, transparent 3D, zero z, positive z.
//
// render() sorts every queue, draws queue 0 and forgets every command. Quad
// and triangles commands are copied into one of two CPU batches (transformed
// by their model-view matrix on the way) and drawn with one glDrawElements per
// run of equal non-zero material ids, all from one buffer upload per batch.
// Uploads write into GL buffers made once at their full size (glBufferSubData),
// so the driver never takes fresh storage for them. Quads, and a triangles
// batch made only of single quads in the quad pattern (sprites), draw with
// the quad index pattern laid down once in 32 bits (desktop GL takes them
// everywhere), so one batch holds QUAD_CAPACITY quads and uploads no
// indices; other triangles bring 16-bit indices of their own, so their batch
// holds VERTEX_CAPACITY vertices.
// A triangles command in the quad pattern that goes to the zero group (a
// sprite's) is transformed as it is queued, into a staging array in queue
// order, while its node is still in the cache: the render pass then reads
// neither the node nor its vertices again, and a batch of such quads lying
// one after another in the staging array goes up straight from there, with
// no copy. Staged quads queued one after another with one non-zero material
// form a run, which the render pass takes into the batch whole once it has
// seen that the zero group still holds those commands at those places. A
// staged quad's geometry is therefore what it was when queued; queued twice
// in one frame, both draws take the second filling, as every other command.
// Custom, batch and group commands first draw what is batched, then run in
// place; a group command draws its own queue there. Draw order follows queue
// order across kinds.
//
// A command bigger than a whole batch (more than QUAD_CAPACITY quads, or more
// than VERTEX_CAPACITY vertices or INDEX_CAPACITY indices) is refused with one
// log line and not drawn.
//
// Queue storage and both batches live as long as the renderer, so a steady
// frame allocates nothing. Main (GL) thread only.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "renderer/GXRenderCommand.h"
#include "runtime/GXMacros.h"
#include "runtime/gxTypes.h"

namespace gx {

class MeshCommand;
class Size;

class RenderQueue {
public:
    enum QUEUE_GROUP { GLOBALZ_NEG = 0, OPAQUE_3D = 1, TRANSPARENT_3D = 2, GLOBALZ_ZERO = 3, GLOBALZ_POS = 4,
                       QUEUE_COUNT = 5 };

    // Negative and positive global orders go to their groups; 0 (and NaN,
    // which is neither below nor above) to the zero group, or to a 3D group
    // when the command is 3D.
    void push_back(RenderCommand* command);
    // The same for a command the renderer staged as quad `record` (of the
    // given material): it goes to the zero group, and joins the last run of
    // staged quads when it follows it there and in the staging array and
    // shares its non-zero material.
    void pushStaged(RenderCommand* command, int32_t record, uint32_t material);
    // Whether a command would go to the zero group.
    static bool goesToZeroGroup(const RenderCommand* command);
    ssize_t size() const;
    // The five groups as one sequence in drawing order; null past the end.
    RenderCommand* operator[](ssize_t index) const;
    // Negative and positive groups by global order, transparent 3D back to
    // front; equal keys keep the order of the visit. The others stay as queued.
    void sort();
    std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) { return _commands[group]; }
    // Staged quads queued one after another into the zero group: `count`
    // commands from place `zeroIndex` of the group, staged as records
    // firstRecord, firstRecord + 1, ... (record r's vertices start at 4r).
    struct StagedRun {
        int32_t zeroIndex;
        int32_t firstRecord;
        int32_t count;
        uint32_t material;
    };
    const std::vector<StagedRun>& getStagedRuns() const { return _stagedRuns; }
    // The zero group's size when its last command was queued: a group
    // changed through getSubQueue since is drawn command by command.
    size_t getQueuedZeroCount() const { return _queuedZero; }
    ssize_t getSubQueueSize(QUEUE_GROUP group) const { return static_cast<ssize_t>(_commands[group].size()); }
    // Empties the groups and keeps their storage.
    void clear();

    // The GL flags the groups change, read before the queue is drawn and put
    // back (also into the default render-state block) afterwards.
    void saveRenderState();
    void restoreRenderState();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    std::vector<StagedRun> _stagedRuns;
    size_t _queuedZero = 0;
    // Room for the stable sort, kept between frames.
    std::vector<RenderCommand*> _sortScratch;
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    bool _isDepthWrite = false;
};

class Renderer {
public:
    static constexpr int DEFAULT_RENDER_QUEUE = 0;
    // Batch sizes: vertices and 16-bit indices per batch of triangles with
    // indices of their own, and the quads per batch drawn with the quad
    // pattern, whose indices are laid down once.
    static constexpr int VERTEX_CAPACITY = 65536;
    static constexpr int INDEX_CAPACITY = 98304;
    static constexpr int QUAD_CAPACITY = 65536;

    // Points the position, colour and texture-coordinate attributes at
    // V3F_C4B_T2F vertices in the bound GL_ARRAY_BUFFER and enables just those.
    static void setupVertexLayout();

    Renderer();
    ~Renderer();

    // Called once the director has a window with a GL context: lays down the
    // quad index pattern and makes the batch buffers. Until then render()
    // draws nothing and clear() touches no GL state.
    void initGLView();
    bool isGLViewAssigned() const { return _glViewAssigned; }
    // Quad q uses indices 6q..6q+5: 4q, 4q+1, 4q+2, 4q+3, 4q+2, 4q+1.
    const std::vector<uint32_t>& getQuadIndices() const { return _quadIndices; }
    // GL names: [0] vertex buffer, [1] index buffer.
    const unsigned int* getTriangleBuffers() const { return _buffersVBO; }
    const unsigned int* getQuadBuffers() const { return _quadbuffersVBO; }

    // Queues the command (not owned) in the queue on top of the group stack.
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int renderQueue);
    void pushGroup(int renderQueueID);
    void popGroup();
    int createRenderQueue();
    size_t getRenderQueueCount() const { return _renderGroups.size(); }
    // A queue by id (0 the main one), as the visit filled it.
    RenderQueue& getRenderQueue(int renderQueueID) { return _renderGroups.at(static_cast<size_t>(renderQueueID)); }
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    // Draws every queued command, then forgets them all.
    void render();
    // Forgets every queued and batched command without drawing.
    void clean();
    // Clears colour and depth of the bound frame buffer.
    void clear();

    // Draw what the batches hold now, if anything.
    void drawBatchedQuads();
    void drawBatchedTriangles();

    // Whether a node of this size under this transform can be seen by the
    // running scene's default camera; true whenever another camera (or none)
    // is visiting.
    bool checkVisibility(const Mat4& transform, const Size& size);

    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    // Whether the 2D groups draw with depth test and depth writes.
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    // Draw calls, and vertices drawn (the index count for indexed draws).
    uint64_t getDrawnBatches() const { return _drawnBatches; }
    uint64_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(uint64_t number) { _drawnBatches += number; }
    void addDrawnVertices(uint64_t number) { _drawnVertices += number; }

    // Vertices the staging array holds in a frame; past them commands are
    // copied in the render pass as before.
    static constexpr int STAGING_CAPACITY = QUAD_CAPACITY * 4;
    int getStagedQuadCount() const { return static_cast<int>(_stagedCommands.size()); }

    // Batched commands in a row that draw with one material: the first of
    // them applies it, and their indices follow one another.
    template <typename Command>
    struct Run {
        const Command* first;
        uint32_t material;
        int64_t indexCount;
    };

    GX_DISALLOW_COPY_AND_ASSIGN(Renderer)

private:
    void setupBuffer();
    void mapBuffers();
    void visitRenderQueue(RenderQueue& queue);
    void processRenderCommand(RenderCommand* command);
    void processQuadCommand(QuadCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    // Takes a quad-pattern triangles command's vertices into the staging
    // array; its record's index, or -1 when it is not staged.
    int32_t stageQuad(TrianglesCommand* command);
    // Draws the zero group, taking its runs of staged quads whole.
    void visitZeroGroup(RenderQueue& queue);
    // Takes `count` staged quads from record `first` on into the triangle batch.
    void processStagedQuads(int32_t first, int32_t count, uint32_t material);
    // Makes the triangle batch's vertices its own, before one that does not
    // follow in the staging array joins it.
    void takeStagedBatch();
    void processMeshCommand(MeshCommand* command);
    void fillQuads(const QuadCommand* command);
    void fillVerticesAndIndices(const TrianglesCommand* command, bool quadPattern);
    bool fitsOneBatch(const RenderCommand* command, ssize_t vertices, ssize_t indices, int vertexLimit,
                      int indexLimit);
    // Draw what is batched and forget the material, before anything that may
    // change GL state behind the batch's back: flush2D draws the quad and
    // triangle batches, flush3D closes an open mesh batch, flush does both.
    void flush();
    void flush2D();
    void flush3D();
    void flushQuads();
    void flushTriangles();

    Color4F _clearColor = Color4F::BLACK;
    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;

    uint32_t _lastMaterialID = 0;
    // The mesh command whose batch is open (its state stays applied).
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<Run<TrianglesCommand>> _triangleRuns;
    std::vector<Run<QuadCommand>> _quadRuns;
    // The batches' storage is taken zeroed from the system as it is first
    // written (calloc): filled element by element it cost the start 20 ms
    // for 3 MB that most frames never reach.
    struct FreeStorage {
        void operator()(void* block) const { std::free(block); }
    };
    template <typename T>
    static std::unique_ptr<T[], FreeStorage> zeroedStorage(size_t count);
    std::unique_ptr<V3F_C4B_T2F[], FreeStorage> _verts;
    std::unique_ptr<uint16_t[], FreeStorage> _indices;
    int _filledVertex = 0;
    int _filledIndex = 0;
    // Every triangles command batched so far is one quad in the quad
    // pattern: the batch then draws with the quad indices and uploads none.
    bool _trianglesAreQuads = true;
    // The staged quads of this frame: their vertices in queue order (record
    // r at 4r), the command of each record (null once it was queued again),
    // and where the triangle batch starts in them while every vertex of it
    // lies there in order (-1: the batch is in _verts).
    std::unique_ptr<V3F_C4B_T2F[], FreeStorage> _stagedVerts;
    std::vector<const TrianglesCommand*> _stagedCommands;
    int _batchInStaging = -1;
    std::unique_ptr<V3F_C4B_T2F[], FreeStorage> _quadVerts;
    std::vector<uint32_t> _quadIndices;
    int _numberQuads = 0;
    unsigned int _buffersVBO[2] = {0, 0};
    unsigned int _quadbuffersVBO[2] = {0, 0};
    // The one command refused as too big, so it is named once, not every frame.
    const RenderCommand* _lastRefused = nullptr;

    bool _glViewAssigned = false;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;
    uint64_t _drawnBatches = 0;
    uint64_t _drawnVertices = 0;
    GroupCommandManager* _groupCommandManager;  // owned (one reference)
};

}  // namespace gx
