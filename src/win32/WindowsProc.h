#pragma once
// Functions found at run time (in a module, or in the current GL context),
// typed as the caller declares them. Null when missing.

#include <windows.h>

namespace Kit {

// Through a function type without parameters: the API hands back a generic
// function pointer, and this is the cast the compiler accepts as intended.
template <typename Fn>
Fn procAs(FARPROC proc)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

template <typename Fn>
Fn moduleProc(HMODULE module, const char* name)
{
    return module != nullptr ? procAs<Fn>(GetProcAddress(module, name)) : nullptr;
}

template <typename Fn>
Fn glProc(const char* name)
{
    return procAs<Fn>(reinterpret_cast<FARPROC>(wglGetProcAddress(name)));
}

}  // namespace Kit
