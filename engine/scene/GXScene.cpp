#include "scene/GXScene.h"

#include <algorithm>

#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXString.h"
#include "scene/GXCamera.h"

namespace gx {

Scene::Scene()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;

    _defaultCamera = Camera::create();
    addChild(_defaultCamera);

    _event = _director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
    _event->retain();

    Camera::_visitingCamera = nullptr;
}

Scene::~Scene()
{
    // The node's own reference to the dispatcher: a scene may outlive the director.
    _eventDispatcher->removeEventListener(_event);
    GX_SAFE_RELEASE(_event);
}

Scene* Scene::create()
{
    auto* scene = new Scene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene* Scene::createWithSize(const Size& size)
{
    auto* scene = new Scene();
    scene->initWithSize(size);
    scene->autorelease();
    return scene;
}

bool Scene::init()
{
    setContentSize(_director->getWinSize());
    return true;
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

const std::vector<Camera*>& Scene::getCameras()
{
    if (_cameraOrderDirty) {
        // Stable: cameras of equal order keep the order in which they entered.
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer)
{
    // A hidden scene shows nothing, so its cameras neither clear nor draw:
    // the director has cleared the window already, and a camera's brush
    // would still fill it with a quad every frame that nobody sees.
    const Mat4& transform = getNodeToParentTransform();
    for (Camera* camera : getCameras()) {
        if (!isVisible() || !camera->isVisible()) {
            continue;
        }
        Camera::_visitingCamera = camera;
        _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
        camera->apply();
        camera->clearBackground();
        visit(renderer, transform, 0);
        renderer->render();
        _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    }
    Camera::_visitingCamera = nullptr;
    // What the frame draws after the scene goes to the window, whichever camera came last.
    experimental::FrameBuffer::applyDefaultFBO();
}

void Scene::removeAllChildren()
{
    // The default camera survives as the only child.
    if (_defaultCamera != nullptr) {
        _defaultCamera->retain();
    }
    Node::removeAllChildren();
    if (_defaultCamera != nullptr) {
        addChild(_defaultCamera);
        _defaultCamera->release();
    }
}

void Scene::onProjectionChanged(EventCustom* event)
{
    if (_defaultCamera != nullptr) {
        _defaultCamera->initDefault();
    }
}

}  // namespace gx
