#pragma once
// What a piece of game code writes to "Log.txt": the body runs in a forked
// child (the log takes over the process's standard streams) with the game
// root in a fresh folder, and the log's text comes back.

#include <string>

#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "support/InChild.h"
#include "support/TestSupport.h"

namespace gametest {

template <typename Body>
std::string capturedLog(Body body)
{
    testsupport::TempDir root;
    const int status = inChild([&] {
        Kit::setGameRoot(root.path());
        Kit::logOpen();
        body();
        Kit::logClose();
    });
    if (status != 0) {
        return "child failed with status " + std::to_string(status);
    }
    return testsupport::readFile(root.file("Log.txt"));
}

}  // namespace gametest
