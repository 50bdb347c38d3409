#include "renderer/GXRenderer.h"

// Map: render queues (grouping, sorting, the GL flags they save), construction
// and buffers, queueing, a frame (render, visiting a queue, one command),
// filling the batches, drawing the batches, flushes, clearing and depth, the
// visibility test.
//
// Flush points, each drawing whatever the batches hold before going on:
// - a quad command after triangles, and triangles after quads: draw order
//   follows queue order across kinds;
// - a command that would overflow its batch: the batch is drawn and the
//   command starts a fresh one at vertex 0;
// - a command whose material skips batching: what is batched goes first, then
//   the command alone;
// - custom, batch and group commands: they set GL state (program, texture,
//   blend, buffers) of their own, so everything before them is drawn first;
// - the end of each of the five groups: the next group sets other depth,
//   blend and cull state.
// Every flush but the overflow one also forgets the last material, since the
// GL state it stood for may be gone.

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXMathUtil.h"
#include "renderer/GXMeshCommand.h"
#include "renderer/GXPrimitiveCommand.h"
#include "renderer/GXRenderState.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"
#include "scene/GXScene.h"

namespace gx {

static_assert(sizeof(V3F_C4B_T2F) == 24, "the batch layout assumes 24-byte vertices");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 4 * sizeof(V3F_C4B_T2F), "a quad is four vertices in a row");
static_assert(std::is_trivially_copyable<V3F_C4B_T2F>::value, "vertices are copied as bytes");

namespace {

// What GL has now, for the state blocks that compare against it; absent
// before the director made it and after its reset.
RenderState::StateBlock* defaultState()
{
    return RenderState::StateBlock::_defaultState;
}

void setCapability(GLenum capability, bool on)
{
    if (on) {
        GX_GL_CHECK(glEnable(capability));
    } else {
        GX_GL_CHECK(glDisable(capability));
    }
}

// A stable bottom-up merge sort through a scratch array the queue keeps, so a
// steady frame sorts without allocating (std::stable_sort takes a fresh buffer
// every call).
template <typename Less>
void stableSort(std::vector<RenderCommand*>& items, std::vector<RenderCommand*>& scratch, Less less)
{
    const size_t count = items.size();
    if (std::is_sorted(items.begin(), items.end(), less)) {
        return;
    }
    if (scratch.size() < count) {
        scratch.resize(count);
    }
    RenderCommand** from = items.data();
    RenderCommand** to = scratch.data();
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t low = 0; low < count; low += 2 * width) {
            const size_t middle = std::min(low + width, count);
            const size_t high = std::min(low + 2 * width, count);
            std::merge(from + low, from + middle, from + middle, from + high, to + low, less);
        }
        std::swap(from, to);
    }
    if (from != items.data()) {
        std::copy(from, from + count, items.data());
    }
}

// Positions become modelView x (x, y, z, 1); colours and coordinates stay.
void transformPositions(const Mat4& modelView, V3F_C4B_T2F* vertices, ssize_t count)
{
    static_assert(offsetof(V3F_C4B_T2F, vertices) == 0 && sizeof(V3F_C4B_T2F) % sizeof(float) == 0,
                  "a vertex is its position followed by whole floats");
    MathUtil::transformPoints(modelView.m, &vertices[0].vertices.x, static_cast<size_t>(count),
                              sizeof(V3F_C4B_T2F) / sizeof(float));
}

// A quad's four vertices copied and their positions transformed.
void stageVertices(const Mat4& modelView, const V3F_C4B_T2F* from, V3F_C4B_T2F* to)
{
    std::memcpy(static_cast<void*>(to), from, sizeof(V3F_C4B_T2F) * 4);
    transformPositions(modelView, to, 4);
}

// Whether a command's triangles are one quad in the renderer's own pattern
// (a sprite's are): a run of such commands needs no indices of its own.
bool isQuadPattern(const unsigned short* indices, ssize_t vertexCount, ssize_t indexCount)
{
    return vertexCount == 4 && indexCount == 6 && indices[0] == 0 && indices[1] == 1 && indices[2] == 2 &&
           indices[3] == 3 && indices[4] == 2 && indices[5] == 1;
}

// Quads draw with the 32-bit quad pattern, other triangles with their own
// 16-bit indices.
enum class Indices { QUAD_PATTERN, OWN };

