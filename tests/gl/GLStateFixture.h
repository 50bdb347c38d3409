#pragma once
// GL tests of the state layer: a window of its own, a state cache that knows
// nothing yet, and the objects a test autoreleased freed while their context
// still exists (the base teardown closes the window).

#include <GL/glew.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>

#include "GLFixture.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXAutoreleasePool.h"

namespace gltest {

// The 2D texture bound on a unit, read without leaving another unit active
// behind the state cache's back.
inline GLuint boundTexture(GLenum unit)
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(unit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
}

inline GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Mesa unloads its driver when the last context goes, before the leak check
// at exit: what the driver still holds would then be reported against
// addresses no library owns, past the suppressions for the driver. Marking
// the loaded driver libraries never-unload keeps the blame on them.
inline void keepGLDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr)) {
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

class GLStateFixture : public GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(64, 64), nullptr);
        keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        forgetLines();  // opening the window logs its GL version
    }
    void TearDown() override
    {
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }

    // GL calls the state layer makes while `work` runs.
    template <typename Work>
    uint64_t callsDuring(Work&& work)
    {
        const uint64_t before = gx::GL::getCallCount();
        work();
        return gx::GL::getCallCount() - before;
    }

};

}  // namespace gltest
