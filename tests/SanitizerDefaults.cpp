// Sanitizer settings for every test program, built into each one (the runtime
// looks these functions up by name when the program starts).

extern "C" {

// intercept_tls_get_addr=0: the runtime keeps no record of its own of the
// thread-local blocks of libraries loaded at run time (Mesa's driver has
// some). That record guesses a block's size from a header that this C
// library no longer writes: for a block that starts 16 bytes into a page it
// reads the allocator's chunk header instead, and the leak check at exit then
// scans a made-up range and crashes ("Tracer caught signal 11"). The blocks
// are ordinary heap blocks that the thread's static TLS leads to, so the leak
// check still scans them.
// With the record off, a program that ends while Mesa's shader-cache writer
// thread is busy ends cleanly too, so the cache stays on: a shader compiled
// once serves every later program of the suite (see test.sh).
const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0";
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
