/*
 * Gives the front end's screens a first-frame log, a clock and a shared sound. The log waits for
 * the after-swap event through a listener tied to the layer. The load flag starts true, so the
 * title's menu is held back only if something clears it.
 */
#include "front/SceneLayer.h"

#include <cmath>

#include "base/Constants.h"
#include "base/Kit_log.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"

bool SceneLayer::initialLoadComplete = true;

void SceneLayer::logFirstFrame(const char* screen, double since, const char* what)
{
    auto* listener = gx::EventListenerCustom::create(
        gx::Director::EVENT_AFTER_SWAP, [screen, since, what, shown = false](gx::EventCustom*) mutable {
            if (shown) {
                return;
            }
            // The flag lives in the mutable callback, so it lasts between events and each call of
            // logFirstFrame() has its own.
            shown = true;
            const double now = Kit::upTime();
            // Begun at 2.0 s and shown at 2.35 s, the log gives 350.0 ms.
            Kit::log("%s: first frame on screen %.1f ms after %s, %.3f s uptime\n", screen, (now - since) * 1000,
                     what, now);
        });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

double screenNow()
{
    return std::fabs(Kit::time());
}

void playCommonSound(const char* key)
{
    if (Profile* common = Profile::get(kCommon)) {
        (void)common->playSound(key, false, 0, false);
    }
}
