#pragma once
// Scene transitions: a scene that joins an outgoing and an incoming scene and
// runs their exit and enter notices itself. The director only needs to know
// whether a scene is one.

#include "scene/GXScene.h"

namespace gx {

class TransitionScene : public Scene {
protected:
    TransitionScene() = default;
};

}  // namespace gx
