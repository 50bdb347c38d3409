#pragma once
// gx::Scene: the root of a drawable tree. It keeps the cameras that look at it
// (a default one it makes for itself) and renders the whole tree once per camera.

#include <string>
#include <vector>

#include "scene/GXNode.h"

namespace gx {

class Camera;
class EventCustom;
class EventListenerCustom;

class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    std::string getDescription() const override;
    bool init() override;
    bool initWithSize(const Size& size);

    // Sorted by render order when a camera joined or changed its order.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    // Visits and draws the tree once per visible camera.
    void render(Renderer* renderer);
    void removeAllChildren() override;
    void setCameraOrderDirty() { _cameraOrderDirty = true; }
    void onProjectionChanged(EventCustom* event);

protected:
    Scene();
    ~Scene() override;

    friend class Camera;
    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _event = nullptr;
};

}  // namespace gx
