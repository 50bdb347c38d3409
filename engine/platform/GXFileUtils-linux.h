#pragma once
// The Linux file-access object: resources come from a "Resources" folder
// beside the executable, and the program writes into a folder named after the
// executable inside the user's configuration folder ($XDG_CONFIG_HOME, else
// $HOME/.config).

#include <string>

#include "platform/GXFileUtils.h"

namespace gx {

class FileUtilsLinux : public FileUtils {
public:
    FileUtilsLinux() = default;
    ~FileUtilsLinux() override;

    // Creates the writable folder (one level) when it is missing; answers its
    // path either way.
    std::string getWritablePath() const override;
    // Finds both folders from the executable's path; false when that path
    // cannot be read whole.
    [[nodiscard]] bool init() override;

protected:
    // Relative paths are taken from the default resource root; folders count.
    bool isFileExistInternal(const std::string& filename) const override;

    // What getWritablePath answers; the base's setWritablePath does not change it.
    std::string _linuxWritablePath;
};

}  // namespace gx
