#pragma once
// The title screen: the game's name and its main menu. Shown first in a
// testing release; the front end fills it with its menu.
// Made by Game's launch, which adds it to the run's one scene.

#include "scene/GXLayer.h"

class TitleLayer : public gx::Layer {
public:
    TitleLayer() = default;
    static TitleLayer* create();
    // Starts the title theme, unless the music's silence timer runs: then
    // the theme is playing already or another piece must not be cut.
    // Starting it sets a silence timer of the theme's length, so it starts
    // at most once per play-through of it.
    static void playMusic();
};
