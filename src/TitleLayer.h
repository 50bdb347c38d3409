#pragma once
// The title screen: the game's name and its main menu. Shown first in a
// testing release; the front end fills it with its menu.
// Made by Game's launch, which adds it to the run's one scene.

#include "scene/GXLayer.h"

class TitleLayer : public gx::Layer {
public:
    TitleLayer() = default;
    static TitleLayer* create();
};
