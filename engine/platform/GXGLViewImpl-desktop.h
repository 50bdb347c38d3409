#pragma once
// gx::GLViewImpl: the desktop window. One GLFW window with an OpenGL 2.0
// context, made once at start-up, presented by the director every frame. It
// turns GLFW's input and window callbacks into engine events: keys into
// EventKeyboard (one pressed, one released per stroke), mouse buttons,
// movement and the wheel into EventMouse, and the left button into touch 0.

#include <string>

#include "platform/GXGLView.h"
#include "runtime/GXEventKeyboard.h"

struct GLFWwindow;
struct GLFWmonitor;
struct GLFWvidmode;

namespace gx {

class GLViewImpl : public GLView {
public:
    // Each gives an autoreleased view with its window, or null when the
    // window could not be made (the player has been told why, in one log
    // line too). Without a display GLFW cannot start, and every create
    // fails with GLFW's reason.
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);
    // Full screen on the primary monitor, in its current video mode.
    static GLViewImpl* createWithFullScreen(const std::string& viewName);
    static GLViewImpl* createWithFullScreen(const std::string& viewName, const GLFWvidmode& videoMode,
                                            GLFWmonitor* monitor);

    ~GLViewImpl() override;

    // ---- frame
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    bool windowShouldClose() override;
    // Runs GLFW's callbacks, on this thread.
    void pollEvents() override;
    // The context is made current with the window and lives as long as it.
    bool hasGLContext() const override { return _mainWindow != nullptr; }

    void setFrameSize(float width, float height) override;
    void setFrameZoomFactor(float zoomFactor) override;
    float getFrameZoomFactor() const override { return _frameZoomFactor; }
    void setCursorVisible(bool isVisible) override;
    int getRetinaFactor() const override { return _retinaFactor; }

    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;
    Rect getScissorRect() const override;

    // Resizes the window to the frame size, the pixel density and the zoom.
    void updateFrameSize();
    // Loads GL's entry points for the current context; false (and the player
    // told why) when they cannot be loaded.
    [[nodiscard]] bool initGlew();

    GLFWwindow* getWindow() const { return _mainWindow; }
    GLFWmonitor* getMonitor() const { return _monitor; }
    // The text of the latest GLFW error ("" when there was none).
    const std::string& getLastGLFWError() const { return _glfwError; }
    bool isCaptured() const { return _captured; }
    // Whether the window has the keyboard focus, as the window system last said.
    bool isWindowFocused() const { return _windowFocused; }

    // The engine key code of a GLFW key: KEY_NONE for a key the window does not map.
    static EventKeyboard::KeyCode keyCodeForGLFWKey(int glfwKey);

    // ---- GLFW's callbacks (GLFWEventHandler forwards them to the live view)
    void onGLFWError(int errorID, const char* errorDesc);
    void onGLFWMouseCallBack(GLFWwindow* window, int button, int action, int modify);
    void onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y);
    void onGLFWMouseScrollCallback(GLFWwindow* window, double x, double y);
    void onGLFWKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    void onGLFWCharCallback(GLFWwindow* window, unsigned int character);
    void onGLFWWindowPosCallback(GLFWwindow* window, int x, int y);
    void onGLFWframebuffersize(GLFWwindow* window, int w, int h);
    void onGLFWWindowSizeFunCallback(GLFWwindow* window, int width, int height);
    void onGLFWWindowIconifyCallback(GLFWwindow* window, int iconified);
    void onGLFWWindowFocusCallback(GLFWwindow* window, int focused);

    GX_DISALLOW_COPY_AND_ASSIGN(GLViewImpl)

protected:
    GLViewImpl();

    // Each fails (false) at once when GLFW did not start, with one log line
    // that gives GLFW's reason, shown to the player as a window failure.
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);
    bool initWithFullscreen(const std::string& viewName, const GLFWvidmode& videoMode, GLFWmonitor* monitor);
    // The hints of a first attempt at the window: a 2.0 context and the
    // process-wide colour, depth and stencil bits.
    virtual void applyWindowHints();
    // glewInit for the current context: GLEW's status code (GLEW_OK or an error).
    virtual unsigned int startGLEW();

    // Whether glfwInit succeeded for this view; when not, tells the player
    // why (the message box's log line) and answers false.
    bool checkGLFWStarted();

    // Frame pixels (origin top left) to design points (origin bottom left).
    float cursorX() const;
    float cursorY() const;

    bool _captured = false;
    bool _isInRetinaMonitor = false;
    int _retinaFactor = 1;
    float _frameZoomFactor = 1.0f;
    // Null after end(), while the window lives on until the destructor.
    GLFWwindow* _mainWindow = nullptr;
    GLFWwindow* _ownWindow = nullptr;
    GLFWmonitor* _monitor = nullptr;
    std::string _glfwError;
    bool _glfwStarted = false;
    float _mouseX = 0.0f;
    float _mouseY = 0.0f;
    bool _windowFocused = false;
};

// GLFW calls these; each forwards to the live view and does nothing without one.
class GLFWEventHandler {
public:
    static void onGLFWError(int errorID, const char* errorDesc);
    static void onGLFWMouseCallBack(GLFWwindow* window, int button, int action, int modify);
    static void onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y);
    static void onGLFWMouseScrollCallback(GLFWwindow* window, double x, double y);
    static void onGLFWKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onGLFWCharCallback(GLFWwindow* window, unsigned int character);
    static void onGLFWWindowPosCallback(GLFWwindow* window, int x, int y);
    static void onGLFWframebuffersize(GLFWwindow* window, int w, int h);
    static void onGLFWWindowSizeFunCallback(GLFWwindow* window, int width, int height);
    static void onGLFWWindowIconifyCallback(GLFWwindow* window, int iconified);
    static void onGLFWWindowFocusCallback(GLFWwindow* window, int focused);

    static void setGLViewImpl(GLViewImpl* view) { _view = view; }
    static GLViewImpl* getGLViewImpl() { return _view; }

private:
    static GLViewImpl* _view;
};

}  // namespace gx