void drawIndexed(Renderer* renderer, Indices indices, int start, int count)
{
    const bool pattern = indices == Indices::QUAD_PATTERN;
    const auto size = static_cast<intptr_t>(pattern ? sizeof(uint32_t) : sizeof(uint16_t));
    GX_GL_CHECK(glDrawElements(GL_TRIANGLES, count, pattern ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<GLvoid*>(static_cast<intptr_t>(start) * size)));
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<uint64_t>(count));
}

// Adds a command's indices to the batch's runs: a run is commands in a row
// with one non-zero material id, worked out as the batch fills, so drawing
// it never walks the commands again. Id 0 always starts a run of its own.
template <typename Command>
void addToRuns(std::vector<Renderer::Run<Command>>& runs, const Command* command, uint32_t material, int64_t indices)
{
    if (material != 0 && !runs.empty() && runs.back().material == material) {
        runs.back().indexCount += indices;
    } else {
        runs.push_back({command, material, indices});
    }
}

// One draw per run, whose indices lie one after another; a run that goes on
// with the material already applied joins the draw before it, and id 0
// applies its own material every time.
template <typename Command>
void drawRuns(Renderer* renderer, const std::vector<Renderer::Run<Command>>& runs, uint32_t& lastMaterialID,
              Indices indices)
{
    int start = 0;
    int count = 0;
    for (const Renderer::Run<Command>& run : runs) {
        if (run.material == 0 || run.material != lastMaterialID) {
            if (count > 0) {
                drawIndexed(renderer, indices, start, count);
                start += count;
                count = 0;
            }
            lastMaterialID = run.material;
            run.first->useMaterial();
        }
        count += static_cast<int>(run.indexCount);
    }
    if (count > 0) {
        drawIndexed(renderer, indices, start, count);
    }
}

}  // namespace

// ---- render queues ------------------------------------------------------------------------

bool RenderQueue::goesToZeroGroup(const RenderCommand* command)
{
    const float z = command->getGlobalOrder();
    return !(z < 0) && !(z > 0) && !command->is3D();
}

void RenderQueue::pushStaged(RenderCommand* command, int32_t record, uint32_t material)
{
    std::vector<RenderCommand*>& zero = _commands[GLOBALZ_ZERO];
    const auto place = static_cast<int32_t>(zero.size());
    zero.push_back(command);
    _queuedZero = zero.size();
    if (!_stagedRuns.empty()) {
        StagedRun& last = _stagedRuns.back();
        if (material != 0 && last.material == material && last.zeroIndex + last.count == place &&
            last.firstRecord + last.count == record) {
            ++last.count;
            return;
        }
    }
    _stagedRuns.push_back({place, record, 1, material});
}

