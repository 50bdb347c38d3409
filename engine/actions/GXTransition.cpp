// Map: the frame (creation, enter and exit, drawing, finish and the
// hand-over); rotating, jumping, moving, sliding and shrinking transitions;
// the flips; the fades.
#include "actions/GXTransition.h"

#include <new>

#include "actions/GXActionCamera.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "scene/GXLayer.h"
#include "scene/GXRenderTexture.h"
#include "scene/GXSprite.h"

namespace gx {

namespace {

// The fade layer's tag: the bit pattern 0xFADEFADE in a signed tag.
const int kSceneFade = static_cast<int>(0xFADEFADEu);

// Autoreleases a transition whose initialisation succeeded; destroys it otherwise.
template <class T, class Init>
T* madeTransition(T* transition, Init init)
{
    // A nothrow new gives null when memory runs out, and init must not be called on that.
    if (transition == nullptr) {
        return nullptr;
    }
    if (!init(transition)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

// Clears the transform an animation left on a scene, so a later user of the scene finds it in a
// neutral place. The cast selects the pointer overload, where null means no additional transform.
void resetScene(Node* scene, bool visible)
{
    scene->setVisible(visible);
    scene->setPosition(0, 0);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(static_cast<const Mat4*>(nullptr));
}

}  // namespace

// ---- the frame ----------------------------------------------------------------------------

TransitionScene* TransitionScene::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionScene(),
                          [&](TransitionScene* s) { return s->initWithDuration(t, scene); });
}

TransitionScene::~TransitionScene()
{
    GX_SAFE_RELEASE(_inScene);
    GX_SAFE_RELEASE(_outScene);
}

bool TransitionScene::initWithDuration(float t, Scene* scene)
{
    Director* director = Director::getInstance();
    // A transition to nothing, or to the scene that already runs, could never
    // hand over: it is refused.
    if (scene == nullptr) {
        log("TransitionScene: no incoming scene to switch to");
        return false;
    }
    if (scene == director->getRunningScene()) {
        log("TransitionScene: the incoming scene is the running scene");
        return false;
    }
    if (!Scene::init()) {
        return false;
    }
    // The refusals and Scene::init all come before the first retain, so a failed start holds
    // neither scene.
    _duration = t;
    _inScene = scene;
    _inScene->retain();
    _outScene = director->getRunningScene();
    // With no running scene an empty one stands in, so the subclasses can move and scale _outScene
    // without a null test.
    if (_outScene == nullptr) {
        _outScene = Scene::create();
    }
    _outScene->retain();
    sceneOrder();
    return true;
}

// Sets the default drawing order, in which the incoming scene is drawn last and covers the
// outgoing one. The slides have versions of their own.
void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // The two scenes are held by pointer and not added as children, so they are visited by hand
    // here. The one visited second covers the first.
    Node* first = _isInSceneOnTop ? _outScene : _inScene;
    Node* second = _isInSceneOnTop ? _inScene : _outScene;
    if (first != nullptr) {
        first->visit(renderer, transform, flags);
    }
    if (second != nullptr) {
        second->visit(renderer, transform, flags);
    }
}

// Starts the overlap of the two scenes. The outgoing scene is only told that its exit has begun
// and keeps running, while the incoming one is entered in full. The onEnter of each animated
// subclass calls this first and then places the scenes and starts its animations.
void TransitionScene::onEnter()
{
    Scene::onEnter();
    // How this transition was installed (replaced or pushed), in case it is
    // cut short before its hand-over reads the flag again.
    _isSendCleanupToScene = Director::getInstance()->isSendCleanupToScene();
    // Event dispatch stays off while both scenes are live, and onExit turns it back on, so each
    // entry needs its matching exit.
    _eventDispatcher->setEnabled(false);
    // The outgoing scene may already be gone: a transition that was itself
    // cut short by this one.
    if (_outScene != nullptr && _outScene->isRunning()) {
        _outScene->onExitTransitionDidStart();
    }
    if (_inScene != nullptr) {
        _inScene->onEnter();
    }
}

