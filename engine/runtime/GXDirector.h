#pragma once
// The director runs the engine's frames: it owns the scheduler, the action
// manager, the event dispatcher and the renderer, keeps the scene stack and the
// running scene, measures each frame's delta time and draws one frame per
// main-loop call. Everything of a frame happens on the main thread.
//
// Map of GXDirector.cpp: creation and defaults; the frame and its timing;
// animation state; the scene stack; ending and restarting; matrix stacks and
// the view.

#include <stack>
#include <sys/time.h>
#include <vector>

#include "renderer/GXGeometry.h"
#include "renderer/GXMat4.h"
#include "renderer/GXVec2.h"
#include "runtime/GXRef.h"

namespace gx {

class ActionManager;
class Console;
class Configuration;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class TextureCache;
class Scene;
class Scheduler;
struct Color4F;

namespace experimental {
class FrameBuffer;
}

enum class MATRIX_STACK_TYPE { MATRIX_STACK_MODELVIEW = 0, MATRIX_STACK_PROJECTION = 1, MATRIX_STACK_TEXTURE = 2 };

class Director : public Ref {
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;
    // After the frame's buffers were swapped: the frame is on screen.
    static const char* EVENT_AFTER_SWAP;
    static const char* EVENT_BEFORE_UPDATE;

    enum class Projection { _2D = 0, _3D = 1, CUSTOM = 2, DEFAULT = _3D };

    // The one director; made (and initialised) on first use, and again after end().
    static Director* getInstance();

    ~Director() override;
    virtual bool init();

    // ---- frame
    virtual void mainLoop() = 0;
    void drawScene();
    void calculateDeltaTime();
    float getDeltaTime() const { return _deltaTime; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    unsigned int getTotalFrames() const { return _totalFrames; }

    // ---- animation
    float getAnimationInterval() const { return _animationInterval; }
    virtual void setAnimationInterval(float interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // ---- scenes
    Scene* getRunningScene() const { return _runningScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    void setNextScene();
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    size_t getSceneStackSize() const { return _scenesStack.size(); }

    // ---- ending
    // The next main loop tears the director down.
    void end();
    // The next main loop rebuilds the director's services.
    void restart();
    void reset();
    void purgeDirector();
    void restartDirector();

    // ---- services
    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    // A new, empty texture cache (the old one, if any, is dropped first).
    void initTextureCache();
    // Ends the cache's loader thread and drops the cache.
    void destroyTextureCache();
    // Drops the textures nobody else holds, logs what stays cached and
    // forgets the file utilities' cached lookups.
    void purgeCachedData();
    Console* getConsole() const { return _console; }
    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }

    // ---- matrix stacks
    void initMatrixStack();
    void resetMatrixStack();
    void pushMatrix(MATRIX_STACK_TYPE type);
    // pushMatrix and loadMatrix in one step, as every node's visit does.
    void pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;

    // ---- view and sizes
    GLView* getOpenGLView() const { return _openGLView; }
    // Attaches the window: reads the GPU's capabilities, sets the GL defaults
    // and the projection, readies the renderer and lets events through.
    void setOpenGLView(GLView* openGLView);
    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    // Blending for premultiplied alpha, no depth test, and the projection again.
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    // The colour every frame starts from.
    void setClearColor(const Color4F& clearColor);
    void setViewport();
    // The GL view's design resolution changed: the window size follows it.
    void designResolutionChanged(const Size& designResolution);
    // Height of the 3D camera's eye above the plane z = 0.
    float getZEye() const;
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    // Window coordinates (origin top left) to scene coordinates (origin bottom
    // left), and back. Both need a view.
    Vec2 convertToGL(const Vec2& point);
    Vec2 convertToUI(const Vec2& point);

    // ---- statistics
    // Smoothed time from a frame's start to its buffer swap.
    void calculateMPF();
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // Raised when the statistics labels must be rebuilt: a new view, a new
    // design resolution or a new content scale factor.
    bool statsLabelsNeedUpdate() const { return _isStatusLabelUpdated; }
    // Queues the three statistics lines for this frame (rebuilding them first
    // when needed) and refreshes their texts: the frame rate at most ten
    // times a second, the renderer's counts when they change.
    void showStats();
    // (Re)builds the lines from the built-in glyph image, keeping their texts.
    void createStatsLabel();
    // The built-in glyph image: its PNG bytes and their number.
    static void getFPSImageData(unsigned char** datapointer, ssize_t* length);
    // The lines, bottom to top: frame rate, draw calls, vertices (null until
    // the first display).
    LabelAtlas* getFPSLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }

    GX_DISALLOW_COPY_AND_ASSIGN(Director)

protected:
    Director() = default;
    void setDefaultValues();
public:
    // The wall clock the frame timing reads (gettimeofday unless a test replaces
    // it). Answers false when the clock cannot be read.
    typedef bool (*ClockFunction)(struct timeval* now);
    static void setClock(ClockFunction clock);

protected:
    static bool readClock(struct timeval* now);

    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterSwap = nullptr;

    float _deltaTime = 0.0f;
    GLView* _openGLView = nullptr;

    float _animationInterval = 1.0f / 60;
    float _oldAnimationInterval = 1.0f / 60;
    bool _displayStats = false;
    bool _paused = false;
    unsigned int _totalFrames = 0;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    std::vector<Scene*> _scenesStack;

    struct timeval* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    float _secondsPerFrame = 1.0f;

    Node* _notificationNode = nullptr;
    Renderer* _renderer = nullptr;
    TextureCache* _textureCache = nullptr;
    Console* _console = nullptr;
    experimental::FrameBuffer* _defaultFBO = nullptr;
    bool _isStatusLabelUpdated = true;
    float _accumDt = 0.0f;
    LabelAtlas* _FPSLabel = nullptr;  // held, like the two below
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;

    std::stack<Mat4> _modelViewMatrixStack;
    std::stack<Mat4> _projectionMatrixStack;
    std::stack<Mat4> _textureMatrixStack;

    friend class GLView;
};

// The projection top times the model-view top: scene space to clip space.
// Creates the director when there is none.
void GLToClipTransform(Mat4* transformOut);

// The director used by the application loop: adds the started/stopped state.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    void mainLoop() override;
    void setAnimationInterval(float interval) override;
    void startAnimation() override;
    void stopAnimation() override;
    bool isAnimationStopped() const { return _invalid; }

protected:
    bool _invalid = false;
};

}  // namespace gx