void RenderQueue::push_back(RenderCommand* command)
{
    const float z = command->getGlobalOrder();
    if (z < 0) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0) {
        _commands[GLOBALZ_POS].push_back(command);
    } else if (command->is3D()) {
        _commands[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
    } else {
        _commands[GLOBALZ_ZERO].push_back(command);
        _queuedZero = _commands[GLOBALZ_ZERO].size();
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

RenderCommand* RenderQueue::operator[](ssize_t index) const
{
    if (index < 0) {
        return nullptr;
    }
    for (const auto& group : _commands) {
        const auto size = static_cast<ssize_t>(group.size());
        if (index < size) {
            return group[static_cast<size_t>(index)];
        }
        index -= size;
    }
    return nullptr;
}

void RenderQueue::sort()
{
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    stableSort(_commands[GLOBALZ_NEG], _sortScratch, byGlobalOrder);
    stableSort(_commands[GLOBALZ_POS], _sortScratch, byGlobalOrder);
    stableSort(_commands[TRANSPARENT_3D], _sortScratch,
               [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
}

void RenderQueue::clear()
{
    for (auto& group : _commands) {
        group.clear();
    }
    _stagedRuns.clear();
    _queuedZero = 0;
}

void RenderQueue::saveRenderState()
{
    _isDepthEnabled = GX_GL_CHECK(glIsEnabled(GL_DEPTH_TEST)) == GL_TRUE;
    _isCullEnabled = GX_GL_CHECK(glIsEnabled(GL_CULL_FACE)) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    GX_GL_CHECK(glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite));
    _isDepthWrite = depthWrite == GL_TRUE;
}

void RenderQueue::restoreRenderState()
{
    RenderState::StateBlock* defaults = defaultState();
    setCapability(GL_CULL_FACE, _isCullEnabled);
    setCapability(GL_DEPTH_TEST, _isDepthEnabled);
    GX_GL_CHECK(glDepthMask(_isDepthWrite ? GL_TRUE : GL_FALSE));
    if (defaults != nullptr) {
        defaults->setCullFace(_isCullEnabled);
        defaults->setDepthTest(_isDepthEnabled);
        defaults->setDepthWrite(_isDepthWrite);
    }
}

// ---- construction and buffers ---------------------------------------------------------------

template <typename T>
std::unique_ptr<T[], Renderer::FreeStorage> Renderer::zeroedStorage(size_t count)
{
    static_assert(std::is_trivially_copyable_v<T>, "batches are filled by copying bytes");
    auto* block = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return std::unique_ptr<T[], FreeStorage>(block);
}

Renderer::Renderer()
    : _verts(zeroedStorage<V3F_C4B_T2F>(QUAD_CAPACITY * 4)),
      _indices(zeroedStorage<uint16_t>(INDEX_CAPACITY)),
      _stagedVerts(zeroedStorage<V3F_C4B_T2F>(STAGING_CAPACITY)),
      _quadVerts(zeroedStorage<V3F_C4B_T2F>(QUAD_CAPACITY * 4)),
      _groupCommandManager(new GroupCommandManager(this))
{
    _commandGroupStack.reserve(16);
    _commandGroupStack.push_back(DEFAULT_RENDER_QUEUE);
    _renderGroups.emplace_back();
    _triangleRuns.reserve(64);
    _quadRuns.reserve(64);
    _stagedCommands.reserve(1024);
}

Renderer::~Renderer()
{
    _renderGroups.clear();
    _groupCommandManager->release();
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
    _quadIndices.resize(static_cast<size_t>(QUAD_CAPACITY) * 6);
    for (int q = 0; q < QUAD_CAPACITY; ++q) {
        const auto first = static_cast<uint32_t>(q) * 4;
        uint32_t* six = &_quadIndices[static_cast<size_t>(q) * 6];
        six[0] = first;
        six[1] = first + 1;
        six[2] = first + 2;
        six[3] = first + 3;
        six[4] = first + 2;
        six[5] = first + 1;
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
    GL::bindVAO(0);
    const auto vertexBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F) * QUAD_CAPACITY * 4);
    const auto indexBytes = static_cast<GLsizeiptr>(sizeof(uint16_t) * INDEX_CAPACITY);
    const auto patternBytes = static_cast<GLsizeiptr>(sizeof(uint32_t) * _quadIndices.size());

    // Storage only: a draw reads just what its batch uploaded first, so
    // copying 3 MB of zeros into the driver bought nothing.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_DYNAMIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]));
    GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_DYNAMIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));

    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    GX_GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, nullptr, GL_STATIC_DRAW));
    // The quad pattern never changes: it goes up once, here.
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]));
    GX_GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER, patternBytes, _quadIndices.data(), GL_STATIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void Renderer::setupVertexLayout()
{
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const auto stride = static_cast<GLsizei>(sizeof(V3F_C4B_T2F));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices))));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                      reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors))));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords))));
}

// ---- queueing -----------------------------------------------------------------------------------