// Ends the overlap. The outgoing scene gets the exit that onEnter held back. The incoming scene
// was already entered there, so after a hand-over it only needs word that the transition has
// finished, and after a cut-short one it has to be exited again.
void TransitionScene::onExit()
{
    Scene::onExit();
    _eventDispatcher->setEnabled(true);
    if (_outScene != nullptr && _outScene->isRunning()) {
        _outScene->onExit();
    }
    if (_inScene != nullptr) {
        if (_handedOver) {
            _inScene->onEnterTransitionDidFinish();
        } else if (_inScene->isRunning()) {
            // Cut short: the incoming scene never becomes the running scene.
            _inScene->onExit();
        }
    }
    if (!_handedOver) {
        // Nodes that leave without a cleanup (the fade layer) must not keep
        // an animation that calls back into this transition.
        stopAnimations();
    }
}

// The outgoing scene is not a child, so Scene::cleanup does not reach it and it is cleaned up by
// hand, but only when the flag says it was replaced. A scene that was merely covered by a push
// keeps its actions and timers for its return.
void TransitionScene::cleanup()
{
    Scene::cleanup();
    stopAnimations();
    if (_isSendCleanupToScene && _outScene != nullptr) {
        // Once: a transition that cut this one short cleans it up again.
        _isSendCleanupToScene = false;
        _outScene->cleanup();
    }
}

// Puts both scenes back to a neutral transform, with only the incoming one visible, and then
// schedules the hand-over. Scheduling it means the running scene is not replaced from inside the
// action whose callback led here.
void TransitionScene::finish()
{
    if (_inScene != nullptr) {
        resetScene(_inScene, true);
    }
    if (_outScene != nullptr) {
        resetScene(_outScene, false);
    }
    schedule(GX_SCHEDULE_SELECTOR(TransitionScene::setNewScene), 0);
}

// Stops just the actions started through animate, leaving alone those a scene runs for itself.
// Both lists are filled and cleared together, so the same index gives an action and the node it
// runs on.
void TransitionScene::stopAnimations()
{
    for (ssize_t i = 0; i < _animations.size(); ++i) {
        _animatedNodes.at(i)->stopAction(_animations.at(i));
    }
    _animations.clear();
    _animatedNodes.clear();
}

// Ends the transition early. The animations are stopped first, as one left running would reach its
// own finish call and schedule the hand-over again.
void TransitionScene::finishNow()
{
    stopAnimations();
    finish();
}

void TransitionScene::setNewScene(float /*dt*/)
{
    // An interval of 0 fires every frame, so the callback removes itself first and the hand-over
    // runs once.
    unschedule(GX_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    // Read before replaceScene sets the director's flag: true only when this
    // transition itself replaced the outgoing scene.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    if (_inScene == nullptr) {
        return;
    }
    // Set ahead of replaceScene, so that onExit finds it whenever the director calls it and treats
    // the incoming scene as handed over, not as cut short.
    _handedOver = true;
    director->replaceScene(_inScene);
    if (_outScene != nullptr) {
        // finish hid the outgoing scene. It is made visible again because it may live on, for
        // example under a pushed scene, and be shown later.
        _outScene->setVisible(true);
    }
}

void TransitionScene::hideOutShowIn()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

// Runs an action and records it with its node, so that stopAnimations can find it. Subclasses
// start their actions through here, because one started directly would survive a cut-short
// transition. A null node or action is ignored and leaves no entry.
void TransitionScene::animate(Node* node, Action* action)
{
    if (node == nullptr || action == nullptr) {
        return;
    }
    _animations.pushBack(action);
    _animatedNodes.pushBack(node);
    node->runAction(action);
}

