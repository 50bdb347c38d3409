#pragma once
// Scene transitions: a scene that the director runs in place of the running
// scene for a while, animating from the outgoing scene (the running scene when
// the transition was created) to the incoming one, and then asking the
// director to make the incoming scene the running scene.
//
// The transition sends both scenes their enter and exit notices itself (the
// director's switch sends none across a transition), draws them itself (they
// are not its children) and switches off the director's one event dispatcher
// from its onEnter to its onExit: while it runs no event reaches anybody.
//
// Its life: onEnter (events off, the outgoing scene told its exit starts, the
// incoming scene entered, the animation started); finish, called at the end
// of the longest animation, resets both scenes and schedules the hand-over;
// on a later frame setNewScene replaces the transition by the incoming scene;
// the director's switch then exits the transition (events on, the outgoing
// scene exited, the incoming scene told its entrance is over) and, when the
// transition was installed with replaceScene, cleans up the outgoing scene.
//
// A transition installed while another one still runs would otherwise never
// start: the director exits the old one (which gives input back) and the new
// one finishes at once (finishNow). A cross-fade that cannot capture its
// scenes finishes at once too. A transition exited before its hand-over exits
// the incoming scene it entered.
//
// Main thread only.

#include "actions/GXAction.h"
#include "runtime/GXVector.h"
#include "runtime/gxTypes.h"
#include "scene/GXScene.h"

namespace gx {

class ActionInstant;
class ActionInterval;

// A transition's chance to ease the action that moves a scene.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

class TransitionScene : public Scene {
public:
    // Which way the flips turn; read by the flip transitions only.
    enum class Orientation {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    static TransitionScene* create(float t, Scene* scene);

    // Takes the director's running scene (or a new empty scene) as the
    // outgoing scene; retains both.
    bool initWithDuration(float t, Scene* scene);

    // Ends the animation: both scenes reset, the hand-over scheduled for a later frame.
    void finish();
    // Stops the animation this transition started and finishes.
    void finishNow();
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    TransitionScene() = default;
    ~TransitionScene() override;

    // Sets whether the incoming scene is drawn over the outgoing one.
    virtual void sceneOrder();
    void setNewScene(float dt);
    // Runs the action on the node and remembers it, so finishNow can stop it.
    void animate(Node* node, Action* action);
    // A CallFunc that calls finish on this transition, without retaining it.
    ActionInstant* finishCall();
    void stopAnimations();

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    bool _handedOver = false;
    // What animate started, and on which node (retained: an action does not
    // keep its target alive).
    Vector<Action*> _animations;
    Vector<Node*> _animatedNodes;
};

class TransitionSceneOriented : public TransitionScene {
public:
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);
    bool initWithDuration(float t, Scene* scene, Orientation orientation);

protected:
    TransitionSceneOriented() = default;
    // The flip family's animation: the turn goes one way (270, +90 degrees
    // about z) when the orientation is `forward`, the other way (90, -90)
    // otherwise; inAngleX and outAngleX tilt the turning axis.
    void flip(bool zoom, Orientation forward, float inAngleX, float outAngleX);

    Orientation _orientation = Orientation::LEFT_OVER;
};

// The outgoing scene shrinks and turns away; the incoming one turns back in.
class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    TransitionRotoZoom() = default;
};

// The outgoing scene shrinks and jumps out; the incoming one jumps in and grows.
class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    TransitionJumpZoom() = default;
};

// The incoming scene moves in from the left over the still outgoing scene.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float t, Scene* scene);
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    TransitionMoveInL() = default;
    virtual void initScenes();
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float t, Scene* scene);

protected:
    TransitionMoveInR() = default;
    void initScenes() override;
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float t, Scene* scene);

protected:
    TransitionMoveInT() = default;
    void initScenes() override;
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float t, Scene* scene);

protected:
    TransitionMoveInB() = default;
    void initScenes() override;
};

// Both scenes slide by a window's width or height: the incoming one in from
// the named side, the outgoing one out to the other.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float t, Scene* scene);
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    virtual ActionInterval* action();
    void onEnter() override;

protected:
    TransitionSlideInL() = default;
    virtual void initScenes();
    void sceneOrder() override;
};

class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInR() = default;
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInB() = default;
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInT() = default;
    void initScenes() override;
    void sceneOrder() override;
};

// The outgoing scene shrinks while the incoming one grows.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);
    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    TransitionShrinkGrow() = default;
};

// The flips turn the outgoing scene away with an orbiting camera during the
// first half and the incoming scene in during the second; the zoom flips also
// shrink and grow them.
#define GX_FLIP_TRANSITION(Name)                                                     \
    class Name : public TransitionSceneOriented {                                    \
    public:                                                                          \
        static Name* create(float t, Scene* s, Orientation o);                       \
        static Name* create(float t, Scene* s);                                      \
        void onEnter() override;                                                     \
                                                                                     \
    protected:                                                                       \
        Name() = default;                                                            \
    };

GX_FLIP_TRANSITION(TransitionFlipX)
GX_FLIP_TRANSITION(TransitionFlipY)
GX_FLIP_TRANSITION(TransitionFlipAngular)
GX_FLIP_TRANSITION(TransitionZoomFlipX)
GX_FLIP_TRANSITION(TransitionZoomFlipY)
GX_FLIP_TRANSITION(TransitionZoomFlipAngular)

#undef GX_FLIP_TRANSITION

// A full-window colour fades in over the outgoing scene and out over the incoming one.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    static TransitionFade* create(float duration, Scene* scene);

    bool initWithDuration(float t, Scene* scene, const Color3B& color);
    bool initWithDuration(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionFade() = default;

    Color4B _color;
};

// Both scenes are captured once into textures and the pictures are blended.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float t, Scene* scene);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionCrossFade() = default;
};

}  // namespace gx
