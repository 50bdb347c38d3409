#pragma once
// The shared program states: one per program, made on first request and held
// (one reference each) until removed or until the director resets, which
// destroys the cache after the program cache.
//
// Main (GL) thread only.

#include <unordered_map>

namespace gx {

class GLProgram;
class GLProgramState;

class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Releases every state and forgets the cache; the next getInstance starts empty.
    static void destroyInstance();

    // The program's state; the cache keeps its reference (not autoreleased).
    // Null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);
    // Drops the states nobody but the cache holds.
    void removeUnusedGLProgramState();
    void removeAllGLProgramState();

    GLProgramStateCache() = default;
    ~GLProgramStateCache();
    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

private:
    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

}  // namespace gx
