#pragma once
// A fresh game shell for each test: an empty save tree whose file lies in
// a folder of its own, which is also the only place data files are found;
// slot 0 current; an empty binding table.

#include <gtest/gtest.h>

#include <string>

#include "play/Game.h"
#include "play/Game_testing.h"
#include "play/Input.h"
#include "base/ValTree.h"
#include "platform/GXFileUtils.h"
#include "support/TestSupport.h"

namespace gametest {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Game::setSavePath(_root.file("Saves.txt"));
        Game::getSaves().clear();
        Game::setSaveGameIndex(0);
        GameLocal::settingsDirty = false;
        GameLocal::alwaysSendReport = false;
        GameLocal::languageCodes.clear();
        Input::clearBindings(0);
        Input::clearBindings(1);
        Input::clearInvertedAxes();
        gx::FileUtils* files = gx::FileUtils::getInstance();
        files->setSearchPaths({_root.path() + "/"});
        files->purgeCachedEntries();
    }

    // Writes a data file where the engine's file access finds it.
    void writeData(const std::string& name, const std::string& text)
    {
        testsupport::writeFile(_root.file(name), text);
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }

    std::string savedText() const { return testsupport::readFile(_root.file("Saves.txt")); }

    // The save file as written, read back as plain tree text (slots left
    // encoded).
    ValTree savedTree() const
    {
        ValTree tree;
        tree.parseData(savedText());
        return tree;
    }

    // The save file read back the way the next start reads it.
    void restart()
    {
        Game::getSaves().clear();
        ASSERT_TRUE(Game::readSaveFile());
    }

    testsupport::TempDir _root;
};

// The text of a tree (or subtree without its own line).
inline std::string textOf(const ValTree& node)
{
    ValTree body = node;
    body.set("", "");
    std::string text;
    body.write(text);
    return text;
}

}  // namespace gametest
