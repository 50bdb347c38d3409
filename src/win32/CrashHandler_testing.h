#pragma once
// What the crash handler's tests reach beyond installing it.

namespace CrashHandlerTesting {

// The steps of the stack trace that may not be had: the symbol handler does
// not start, the process's modules cannot be listed, or the first module has
// no image headers to read the machine type from.
enum class Unavailable { nothing, symbolHandler, moduleList, imageHeaders };

// While set, that step fails as it would on such a system: the report then
// holds the description alone, and the minidump is still asked for.
void setUnavailable(Unavailable step);

}  // namespace CrashHandlerTesting
