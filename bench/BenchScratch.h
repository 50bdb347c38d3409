#pragma once
// A folder of a benchmark's own under the temporary folder, removed with
// everything in it at the end; ok() is false when none could be made (the
// benchmark then skips with an error rather than writing elsewhere).

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace benchsupport {

class Scratch {
public:
    // The folder is named "halvaron-<name>-" and six random characters.
    explicit Scratch(const std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("halvaron-" + name + "-XXXXXX")).string();
        _path = mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
    }
    ~Scratch()
    {
        if (!_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(_path, ec);
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string file(const std::string& name) const { return _path + "/" + name; }
    bool ok() const { return !_path.empty(); }

private:
    std::string _path;
};

}  // namespace benchsupport
