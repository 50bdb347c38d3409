#pragma once
// The intro that a player with a game pad sees at the first start
// (when the assets are intact); the front end fills it with its pictures.
// Made by Game's launch, which adds it to the run's one scene.

#include "scene/GXLayer.h"

class IntroLayer : public gx::Layer {
public:
    IntroLayer() = default;
    static IntroLayer* create();
};
