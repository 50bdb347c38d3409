// Map: the proxy's shared steps; turning tiles off; splitting; fading out.
#include "actions/GXTransitionTiles.h"

#include <new>

#include "actions/GXActionEase.h"
#include "actions/GXActionGrid.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionTiledGrid.h"
#include "runtime/GXDirector.h"
#include "scene/GXNodeGrid.h"

namespace gx {

namespace {

// Expects an object fresh from new, holding its first reference. A null from a failed allocation
// passes straight through, a failed initWithDuration gives that reference up, and on success
// autorelease hands it to the pool, so a caller that keeps the transition must retain it or have
// the director do so.
template <class T>
T* madeTransition(T* transition, float t, Scene* scene)
{
    if (transition == nullptr) {
        return nullptr;
    }
    if (!transition->initWithDuration(t, scene)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

// 12 rows, and as many columns as the window's shape gives at that height.
Size tileGrid()
{
    const Size s = Director::getInstance()->getWinSize();
    const float aspect = s.width / s.height;
    // The cast drops the fraction of a column: a 480 x 320 window gives 12 x 1.5 = 18 columns,
    // while 500 x 320 gives 18.75 and also ends at 18.
    const auto columns = static_cast<int>(12 * aspect);
    return Size(static_cast<float>(columns), 12.0f);
}

// The reference taken here belongs to the transition for its whole life and is given back in
// dropProxy, which the destructors call.
NodeGrid* newProxy()
{
    NodeGrid* proxy = NodeGrid::create();
    GX_SAFE_RETAIN(proxy);
    return proxy;
}

// The proxy's effect calls back into the transition: it must not outlive it.
void dropProxy(NodeGrid* proxy)
{
    if (proxy != nullptr) {
        // Releasing gives up one reference only and need not destroy the node, so the actions are
        // stopped explicitly first.
        proxy->stopAllActions();
        proxy->release();
    }
}

void enterProxy(NodeGrid* proxy, Scene* target)
{
    // The target is set before the proxy enters, so the proxy has its scene from the start.
    proxy->setTarget(target);
    proxy->onEnter();
}

void exitProxy(NodeGrid* proxy)
{
    proxy->setTarget(nullptr);
    proxy->onExit();
}

// The scene beneath, then the proxy whose tiles vanish over it.
void drawBeneath(Node* under, Node* over, Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    under->visit(renderer, transform, flags);
    over->visit(renderer, transform, flags);
}

}  // namespace

// ---- turning tiles off --------------------------------------------------------------------

TransitionTurnOffTiles::TransitionTurnOffTiles() : _outSceneProxy(newProxy()) {}

TransitionTurnOffTiles::~TransitionTurnOffTiles()
{
    dropProxy(_outSceneProxy);
}

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionTurnOffTiles(), t, scene);
}

// Puts the incoming scene at the bottom. With the flag true, draw would lay the whole incoming
// scene over the proxy and hide the vanishing tiles.
void TransitionTurnOffTiles::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionTurnOffTiles::onEnter()
{
    // The base class goes first: it switches events off and enters the incoming scene, which draw
    // shows beneath the tiles as they go.
    TransitionScene::onEnter();
    enterProxy(_outSceneProxy, _outScene);
    ActionInterval* off = TurnOffTiles::create(_duration, tileGrid());
    // The effect runs on the proxy and not on the scene, and takes the full duration. finish
    // merely schedules the hand-over for a later frame, so StopGrid can still follow it in the
    // sequence.
    animate(_outSceneProxy,
            Sequence::create(easeActionWithAction(off), finishCall(), StopGrid::create(), nullptr));
}

// Undoes onEnter in reverse: the proxy lets go of the outgoing scene before the base class exits
// that scene.
void TransitionTurnOffTiles::onExit()
{
    exitProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Calls Scene::draw and skips TransitionScene::draw on purpose: the latter draws both scenes
    // itself, and the whole outgoing scene would then show as well as its tiled picture.
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        drawBeneath(_outSceneProxy, _inScene, renderer, transform, flags);
    } else {
        drawBeneath(_inScene, _outSceneProxy, renderer, transform, flags);
    }
}

// Leaves the action uneased; a subclass can override this to wrap it, since onEnter passes the
// effect through here.
ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action)
{
    return action;
}

