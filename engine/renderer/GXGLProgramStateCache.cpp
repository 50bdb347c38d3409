/*
 * Makes a program state the first time a program is asked for, keeps it in a map keyed by the
 * program's address with one reference held per state, and gives that reference back on removal or
 * when the lazily built instance is destroyed.
 */
#include "renderer/GXGLProgramStateCache.h"

#include "renderer/GXGLProgramState.h"

namespace gx {

namespace {
GLProgramStateCache* s_instance = nullptr;
}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (s_instance == nullptr) {
        s_instance = new GLProgramStateCache();
    }
    return s_instance;
}

void GLProgramStateCache::destroyInstance()
{
    // Deleting null does nothing, so calling this before any getInstance has no effect.
    delete s_instance;
    s_instance = nullptr;
}

GLProgramStateCache::~GLProgramStateCache()
{
    removeAllGLProgramState();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (program == nullptr) {
        return nullptr;
    }
    auto found = _glProgramStates.find(program);
    if (found != _glProgramStates.end()) {
        return found->second;
    }
    auto* state = new GLProgramState();
    state->init(program);
    _glProgramStates.emplace(program, state);
    return state;
}

void GLProgramStateCache::removeUnusedGLProgramState()
{
    for (auto it = _glProgramStates.begin(); it != _glProgramStates.end();) {
        if (it->second->getReferenceCount() == 1) {
            // Release comes before erase, while the iterator still leads to the state; erase then
            // returns the next valid position.
            it->second->release();
            it = _glProgramStates.erase(it);
        } else {
            ++it;
        }
    }
}

void GLProgramStateCache::removeAllGLProgramState()
{
    for (auto& entry : _glProgramStates) {
        entry.second->release();
    }
    _glProgramStates.clear();
}

}  // namespace gx
