#pragma once
// The Windows file-access object: resources come from a "Resources" folder
// beside the executable, and the program writes into a folder named after the
// executable (without ".exe") in the user's local application data folder.
// Paths are UTF-8 with "/" separators; drive paths ("C:/", "C:\") and network
// paths ("\\server") are absolute.

#include <string>

#include "platform/GXFileUtils.h"

namespace gx {

class FileUtilsWin32 : public FileUtils {
public:
    FileUtilsWin32() = default;
    ~FileUtilsWin32() override;

    // Creates the writable folder (one level) when it is missing; answers its
    // path either way.
    std::string getWritablePath() const override;
    // Finds both folders from the executable's path; false when that path
    // cannot be read whole.
    [[nodiscard]] bool init() override;
    bool isAbsolutePath(const std::string& path) const override;

protected:
    // Relative paths are taken from the default resource root; folders count.
    bool isFileExistInternal(const std::string& filename) const override;

    // What getWritablePath answers; the base's setWritablePath does not change it.
    std::string _windowsWritablePath;
};

}  // namespace gx
