#include "front/PreviewLayer.h"

PreviewLayer* PreviewLayer::create()
{
    auto* layer = new PreviewLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
