#pragma once
// What the fuzz targets share. Each target is one file defining
// LLVMFuzzerTestOneInput (and, when it needs set-up, LLVMFuzzerInitialize);
// scripts/fuzz.sh links it with libFuzzer, and the test build links it with
// ReplayMain.cpp, which feeds it every file of its corpus.
//
// A target aborts when its reader breaks a promise (the oracle); the
// sanitizers catch the memory and arithmetic faults.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// A folder of this process's own, made on first use and removed at exit,
// for readers that only take files.
const std::string& scratchDir();
// Writes the bytes to scratchDir()/name and returns the path.
std::string writeScratch(const std::string& name, const uint8_t* data, size_t size);
// Aborts with the message when the promise does not hold: a finding.
void require(bool promise, const char* what);

}  // namespace fuzzsupport

namespace fuzzsupport {

// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace fuzzsupport
