#pragma once
// The preview shown at the first start without a game pad or with
// changed assets; the front end fills it with its pictures.
// Made by Game's launch, which adds it to the run's one scene.

#include "scene/GXLayer.h"

class PreviewLayer : public gx::Layer {
public:
    PreviewLayer() = default;
    static PreviewLayer* create();
};
