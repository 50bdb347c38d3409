// Program entry of the Linux build. The game takes no command-line options;
// the arguments only serve to find the game root.
#include <csignal>

#include "Kit_display.h"
#include "Kit_files.h"
#include "Kit_log.h"
#include "Kit_platform.h"
#include "Tick.h"
#include "linux/KitServices.h"
#include "platform/GXApplication.h"
#include "platform/GXGLView.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"

namespace {

// Only records the request: the frame loop acts on it on the main thread,
// where ending the director is safe.
void term(int)
{
    Kit::requestExit();
}

// The least application the engine's loop runs until the game shell takes
// its place: it opens the log, keeps the loop turning and leaves cleanly.
class Launcher : public gx::Application {
public:
    ~Launcher() override
    {
        Kit::onExit();
        Kit::log("Game exiting cleanly");
        Kit::logClose();
    }
    bool applicationDidFinishLaunching() override
    {
        Kit::logOpen();
        Kit::log("%s %s on %s", Kit::getProductName(), Kit::getProductVersion(), Kit::getOSVersion());
        // The game shell will size the window from its settings; until then a
        // 720p window with the game's eight-bit colour and alpha, no depth.
        gx::GLContextAttrs attrs = {8, 8, 8, 8, 0, 0};
        gx::GLView::setGLContextAttrs(attrs);
        gx::GLViewImpl* view = gx::GLViewImpl::createWithRect(Kit::getProductName(), gx::Rect(0, 0, 1280, 720), 1.0f);
        if (view == nullptr) {
            // The window's own failure message has been shown and logged.
            return false;
        }
        gx::Director::getInstance()->setOpenGLView(view);
        view->setDesignResolutionSize(420, 240, gx::ResolutionPolicy::SHOW_ALL);
        Kit::watchForExit();
        // The run's one scene, driven by the fixed-step clock.
        gx::Scene* scene = gx::Scene::create();
        Tick::scheduleUpdate(scene);
        Kit::runScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

}  // namespace

int main(int argc, char** argv)
{
    struct sigaction action = {};
    action.sa_handler = term;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);

    Kit::setArchiveFilename("Assets.zp");
    Kit::autoSetGameRoot(argc, argv);
    Kit::writeDesktopEntry(Kit::getHomeFolder(), Kit::getExecutablePath(), Kit::getGameRoot());

    Launcher app;
    return gx::Application::getInstance()->run();
}
