#pragma once
// The base of the front end's screens: a layer in the run's one scene that
// can be told to leave for the intro. A screen hands over by making the
// next layer, adding it to the scene and removing itself with clean-up; the
// scene itself is never replaced. Main thread only.

#include "scene/GXLayer.h"
#include "runtime/gxTypes.h"

class SceneLayer : public gx::Layer {
public:
    // Leave this screen for the intro (screens that cannot: nothing).
    virtual void forceRestart() = 0;
    // The title's menu opens only while this holds: the launch clears it
    // while the shared sheets wait to be loaded after the first frame.
    static bool initialLoadComplete;

protected:
    // Logs once, when the first frame after this call has reached the
    // screen, how long that took from since (an up time): "<screen>: first
    // frame on screen N ms after <what>, U s uptime". The start-up's speed as
    // a player meets it, and a slow machine's long first frame on the record.
    // The listener goes with the layer.
    void logFirstFrame(const char* screen, double since, const char* what);
};

// The screens' clock in seconds: the toolkit's time, never negative.
double screenNow();
// Plays a sound of the "Common" profile, when that profile is loaded.
void playCommonSound(const char* key);

// The colour of every fade layer of the front end.
inline const gx::Color4B kFadeColor(5, 13, 17, 255);
