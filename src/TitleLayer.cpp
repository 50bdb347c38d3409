/*
 * Creates the title layer, answering null when its init fails.
 */
#include "TitleLayer.h"

TitleLayer* TitleLayer::create()
{
    auto* layer = new TitleLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