void Renderer::addCommand(RenderCommand* command)
{
    addCommand(command, _commandGroupStack.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueue)
{
    GX_ASSERT(!_isRendering, "addCommand while rendering: queue commands during the visit");
    GX_ASSERT(command != nullptr && command->getType() != RenderCommand::Type::UNKNOWN_COMMAND,
              "addCommand needs a command of a known kind");
    GX_ASSERT(renderQueue >= 0 && static_cast<size_t>(renderQueue) < _renderGroups.size(),
              "addCommand to a render queue that does not exist: take ids from a GroupCommand");
    RenderQueue& queue = _renderGroups[static_cast<size_t>(renderQueue)];
    if (command->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
        auto* triangles = static_cast<TrianglesCommand*>(command);
        const int32_t record = stageQuad(triangles);
        if (record >= 0) {
            queue.pushStaged(command, record, triangles->getMaterialID());
            return;
        }
    }
    queue.push_back(command);
}

int32_t Renderer::stageQuad(TrianglesCommand* command)
{
    // The records of this frame are those below the count, each naming its
    // command: one that names this command means it is queued again, and
    // both of its places draw its last filling, as they always did, so the
    // first place's staged copy goes unused. (Last frame's record number
    // names another command now, or lies past the count.)
    const int32_t earlier = command->_stagedRecord;
    const size_t record = _stagedCommands.size();
    if (earlier >= 0 && static_cast<size_t>(earlier) < record &&
        _stagedCommands[static_cast<size_t>(earlier)] == command) {
        _stagedCommands[static_cast<size_t>(earlier)] = nullptr;
    }
    if (!_glViewAssigned || !RenderQueue::goesToZeroGroup(command) || command->isSkipBatching() ||
        record * 4 + 4 > static_cast<size_t>(STAGING_CAPACITY) ||
        !isQuadPattern(command->getIndices(), command->getVertexCount(), command->getIndexCount())) {
        return -1;
    }
    stageVertices(command->getModelView(), command->getVertices(), &_stagedVerts[record * 4]);
    _stagedCommands.push_back(command);
    // Written only when it changed: a steady frame stages each sprite at the
    // same place, and its command's cache line then stays clean.
    if (earlier != static_cast<int32_t>(record)) {
        command->_stagedRecord = static_cast<int32_t>(record);
    }
    return static_cast<int32_t>(record);
}

void Renderer::pushGroup(int renderQueueID)
{
    GX_ASSERT(!_isRendering, "pushGroup while rendering");
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    GX_ASSERT(!_isRendering, "popGroup while rendering");
    GX_ASSERT(_commandGroupStack.size() > 1, "popGroup without a pushGroup: the main queue stays");
    if (_commandGroupStack.size() > 1) {
        _commandGroupStack.pop_back();
    }
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

// ---- a frame ------------------------------------------------------------------------------------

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
    _triangleRuns.clear();
    _quadRuns.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _trianglesAreQuads = true;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
    _stagedCommands.clear();
    _batchInStaging = -1;
}

void Renderer::visitRenderQueue(RenderQueue& queue)
{
    struct GroupState {
        RenderQueue::QUEUE_GROUP group;
        bool depth;  // test and writes
        bool depthWrite;
        bool blend;
        bool cull;
    };
    const bool depth2D = _isDepthTestFor2D;
    const GroupState groups[] = {
        {RenderQueue::GLOBALZ_NEG, depth2D, depth2D, true, false},
        {RenderQueue::OPAQUE_3D, true, true, false, true},
        {RenderQueue::TRANSPARENT_3D, true, false, true, true},
        {RenderQueue::GLOBALZ_ZERO, depth2D, depth2D, true, false},
        {RenderQueue::GLOBALZ_POS, depth2D, depth2D, true, false},
    };

    queue.saveRenderState();
    for (const GroupState& state : groups) {
        std::vector<RenderCommand*>& commands = queue.getSubQueue(state.group);
        if (commands.empty()) {
            continue;
        }
        setCapability(GL_DEPTH_TEST, state.depth);
        GX_GL_CHECK(glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE));
        setCapability(GL_BLEND, state.blend);
        setCapability(GL_CULL_FACE, state.cull);
        // Blending was switched behind the blend cache's back: without this a
        // command asking for (ONE, ZERO) after one that had it would be
        // skipped by the cache and drawn blended.
        GL::blendInvalidateCache();
        if (RenderState::StateBlock* defaults = defaultState()) {
            defaults->setDepthTest(state.depth);
            defaults->setDepthWrite(state.depthWrite);
            defaults->setBlend(state.blend);
            defaults->setCullFace(state.cull);
        }
        if (state.group == RenderQueue::GLOBALZ_ZERO) {
            visitZeroGroup(queue);
        } else {
            for (RenderCommand* command : commands) {
                processRenderCommand(command);
            }
        }
        flush();
    }
    queue.restoreRenderState();
}