// The callback holds a plain pointer to this transition and does not retain it, so the sequence
// must not outlive the transition. Each animated subclass puts this call at the end of one
// sequence only, since each call schedules a hand-over.
ActionInstant* TransitionScene::finishCall()
{
    return CallFunc::create([this] { finish(); });
}

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation)
{
    return madeTransition(new (std::nothrow) TransitionSceneOriented(), [&](TransitionSceneOriented* s) {
        return s->initWithDuration(t, scene, orientation);
    });
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation)
{
    // The orientation is stored only after the base has accepted the scenes. It is first read in
    // flip, when the transition is entered.
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _orientation = orientation;
    return true;
}

// ---- rotating, jumping, moving, sliding, shrinking ----------------------------------------

#define GX_TRANSITION_CREATE(Name)                                                               \
    Name* Name::create(float t, Scene* scene)                                                    \
    {                                                                                            \
        return madeTransition(new (std::nothrow) Name(),                                         \
                              [&](Name* s) { return s->initWithDuration(t, scene); });           \
    }

// Each line defines just the create function of one class, which forwards to its initWithDuration
// and so returns null when the incoming scene is refused.
GX_TRANSITION_CREATE(TransitionRotoZoom)
GX_TRANSITION_CREATE(TransitionJumpZoom)
GX_TRANSITION_CREATE(TransitionMoveInL)
GX_TRANSITION_CREATE(TransitionMoveInR)
GX_TRANSITION_CREATE(TransitionMoveInT)
GX_TRANSITION_CREATE(TransitionMoveInB)
GX_TRANSITION_CREATE(TransitionSlideInL)
GX_TRANSITION_CREATE(TransitionSlideInR)
GX_TRANSITION_CREATE(TransitionSlideInT)
GX_TRANSITION_CREATE(TransitionSlideInB)
GX_TRANSITION_CREATE(TransitionShrinkGrow)
GX_TRANSITION_CREATE(TransitionCrossFade)

#undef GX_TRANSITION_CREATE

void TransitionRotoZoom::onEnter()
{
    TransitionScene::onEnter();
    // This must match the ScaleBy factor below: the reversed action multiplies by 1000, which
    // brings 0.001 back to 1.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float half = _duration / 2;
    // For a duration of 2, the outgoing scene shrinks and makes two full turns in the first
    // second, then waits for one. The reverse swaps that order, so the incoming scene waits for
    // the first second and then grows while turning back.
    ActionInterval* rotozoom = Sequence::create(
        Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 360 * 2), nullptr),
        DelayTime::create(half), nullptr);
    animate(_outScene, rotozoom);
    // The finish call is added outside the reversed part, so it comes last on the sequence that
    // ends with the visible motion.
    animate(_inScene, Sequence::create(rotozoom->reverse(), finishCall(), nullptr));
}

void TransitionJumpZoom::onEnter()
{
    TransitionScene::onEnter();
    const Size s = _director->getWinSize();
    _inScene->setScale(0.5f);
    _inScene->setPosition(s.width, 0);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    // For a duration of 4 and a width of 800, the outgoing scene shrinks during second 1 and jumps
    // 800 to the left in two hops, each 200 high, during second 2. The incoming scene waits at x =
    // 800, jumps to 0 during second 3 and grows to full size during second 4, after which finish
    // is called.
    const float quarter = _duration / 4;
    // Each scene gets a jump of its own, so neither depends on the order in
    // which the two are stepped.
    JumpBy* jump = JumpBy::create(quarter, Vec2(-s.width, 0), s.width / 4, 2);
    ActionInterval* scaleIn = ScaleTo::create(quarter, 1.0f);
    ActionInterval* scaleOut = ScaleTo::create(quarter, 0.5f);
    animate(_outScene, Sequence::create(scaleOut, jump, nullptr));
    animate(_inScene, Sequence::create(DelayTime::create(_duration / 2), Sequence::create(jump->clone(), scaleIn, nullptr),
                                       finishCall(), nullptr));
}

// Only the incoming scene moves, and the outgoing one stays where it is underneath. initScenes
// must run before the action starts, because MoveTo reads its starting position from the node at
// that moment.
void TransitionMoveInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    ActionInterval* a = action();
    animate(_inScene, Sequence::create(easeActionWithAction(a), finishCall(), nullptr));
}

