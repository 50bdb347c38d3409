// Sanitizer settings for every test program, built into each one (the runtime
// looks these functions up by name when the program starts).

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// The GL driver is loaded and unloaded at run time. Once unloaded, what it
// still holds at exit has no module name, so the suppressions below cannot
// match it and the leak check fails on the driver's memory. Sanitized
// programs therefore never unload a library: this definition, exported from
// the program, takes the place of the C library's for every library.
int dlclose(void*)
{
    return 0;
}

// Leaks inside system libraries only; our own code is never suppressed.
const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglfw.so\n";
}

}  // extern "C"
