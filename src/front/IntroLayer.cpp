#include "front/IntroLayer.h"

IntroLayer* IntroLayer::create()
{
    auto* layer = new IntroLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
