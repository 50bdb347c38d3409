#include "front/SceneLayer.h"

#include <cmath>

#include "base/Constants.h"
#include "look/Kit_display.h"
#include "look/Profile.h"

bool SceneLayer::initialLoadComplete = true;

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
