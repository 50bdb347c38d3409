#include "components/RenderComponent.h"

RenderComponent::RenderComponent() = default;

bool RenderComponent::empty() const
{
    return sprite == nullptr;
}

bool RenderComponent::operator==(const RenderComponent& o) const
{
    return sprite == o.sprite && currentFrame == o.currentFrame && splitSprite == o.splitSprite &&
           label == o.label && extraSprites == o.extraSprites && animTime == o.animTime &&
           animName == o.animName && nextAnimName == o.nextAnimName && skin == o.skin &&
           animLoops == o.animLoops && nextAnimLoops == o.nextAnimLoops && zLayer == o.zLayer &&
           baseZLayer == o.baseZLayer && zOffset == o.zOffset && baseZOffset == o.baseZOffset &&
           width == o.width && height == o.height && format == o.format && flipX == o.flipX &&
           flipCooldown == o.flipCooldown && baseColor == o.baseColor && flags == o.flags;
}

void RenderComponent::setAnimation(const std::string& name, int loops, const std::string& next, int nextLoops)
{
    animName = name;
    animLoops = loops;
    nextAnimName = next;
    nextAnimLoops = nextLoops;
    animTime = 0;
}
