// Program entry of the Linux build. The game takes no command-line options;
// the arguments only serve to find the game root.
#include <csignal>

#include "GXApplication.h"
#include "GXDirector.h"
#include "GXGLView.h"
#include "Kit.h"
#include "KitServices.h"

namespace {

// Only records the request: the frame loop acts on it on the main thread,
// where ending the director is safe.
void term(int)
{
    Kit::requestExit();
}

// Stands in for the game's window until the game shell opens one: it draws
// nothing, and closes when the director ends.
class WindowlessView : public gx::GLView {
public:
    static WindowlessView* create()
    {
        auto* view = new WindowlessView();
        view->setFrameSize(420, 240);
        view->setDesignResolutionSize(420, 240, gx::ResolutionPolicy::SHOW_ALL);
        view->autorelease();
        return view;
    }
    void end() override
    {
        _open = false;
        release();
    }
    bool isOpenGLReady() override { return _open; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    bool windowShouldClose() override { return !_open; }

private:
    bool _open = true;
};

// The least application the engine's loop runs until the game shell takes
// its place: it opens the log, keeps the loop turning and leaves cleanly.
class Launcher : public gx::Application {
public:
    ~Launcher() override
    {
        Kit::log("Game exiting cleanly");
        Kit::logClose();
    }
    bool applicationDidFinishLaunching() override
    {
        Kit::logOpen();
        Kit::log("%s %s on %s", Kit::getProductName(), Kit::getProductVersion(), Kit::getOSVersion());
        gx::Director::getInstance()->setOpenGLView(WindowlessView::create());
        Kit::watchForExit();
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
