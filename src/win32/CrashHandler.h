#pragma once
// The Windows build's crash handler: a fault on the main thread is written
// into "Log.txt" as a description and a stack trace (win32/CrashReport.h),
// a minidump is asked of the community library, and the process ends with
// -1. Windows only.

namespace CrashHandler {

// Installs the handler for the calling thread, which is taken as the main
// thread, and keeps stack in reserve on it so that even a stack overflow can
// be reported. Call first thing in the entry point.
void install();

}  // namespace CrashHandler
