#pragma once
// The menu screens on a real context with a player's buttons: a scene with a
// parent to build in, local player 0 with an input component, the hand
// clock, a save file and data files of the test's own (strings files among
// them), and steps that press and release buttons as the input system does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "MenuSteps.h"
#include "base/ValTree.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "front/Interface.h"
#include "front/Interfaces.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "play/Input.h"
#include "actions/GXActionManager.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"

namespace gltest {

class MenuScreenFixture : public GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        testsupport::useHandClock(true);
        testsupport::fakeNow = 64;
        Interfaces::resetButtonRepeat();
        Interfaces::resetFirstVisitValues();
        _scene = gx::Scene::create();
        gx::Director::getInstance()->runWithScene(_scene);
        _parent = gx::Node::create();
        _parent->setContentSize(gx::Size(400, 240));
        _scene->addChild(_parent);
        _eid = Entity::create();
        Entity::addComponent(InputComponent::cid, _eid, new InputComponent(0, 0));
        Game::setMyPlayerEid(_eid, 0);
        Game::getSaves().clear();
        Game::setSavePath(_dir.file("Saves.txt"));
        Input::clearBindings(0);
        Input::clearBindings(1);
        gx::FileUtils* files = gx::FileUtils::getInstance();
        _searchPaths = files->getSearchPaths();
        files->setSearchPaths({_dir.path() + "/"});
        files->purgeCachedEntries();
    }
    void TearDown() override
    {
        Interface::get()->clear(0);
        gx::Director::getInstance()->getActionManager()->removeAllActions();
        Interface::get()->cooldown = 0;
        Game::setMyPlayerEid(0, 0);
        Entity::destroyNow(_eid);
        Interfaces::resetButtonRepeat();
        testsupport::useHandClock(false);
        Input::resetHeldKeyCode();
        Input::clearBindings(0);
        Input::clearBindings(1);
        Game::getSaves().clear();
        Game::setSavePath("");
        // No strings stay loaded for the tests after this one, and the
        // fonts are English again.
        writeData("Strings-en.txt", "");
        Game::loadStrings("en");
        Game::setFonts("en");
        GameLocal::settingsDirty = false;
        GameLocal::languageCodes.clear();
        gx::FileUtils* files = gx::FileUtils::getInstance();
        files->setSearchPaths(_searchPaths);
        files->purgeCachedEntries();
        GLStateFixture::TearDown();
    }
    // A data file where the game's file access finds it.
    void writeData(const std::string& name, const std::string& text)
    {
        testsupport::writeFile(_dir.file(name), text);
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }
    InputComponent& input() { return Entity::getWritable<InputComponent>(_eid); }
    bool step(std::vector<ButtonType> down) { return menuStep(input(), down); }
    bool tap(ButtonType b) { return menuTap(input(), b, 0.5); }
    // The text of the file as written.
    std::string savedSetting(const std::string& name) const
    {
        ValTree tree;
        tree.parseData(testsupport::readFile(_dir.file("Saves.txt")));
        return tree.getChild("settings-" + Game::getPlatformCode()).getChild(name).getStr();
    }

    testsupport::TempDir _dir;
    std::vector<std::string> _searchPaths;
    gx::Scene* _scene = nullptr;
    gx::Node* _parent = nullptr;
    uint32_t _eid = 0;
};

}  // namespace gltest
