#pragma once
// Points the engine's writable folder into a temporary folder for one scope:
// XDG_CONFIG_HOME is set there and a fresh file-access object is made, so the
// writable path becomes <temporary folder>/<test program>/. Both are put back
// when the object goes.

#include <cstdlib>
#include <string>

#include "platform/GXFileUtils.h"
#include "support/TestSupport.h"

namespace testsupport {

class ScopedWritablePath {
public:
    ScopedWritablePath()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        _hadOld = old != nullptr;
        if (_hadOld) {
            _old = old;
        }
        setenv("XDG_CONFIG_HOME", _dir.path().c_str(), 1);
        gx::FileUtils::destroyInstance();
        _path = gx::FileUtils::getInstance()->getWritablePath();
    }
    ~ScopedWritablePath()
    {
        if (_hadOld) {
            setenv("XDG_CONFIG_HOME", _old.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        gx::FileUtils::destroyInstance();
    }
    ScopedWritablePath(const ScopedWritablePath&) = delete;
    ScopedWritablePath& operator=(const ScopedWritablePath&) = delete;

    // The writable path, ending in "/".
    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + name; }

private:
    TempDir _dir;
    std::string _old;
    bool _hadOld = false;
    std::string _path;
};

}  // namespace testsupport
