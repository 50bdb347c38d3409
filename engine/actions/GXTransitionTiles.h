#pragma once
// Transitions that take a scene apart in tiles: the outgoing scene is drawn
// through a grid node (its proxy) on which a tiled effect runs, so that tiles
// switch off in random order, fade out towards a corner or an edge, or columns
// and rows slide apart (and, for the split kinds, the incoming scene's strips
// slide back together). The tiled kinds show the incoming scene beneath the
// vanishing tiles; the split kinds draw only the proxy.
//
// The tile grid has 12 rows and (window width / height) x 12 columns,
// truncated: 21 x 12 for a 420 x 240 window. The proxy lives as long as the
// transition and is entered, exited and drawn by it. Main thread only.

#include "actions/GXTransition.h"

namespace gx {

class NodeGrid;

class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    NodeGrid* getGridProxy() const { return _outSceneProxy; }

protected:
    TransitionTurnOffTiles();
    ~TransitionTurnOffTiles() override;
    void sceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr;
};

class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSplitCols* create(float t, Scene* scene);

    virtual ActionInterval* action();
    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    NodeGrid* getGridProxy() const { return _gridProxy; }

protected:
    TransitionSplitCols();
    ~TransitionSplitCols() override;
    void switchTargetToInscene();

    NodeGrid* _gridProxy = nullptr;
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSplitRows() = default;
};

class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionFadeTR* create(float t, Scene* scene);

    virtual ActionInterval* actionWithSize(const Size& size);
    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    NodeGrid* getGridProxy() const { return _outSceneProxy; }

protected:
    TransitionFadeTR();
    ~TransitionFadeTR() override;
    void sceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr;
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeBL() = default;
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeUp() = default;
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeDown() = default;
};

}  // namespace gx