void Renderer::visitZeroGroup(RenderQueue& queue)
{
    const std::vector<RenderCommand*>& commands = queue.getSubQueue(RenderQueue::GLOBALZ_ZERO);
    size_t next = 0;
    // A group changed in size through getSubQueue after queueing is drawn
    // command by command; one changed in place shows in the runs' checks.
    if (queue.getQueuedZeroCount() == commands.size()) {
        for (const RenderQueue::StagedRun& run : queue.getStagedRuns()) {
            const auto place = static_cast<size_t>(run.zeroIndex);
            const auto count = static_cast<size_t>(run.count);
            for (; next < place; ++next) {
                processRenderCommand(commands[next]);
            }
            const TrianglesCommand* const* staged = &_stagedCommands[static_cast<size_t>(run.firstRecord)];
            if (std::equal(staged, staged + count, commands.begin() + static_cast<ptrdiff_t>(place))) {
                processStagedQuads(run.firstRecord, run.count, run.material);
            } else {
                // A command moved, or queued again later: each record is
                // drawn staged only while it still stands beside its command.
                for (size_t k = 0; k < count; ++k) {
                    if (staged[k] == commands[place + k]) {
                        processStagedQuads(run.firstRecord + static_cast<int32_t>(k), 1, run.material);
                    } else {
                        processRenderCommand(commands[place + k]);
                    }
                }
            }
            next = place + count;
        }
    }
    for (; next < commands.size(); ++next) {
        processRenderCommand(commands[next]);
    }
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::TRIANGLES_COMMAND:
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::QUAD_COMMAND:
        processQuadCommand(static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND: {
        flush();
        const int queue = static_cast<GroupCommand*>(command)->getRenderQueueID();
        visitRenderQueue(_renderGroups[static_cast<size_t>(queue)]);
        break;
    }
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    case RenderCommand::Type::MESH_COMMAND:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    default:
        break;
    }
}

void Renderer::processMeshCommand(MeshCommand* command)
{
    flush2D();
    if (command->isSkipBatching() || _lastBatchedMeshCommand == nullptr ||
        _lastBatchedMeshCommand->getMaterialID() != command->getMaterialID()) {
        flush3D();
        if (command->isSkipBatching()) {
            command->execute();
        } else {
            command->preBatchDraw();
            command->batchDraw();
            _lastBatchedMeshCommand = command;
        }
    } else {
        command->batchDraw();
    }
}

bool Renderer::fitsOneBatch(const RenderCommand* command, ssize_t vertices, ssize_t indices, int vertexLimit,
                            int indexLimit)
{
    if (vertices >= 0 && indices >= 0 && vertices <= vertexLimit && indices <= indexLimit) {
        return true;
    }
    if (command != _lastRefused) {
        _lastRefused = command;
        log("Renderer: a command of %zd vertices and %zd indices does not fit a batch of %d and %d: not drawn",
            vertices, indices, vertexLimit, indexLimit);
    }
    return false;
}

void Renderer::processQuadCommand(QuadCommand* command)
{
    flush3D();
    flushTriangles();
    const ssize_t quads = command->getQuadCount();
    if (!fitsOneBatch(command, quads * 4, quads * 6, QUAD_CAPACITY * 4, QUAD_CAPACITY * 6)) {
        return;
    }
    if (command->isSkipBatching()) {
        drawBatchedQuads();
    } else if (_numberQuads + quads > QUAD_CAPACITY) {
        drawBatchedQuads();
    }
    fillQuads(command);
    if (command->isSkipBatching()) {
        drawBatchedQuads();
    }
}

void Renderer::processStagedQuads(int32_t first, int32_t count, uint32_t material)
{
    flush3D();
    flushQuads();
    while (count > 0) {
        // Staged quads are single quads in the pattern: the limits are the
        // pattern's until other triangles joined the batch.
        const int vertexLimit = _trianglesAreQuads ? QUAD_CAPACITY * 4 : VERTEX_CAPACITY;
        const int indexLimit = _trianglesAreQuads ? QUAD_CAPACITY * 6 : INDEX_CAPACITY;
        const int room = std::min((vertexLimit - _filledVertex) / 4, (indexLimit - _filledIndex) / 6);
        if (room <= 0) {
            drawBatchedTriangles();
            continue;
        }
        const int taken = std::min(count, room);
        addToRuns(_triangleRuns, _stagedCommands[static_cast<size_t>(first)], material, int64_t{6} * taken);
        const int firstVertex = first * 4;
        if (_filledVertex == 0) {
            _batchInStaging = firstVertex;
        } else if (_batchInStaging < 0 || firstVertex != _batchInStaging + _filledVertex) {
            takeStagedBatch();
            std::memcpy(static_cast<void*>(&_verts[static_cast<size_t>(_filledVertex)]),
                        &_stagedVerts[static_cast<size_t>(firstVertex)],
                        sizeof(V3F_C4B_T2F) * 4 * static_cast<size_t>(taken));
        }
        if (!_trianglesAreQuads) {
            uint16_t* out = &_indices[static_cast<size_t>(_filledIndex)];
            for (int q = 0; q < taken; ++q, out += 6) {
                static const uint16_t pattern[6] = {0, 1, 2, 3, 2, 1};
                const auto offset = static_cast<uint16_t>(_filledVertex + q * 4);
                for (int i = 0; i < 6; ++i) {
                    out[i] = static_cast<uint16_t>(pattern[i] + offset);
                }
            }
        }
        _filledVertex += 4 * taken;
        _filledIndex += 6 * taken;
        first += taken;
        count -= taken;
    }
}

