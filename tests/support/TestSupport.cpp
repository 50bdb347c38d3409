/*
 * Gives tests a self-removing folder, whole-file reads and writes, and shell commands whose
 * outcome comes back as one number.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "halvaron-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern names the real folder only after this call.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    _path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the program.
    std::filesystem::remove_all(_path, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return _path + "/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int runCommand(const std::string& commandLine)
{
    int status = std::system(commandLine.c_str());
    if (status == -1) {
        return -1;
    }
    // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int writeSilentOgg(const std::string& path)
{
    const std::string raw = path + ".raw";
    // 22050 / 10 is 2205 samples, at two bytes each 4410 zero bytes. writeFile also creates the
    // folder the .ogg goes into.
    writeFile(raw, std::string(22050 / 10 * 2, '\0'));
    const int status = runCommand("oggenc -Q -r -B 16 -C 1 -R 22050 -o '" + path + "' '" + raw + "'");
    std::filesystem::remove(raw);
    return status;
}

}  // namespace testsupport
