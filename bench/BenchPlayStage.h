#pragma once
// The play scene under a running scene of a 420 x 240 window, with the
// game's fonts baked from the repository's recipes into a folder of its own
// (removed at the end), for benchmarks of what the play scene shows. ready
// is false when there is no display or the fonts do not bake. beforeScene,
// when given, runs just before the play scene is made (settings the scene
// reads as it is made, such as its frame buffers).

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "halvaron_assets/FontBaker.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "play/GameScene.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"

struct BenchPlayStage {
    std::string folder;
    bool ready = false;

    explicit BenchPlayStage(const std::string& name, const std::function<void()>& beforeScene = {})
        : folder((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))).string())
    {
        gx::Director* director = gx::Director::getInstance();
        if (director->getOpenGLView() == nullptr) {
            gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 420, 240), 1.0f);
            if (view == nullptr) {
                return;
            }
            director->setOpenGLView(view);
        }
        const std::string source = std::string(HALVARON_FIXTURES_DIR) + "/../..";
        std::vector<assets::FontReport> reports;
        std::string error;
        std::filesystem::create_directories(folder);
        if (!assets::buildFonts(source + "/assets/fonts/fonts.txt", source + "/assets/data", folder, reports, error)) {
            return;
        }
        gx::FileUtils::getInstance()->addSearchPath(folder + "/", true);
        if (beforeScene) {
            beforeScene();
        }
        (void)GameScene::createScene(0);
        // Under a running scene, so that the actions of what it shows run.
        gx::Scene* scene = gx::Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        scene->addChild(GameScene::getMainScene());
        ready = true;
    }

    ~BenchPlayStage()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    BenchPlayStage(const BenchPlayStage&) = delete;
    BenchPlayStage& operator=(const BenchPlayStage&) = delete;
};