void Renderer::takeStagedBatch()
{
    if (_batchInStaging >= 0 && _filledVertex > 0) {
        std::memcpy(static_cast<void*>(_verts.get()), &_stagedVerts[static_cast<size_t>(_batchInStaging)],
                    sizeof(V3F_C4B_T2F) * static_cast<size_t>(_filledVertex));
    }
    _batchInStaging = -1;
}

void Renderer::processTrianglesCommand(TrianglesCommand* command)
{
    flush3D();
    flushQuads();
    const ssize_t vertices = command->getVertexCount();
    const ssize_t indices = command->getIndexCount();
    if (!fitsOneBatch(command, vertices, indices, VERTEX_CAPACITY, INDEX_CAPACITY)) {
        return;
    }
    const bool quad = isQuadPattern(command->getIndices(), vertices, indices);
    // Quads in the pattern alone fill the batch as far as the pattern goes;
    // once other triangles join, its indices are 16 bits and stop at
    // VERTEX_CAPACITY.
    const bool patternOnly = _trianglesAreQuads && quad;
    const int vertexLimit = patternOnly ? QUAD_CAPACITY * 4 : VERTEX_CAPACITY;
    const int indexLimit = patternOnly ? QUAD_CAPACITY * 6 : INDEX_CAPACITY;
    if (command->isSkipBatching() || _filledVertex + vertices > vertexLimit || _filledIndex + indices > indexLimit) {
        drawBatchedTriangles();
    }
    fillVerticesAndIndices(command, quad);
    if (command->isSkipBatching()) {
        drawBatchedTriangles();
    }
}

// ---- filling the batches ---------------------------------------------------------------------

void Renderer::fillQuads(const QuadCommand* command)
{
    addToRuns(_quadRuns, command, command->getMaterialID(), command->getQuadCount() * 6);
    const ssize_t count = command->getQuadCount() * 4;
    V3F_C4B_T2F* to = &_quadVerts[static_cast<size_t>(_numberQuads) * 4];
    if (count > 0) {
        std::memcpy(static_cast<void*>(to), command->getQuads(), sizeof(V3F_C4B_T2F) * static_cast<size_t>(count));
        transformPositions(command->getModelView(), to, count);
    }
    _numberQuads += static_cast<int>(command->getQuadCount());
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command, bool quadPattern)
{
    const ssize_t vertices = command->getVertexCount();
    const ssize_t indices = command->getIndexCount();
    addToRuns(_triangleRuns, command, command->getMaterialID(), indices);
    takeStagedBatch();
    V3F_C4B_T2F* to = &_verts[static_cast<size_t>(_filledVertex)];
    if (vertices > 0) {
        std::memcpy(static_cast<void*>(to), command->getVertices(), sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertices));
        transformPositions(command->getModelView(), to, vertices);
    }
    const unsigned short* from = command->getIndices();
    if (!(_trianglesAreQuads && quadPattern)) {
        if (_trianglesAreQuads) {
            // Quads so far: their indices are the quad pattern's first ones,
            // all below VERTEX_CAPACITY here.
            std::transform(_quadIndices.begin(), _quadIndices.begin() + _filledIndex, _indices.get(),
                           [](uint32_t index) { return static_cast<uint16_t>(index); });
            _trianglesAreQuads = false;
        }
        const auto offset = static_cast<uint16_t>(_filledVertex);
        uint16_t* out = &_indices[static_cast<size_t>(_filledIndex)];
        for (ssize_t i = 0; i < indices; ++i) {
            out[i] = static_cast<uint16_t>(from[i] + offset);
        }
    }
    _filledVertex += static_cast<int>(vertices);
    _filledIndex += static_cast<int>(indices);
}

// ---- drawing the batches -------------------------------------------------------------------

