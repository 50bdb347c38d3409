#pragma once
// Helpers shared by the test programs.

#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string _path;
};

// Whole-file helpers that do not go through the engine, so they can check it.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Runs a shell command line (for tools such as zip or python3 that make
// fixtures); returns its exit status.
int runCommand(const std::string& commandLine);
// A tenth of a second of silence, mono at 22050 Hz, encoded by oggenc into
// the .ogg file at path (the sound layer plays "Name.wav" as "Name.ogg");
// oggenc's exit status.
int writeSilentOgg(const std::string& path);

}  // namespace testsupport
