#pragma once
// Small shared macros of the engine.

#include <cassert>
#include <cstdio>

namespace gx {
// Engine objects are shared through reference counts, never copied.
#define GX_DISALLOW_COPY_AND_ASSIGN(Type) \
    Type(const Type&) = delete;           \
    Type& operator=(const Type&) = delete;

// An assert is a message to the caller: what went wrong and what to do instead.
// The condition is evaluated once, so it may have effects or cost; debug
// builds stop at a failed one, release builds print the message and go on.
#define GX_ASSERT(cond, msg)                                                                         \
    do {                                                                                             \
        if (!(cond)) {                                                                               \
            std::fprintf(stderr, "Assert failed: %s (%s:%d: %s)\n", msg, __FILE__, __LINE__, #cond); \
            assert(!"GX_ASSERT");                                                                    \
        }                                                                                            \
    } while (0)

#define GX_SAFE_RELEASE(p) \
    do {                   \
        if (p) {           \
            (p)->release(); \
        }                  \
    } while (0)
#define GX_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
#define GX_SAFE_RETAIN(p) \
    do {                  \
        if (p) {          \
            (p)->retain(); \
        }                 \
    } while (0)
#define GX_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)
}  // namespace gx