void Renderer::drawBatchedTriangles()
{
    if (_filledVertex > 0 && _filledIndex > 0 && !_triangleRuns.empty()) {
        GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
        const V3F_C4B_T2F* vertices =
            _batchInStaging >= 0 ? &_stagedVerts[static_cast<size_t>(_batchInStaging)] : _verts.get();
        GX_GL_CHECK(glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F) * _filledVertex),
                                    vertices));
        setupVertexLayout();
        if (_trianglesAreQuads) {
            // The quad pattern went up once and serves here as it stands.
            GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]));
        } else {
            GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
            GX_GL_CHECK(glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                                        static_cast<GLsizeiptr>(sizeof(uint16_t) * _filledIndex), _indices.get()));
        }

        drawRuns(this, _triangleRuns, _lastMaterialID, _trianglesAreQuads ? Indices::QUAD_PATTERN : Indices::OWN);
        GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
        GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
    _triangleRuns.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _trianglesAreQuads = true;
    _batchInStaging = -1;
}

void Renderer::drawBatchedQuads()
{
    if (_numberQuads > 0 && !_quadRuns.empty()) {
        GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]));
        GX_GL_CHECK(glBufferSubData(GL_ARRAY_BUFFER, 0,
                                    static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F) * 4 * _numberQuads),
                                    _quadVerts.get()));
        setupVertexLayout();
        // The quad index pattern went up once: quad k of the batch always
        // uses indices 6k to 6k+5.
        GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]));

        drawRuns(this, _quadRuns, _lastMaterialID, Indices::QUAD_PATTERN);
        GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
        GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
    _quadRuns.clear();
    _numberQuads = 0;
}

// ---- flushes ------------------------------------------------------------------------------------

void Renderer::flush()
{
    flush2D();
    flush3D();
}

void Renderer::flush2D()
{
    flushQuads();
    flushTriangles();
}

void Renderer::flush3D()
{
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::flushQuads()
{
    if (_numberQuads > 0 || !_quadRuns.empty()) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }
}

void Renderer::flushTriangles()
{
    if (_filledIndex > 0 || _filledVertex > 0 || !_triangleRuns.empty()) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
}

// ---- clearing and depth ---------------------------------------------------------------------------

void Renderer::clear()
{
    if (!_glViewAssigned) {
        return;
    }
    GX_GL_CHECK(glDepthMask(GL_TRUE));
    GX_GL_CHECK(glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a));
    GX_GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    GX_GL_CHECK(glDepthMask(GL_FALSE));
    if (RenderState::StateBlock* defaults = defaultState()) {
        defaults->setDepthWrite(false);
    }
}

void Renderer::setDepthTest(bool enable)
{
    if (_glViewAssigned) {
        RenderState::StateBlock* defaults = defaultState();
        if (enable) {
            GX_GL_CHECK(glClearDepth(1.0f));
            GX_GL_CHECK(glEnable(GL_DEPTH_TEST));
            GX_GL_CHECK(glDepthFunc(GL_LEQUAL));
            if (defaults != nullptr) {
                defaults->setDepthTest(true);
                defaults->setDepthFunction(RenderState::DEPTH_LEQUAL);
            }
        } else {
            GX_GL_CHECK(glDisable(GL_DEPTH_TEST));
            if (defaults != nullptr) {
                defaults->setDepthTest(false);
            }
        }
    }
    _isDepthTestFor2D = enable;
}

// ---- the visibility test --------------------------------------------------------------------------

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    Camera* camera = Camera::getVisitingCamera();
    if (scene == nullptr || camera == nullptr || camera != scene->getDefaultCamera()) {
        return true;
    }
    Rect visible(director->getVisibleOrigin(), director->getVisibleSize());

    const float hx = size.width / 2;
    const float hy = size.height / 2;
    Vec3 centre;
    transform.transformVector(hx, hy, 0.0f, 1.0f, &centre);
    const Vec2 onScreen = camera->projectGL(centre);

    // The half extents of the transformed rectangle along x and y.
    const float* m = transform.m;
    const float ex = std::max(std::fabs(m[0] * hx - m[4] * hy), std::fabs(m[0] * hx + m[4] * hy));
    const float ey = std::max(std::fabs(m[1] * hx - m[5] * hy), std::fabs(m[1] * hx + m[5] * hy));
    visible.origin.x -= ex;
    visible.origin.y -= ey;
    visible.size.width += 2 * ex;
    visible.size.height += 2 * ey;
    return visible.containsPoint(onScreen);
}

}  // namespace gx