// ---- splitting ----------------------------------------------------------------------------

TransitionSplitCols::TransitionSplitCols() : _gridProxy(newProxy()) {}

TransitionSplitCols::~TransitionSplitCols()
{
    dropProxy(_gridProxy);
}

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionSplitCols(), t, scene);
}

// The subclass needs its own create so that a TransitionSplitRows is allocated; the inherited
// onEnter then reaches its action override.
TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionSplitRows(), t, scene);
}

// Half the duration, because onEnter plays the effect twice, forwards and then reversed: a 2
// second transition splits for 1 second and closes for 1 second.
ActionInterval* TransitionSplitCols::action()
{
    return SplitCols::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitRows::action()
{
    return SplitRows::create(_duration / 2.0f, 3);
}

// Runs between the two halves, when the strips are apart. Only the target changes; the proxy stays
// entered, and the incoming scene was already entered by the base onEnter.
void TransitionSplitCols::switchTargetToInscene()
{
    _gridProxy->setTarget(_inScene);
}

void TransitionSplitCols::onEnter()
{
    TransitionScene::onEnter();
    enterProxy(_gridProxy, _outScene);
    ActionInterval* split = action();
    ActionInterval* seq = Sequence::create(split, CallFunc::create([this] { switchTargetToInscene(); }),
                                           split->reverse(), nullptr);
    // The easing wraps both halves as one action, so the target switch falls inside the eased
    // sequence, while finishCall and StopGrid stay outside it and run once it is over.
    animate(_gridProxy, Sequence::create(easeActionWithAction(seq), finishCall(), StopGrid::create(), nullptr));
}

void TransitionSplitCols::onExit()
{
    exitProxy(_gridProxy);
    TransitionScene::onExit();
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // Neither scene is drawn directly: the proxy shows whichever one is its target, so
    // _isInSceneOnTop plays no part here.
    _gridProxy->visit(renderer, transform, flags);
}

// Eases in and out over the whole split-and-close sequence, so the motion is slow at both ends and
// fastest around the middle, where the scenes are swapped.
ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action)
{
    return EaseInOut::create(action, 3.0f);
}

// ---- fading out ---------------------------------------------------------------------------

TransitionFadeTR::TransitionFadeTR() : _outSceneProxy(newProxy()) {}

TransitionFadeTR::~TransitionFadeTR()
{
    dropProxy(_outSceneProxy);
}

TransitionFadeTR* TransitionFadeTR::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionFadeTR(), t, scene);
}

TransitionFadeBL* TransitionFadeBL::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionFadeBL(), t, scene);
}

TransitionFadeUp* TransitionFadeUp::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionFadeUp(), t, scene);
}

TransitionFadeDown* TransitionFadeDown::create(float t, Scene* scene)
{
    return madeTransition(new (std::nothrow) TransitionFadeDown(), t, scene);
}

void TransitionFadeTR::sceneOrder()
{
    _isInSceneOnTop = false;
}

// The one step in which the fade kinds differ: the subclasses override it to choose the direction
// and inherit entering, drawing and exiting unchanged.
ActionInterval* TransitionFadeTR::actionWithSize(const Size& size)
{
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size)
{
    return FadeOutBLTiles::create(_duration, size);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size)
{
    return FadeOutUpTiles::create(_duration, size);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(_duration, size);
}

void TransitionFadeTR::onEnter()
{
    TransitionScene::onEnter();
    enterProxy(_outSceneProxy, _outScene);
    // A virtual call, so the subclass's effect is built here with the shared tile grid.
    ActionInterval* fade = actionWithSize(tileGrid());
    animate(_outSceneProxy,
            Sequence::create(easeActionWithAction(fade), finishCall(), StopGrid::create(), nullptr));
}

void TransitionFadeTR::onExit()
{
    exitProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // As with the tiles that turn off, the base transition's draw is skipped so that the outgoing
    // scene appears only through its proxy.
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        drawBeneath(_outSceneProxy, _inScene, renderer, transform, flags);
    } else {
        drawBeneath(_inScene, _outSceneProxy, renderer, transform, flags);
    }
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action)
{
    return action;
}

}  // namespace gx
