#pragma once
// Small shared macros of the engine.

#include <cassert>
#include <cstdio>

// Checks printf-style calls by the C99 rules the engine's formatting follows
// everywhere (%zu, %lld). MinGW's plain "printf" rules are those of the old
// Microsoft runtime, which its C++ library does not use.
#if defined(__MINGW32__)
#define GX_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(gnu_printf, formatIndex, firstArg)))
#else
#define GX_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#endif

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