ActionInterval* TransitionMoveInL::action()
{
    // The target is the origin whatever the start, so this one action serves a scene placed beyond
    // any edge. The right, top and bottom variants differ only in initScenes.
    return MoveTo::create(_duration, Vec2(0, 0));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::initScenes()
{
    // One full window width to the left, so nothing of the scene shows at first.
    _inScene->setPosition(-_director->getWinSize().width, 0);
}

void TransitionMoveInR::initScenes()
{
    _inScene->setPosition(_director->getWinSize().width, 0);
}

void TransitionMoveInT::initScenes()
{
    _inScene->setPosition(0, _director->getWinSize().height);
}

void TransitionMoveInB::initScenes()
{
    _inScene->setPosition(0, -_director->getWinSize().height);
}

namespace {

// Slides stop half a point short of the window's size, so the two scenes
// overlap by that much and no seam shows between them.
constexpr float kSlideOverlap = 0.5f;

}  // namespace

// Moves both scenes together by the same distance, so that one appears to push the other out. The
// finish call sits on the outgoing scene alone, and as both moves last equally long, the incoming
// one has its full time too.
void TransitionSlideInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    // Two separate actions are needed, as a MoveBy keeps the start and previous position of the
    // one node it moves.
    ActionInterval* in = action();
    ActionInterval* out = action();
    animate(_inScene, easeActionWithAction(in));
    animate(_outScene, Sequence::create(easeActionWithAction(out), finishCall(), nullptr));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

void TransitionSlideInL::sceneOrder()
{
    // Here the outgoing scene is drawn last, so it covers the incoming one in the half-point strip
    // where they overlap.
    _isInSceneOnTop = false;
}

void TransitionSlideInL::initScenes()
{
    // The distance must equal the one in action, or the scene would not stop at 0. With a width of
    // 800 it starts at -799.5 and moves by +799.5, while the outgoing scene goes from 0 to 799.5.
    _inScene->setPosition(-(_director->getWinSize().width - kSlideOverlap), 0);
}

ActionInterval* TransitionSlideInL::action()
{
    return MoveBy::create(_duration, Vec2(_director->getWinSize().width - kSlideOverlap, 0));
}

void TransitionSlideInR::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionSlideInR::initScenes()
{
    _inScene->setPosition(_director->getWinSize().width - kSlideOverlap, 0);
}

ActionInterval* TransitionSlideInR::action()
{
    // The mirror image of the left slide: the start is positive and the move negative, with the
    // same overlap taken from both so that they cancel out.
    return MoveBy::create(_duration, Vec2(-(_director->getWinSize().width - kSlideOverlap), 0));
}

void TransitionSlideInT::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionSlideInT::initScenes()
{
    _inScene->setPosition(0, _director->getWinSize().height - kSlideOverlap);
}

ActionInterval* TransitionSlideInT::action()
{
    // y grows upwards, so a scene that starts above the window needs a negative move. With a
    // height of 600 it goes from 599.5 down to 0.
    return MoveBy::create(_duration, Vec2(0, -(_director->getWinSize().height - kSlideOverlap)));
}

void TransitionSlideInB::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionSlideInB::initScenes()
{
    _inScene->setPosition(0, -(_director->getWinSize().height - kSlideOverlap));
}

ActionInterval* TransitionSlideInB::action()
{
    // The scene starts below the window at a negative y, so the move is positive.
    return MoveBy::create(_duration, Vec2(0, _director->getWinSize().height - kSlideOverlap));
}

void TransitionShrinkGrow::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // Scaling happens around the anchor point. On a scene 900 wide the incoming one grows out of x
    // = 600 while the outgoing one shrinks towards x = 300, which keeps the two apart sideways.
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
    animate(_inScene, easeActionWithAction(scaleIn));
    // Both scalings take the whole duration, so a finish call on the outgoing scene alone also
    // ends the incoming one on time.
    animate(_outScene, Sequence::create(easeActionWithAction(scaleOut), finishCall(), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

// ---- flips --------------------------------------------------------------------------------

void TransitionSceneOriented::flip(bool zoom, Orientation forward, float inAngleX, float outAngleX)
{
    // The incoming scene stays hidden through the first half, until the Show in its sequence.
    // Otherwise it would be seen over the outgoing scene while that one is still turning away.
    _inScene->setVisible(false);
    const bool turnsForward = _orientation == forward;
    // Forward, the outgoing scene turns from 0 to 90, where it is edge-on, and the incoming one
    // goes on from 270 to 360, facing front again. Backward, the angles run from 0 to -90 and then
    // from 90 to 0. The swap therefore falls at the moment when neither scene shows its face.
    const float startZ = turnsForward ? 270.0f : 90.0f;
    const float deltaZ = turnsForward ? 90.0f : -90.0f;
    const float half = _duration / 2;
    ActionInterval* inCamera = OrbitCamera::create(half, 1, 0, startZ, deltaZ, inAngleX, 0);
    ActionInterval* outCamera = OrbitCamera::create(half, 1, 0, 0, deltaZ, outAngleX, 0);
    ActionInterval* inA = nullptr;
    ActionInterval* outA = nullptr;
    if (zoom) {
        // Show sits inside the Spawn, so the scene appears as its turn and its growth begin.
        inA = Sequence::create(DelayTime::create(half),
                               Spawn::create(inCamera, ScaleTo::create(half, 1), Show::create(), nullptr),
                               finishCall(), nullptr);
        // The closing delay makes this sequence as long as the incoming one. Hide comes right at
        // half time, as the other scene is shown.
        outA = Sequence::create(Spawn::create(outCamera, ScaleTo::create(half, 0.5f), nullptr), Hide::create(),
                                DelayTime::create(half), nullptr);
        // ScaleTo reads its starting scale only when it begins, after the delay, so the half size
        // set here is what the scene grows from.
        _inScene->setScale(0.5f);
    } else {
        inA = Sequence::create(DelayTime::create(half), Show::create(), inCamera, finishCall(), nullptr);
        outA = Sequence::create(outCamera, Hide::create(), DelayTime::create(half), nullptr);
    }
    animate(_inScene, inA);
    animate(_outScene, outA);
}

// Defines both create functions and onEnter for one flip. Forward is used twice, as the default
// orientation and as the value flip compares with, so a flip created without an orientation turns
// forward and one given any other value turns backward. The base onEnter runs first so that the
// incoming scene has been entered before flip hides and animates it.
#define GX_FLIP_TRANSITION_IMPL(Name, Zoom, Forward, InX, OutX)                                          \
    Name* Name::create(float t, Scene* s, Orientation o)                                                 \
    {                                                                                                    \
        return madeTransition(new (std::nothrow) Name(),                                                 \
                              [&](Name* n) { return n->initWithDuration(t, s, o); });                    \
    }                                                                                                    \
    Name* Name::create(float t, Scene* s)                                                                \
    {                                                                                                    \
        return create(t, s, Forward);                                                                    \
    }                                                                                                    \
    void Name::onEnter()                                                                                 \
    {                                                                                                    \
        TransitionSceneOriented::onEnter();                                                              \
        flip(Zoom, Forward, InX, OutX);                                                                  \
    }

// The last two numbers are the X angles of the incoming and the outgoing camera. The zoom variants
// repeat the three plain sets of angles and add the scaling to half size and back.
GX_FLIP_TRANSITION_IMPL(TransitionFlipX, false, Orientation::RIGHT_OVER, 0, 0)
GX_FLIP_TRANSITION_IMPL(TransitionFlipY, false, Orientation::UP_OVER, 90, 90)
GX_FLIP_TRANSITION_IMPL(TransitionFlipAngular, false, Orientation::RIGHT_OVER, -45, 45)
GX_FLIP_TRANSITION_IMPL(TransitionZoomFlipX, true, Orientation::RIGHT_OVER, 0, 0)
GX_FLIP_TRANSITION_IMPL(TransitionZoomFlipY, true, Orientation::UP_OVER, 90, 90)
GX_FLIP_TRANSITION_IMPL(TransitionZoomFlipAngular, true, Orientation::RIGHT_OVER, -45, 45)

#undef GX_FLIP_TRANSITION_IMPL

// ---- fades --------------------------------------------------------------------------------

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    return madeTransition(new (std::nothrow) TransitionFade(),
                          [&](TransitionFade* s) { return s->initWithDuration(duration, scene, color); });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B::BLACK);
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    // Alpha starts at 0, so the layer covers nothing until the FadeIn raises it.
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float t, Scene* scene)
{
    return initWithDuration(t, scene, Color3B::BLACK);
}

void TransitionFade::onEnter()
{
    // For a duration of 2, the colour layer turns opaque during the first second, the scenes are
    // swapped behind it, and it clears again during the second. The swap has to sit between the
    // two fades, where the full cover hides the sudden change.
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    addChild(layer, 2, kSceneFade);
    Node* fade = getChildByTag(kSceneFade);
    animate(fade, Sequence::create(FadeIn::create(_duration / 2), CallFunc::create([this] { hideOutShowIn(); }),
                                   FadeOut::create(_duration / 2), finishCall(), nullptr));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    // The false removes the layer without a cleanup, so its actions are not stopped here. On a
    // cut-short exit the base onExit above has already done that.
    removeChildByTag(kSceneFade, false);
}

namespace {

// The scene drawn once into a window-sized texture, centred; null (with a
// log line) when no such texture can be made.
RenderTexture* capture(Scene* scene, const Size& s)
{
    // The texture has the window's size in whole points, fractions being cut off, and carries a
    // depth and stencil buffer so that scenes that need either can be drawn into it.
    RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height),
                                                   Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8);
    if (texture == nullptr) {
        log("TransitionCrossFade: no %d x %d texture to capture a scene in", static_cast<int>(s.width),
            static_cast<int>(s.height));
        return nullptr;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(s.width / 2, s.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // What is drawn between begin and end goes into the texture instead of the window. The scene
    // is visited just once, so the picture stays still during the fade even if the scene goes on
    // moving.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

void TransitionCrossFade::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/)
{
    // Only the fade layer, a child, shows the two captured pictures.
}

// Blends two still pictures instead of the live scenes. Both are taken after the base onEnter, so
// the incoming scene has been entered before it is drawn.
void TransitionCrossFade::onEnter()
{
    TransitionScene::onEnter();
    const Size s = _director->getWinSize();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    RenderTexture* inTexture = capture(_inScene, s);
    // The second capture is tried only if the first worked, so a non-null outTexture means that
    // both exist.
    RenderTexture* outTexture = inTexture != nullptr ? capture(_outScene, s) : nullptr;
    if (outTexture == nullptr) {
        // Nothing to blend: go straight to the incoming scene.
        finishNow();
        return;
    }
    // The incoming picture is added at full strength onto the empty layer. The outgoing one is
    // then laid over it and lets through one minus its alpha: nothing at opacity 255, about half
    // at 128, everything at 0. Fading the outgoing picture alone is therefore enough for a
    // cross-fade.
    inTexture->getSprite()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // Added in this order so that the outgoing picture is drawn second, as the blending above
    // needs.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    // The real scenes change visibility only once the outgoing picture is fully transparent, and
    // the hand-over is scheduled right after that.
    animate(outTexture->getSprite(), Sequence::create(FadeTo::create(_duration, 0),
                                                      CallFunc::create([this] { hideOutShowIn(); }), finishCall(),
                                                      nullptr));
    addChild(layer, 2, kSceneFade);
}

void TransitionCrossFade::onExit()
{
    // When the captures failed no layer was added, and there is then nothing under this tag to
    // remove.
    removeChildByTag(kSceneFade, false);
    TransitionScene::onExit();
}

}  // namespace gx
