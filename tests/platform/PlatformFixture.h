#pragma once
// Shared by the file-access tests: a temporary folder with HOME and
// XDG_CONFIG_HOME pointed into it, and a freshly installed file-access object
// that is destroyed after the test.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/GXFileUtils-linux.h"
#include "runtime/GXConsole.h"
#include "support/TestSupport.h"

namespace platformtest {

// Sets (or with null, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name)
    {
        const char* old = std::getenv(name);
        _hadValue = old != nullptr;
        if (_hadValue) {
            _old = old;
        }
        set(value);
    }
    ~ScopedEnv()
    {
        set(_hadValue ? _old.c_str() : nullptr);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const char* value)
    {
        if (value != nullptr) {
            setenv(_name.c_str(), value, 1);
        } else {
            unsetenv(_name.c_str());
        }
    }

private:
    std::string _name;
    std::string _old;
    bool _hadValue = false;
};

// Makes the protected steps of a lookup reachable from tests.
class OpenFileUtils : public gx::FileUtilsLinux {
public:
    using gx::FileUtilsLinux::getNewFilename;
    using gx::FileUtilsLinux::getPathForFilename;
    using gx::FileUtilsLinux::isDirectoryExistInternal;
    using gx::FileUtilsLinux::isFileExistInternal;
};

class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _files = new OpenFileUtils();
        ASSERT_TRUE(_files->init());
        gx::FileUtils::setDelegate(_files);
        _files->setDefaultResourceRootPath(_dir.file("res/"));
        _files->setSearchPaths({});
    }
    void TearDown() override { gx::FileUtils::destroyInstance(); }

    // Writes a file below the temporary folder; returns its path.
    std::string put(const std::string& name, const std::string& bytes)
    {
        const std::string path = _dir.file(name);
        testsupport::writeFile(path, bytes);
        return path;
    }

    testsupport::TempDir _dir;
    ScopedEnv _home{"HOME", (_dir.path() + "/home").c_str()};
    ScopedEnv _config{"XDG_CONFIG_HOME", (_dir.path() + "/config").c_str()};
    OpenFileUtils* _files = nullptr;
};

// Collects the engine's log lines while it lives.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        gx::setLogSink(&LogCapture::record);
    }
    ~LogCapture() { gx::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    static void record(const char* line) { lines().emplace_back(line); }
};

// Names the cases of a parameterised table after their `name` field, so the
// test list reads "Image/BadFiles.X/png_cut_short_0" and stays the same from
// run to run.
struct CaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        std::string id;
        for (const char* c = info.param.name; *c != '\0'; ++c) {
            id += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return id + "_" + std::to_string(info.index);
    }
};

// Bytes that no compressor shrinks, the same for the same seed.
inline std::string randomBytes(size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng());
    }
    return bytes;
}

// Runs a test-side command and fails the test when it does not succeed.
inline void run(const std::string& commandLine)
{
    ASSERT_EQ(testsupport::runCommand(commandLine), 0) << commandLine;
}

}  // namespace platformtest
