/*
 * Fills a light record from given values or a template's text, bringing size and colour into the
 * fractions its fields hold. Both ways keep the starting size twice, so that size can change while
 * baseSize stays.
 */
#include "components/LightComponent.h"

#include <vector>

#include "base/Constants.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "base/Words.h"

LightComponent::LightComponent() = default;

LightComponent::LightComponent(const V3f& size, const V3f& offset, const gx::Color4F& color, uint32_t flags)
    : size(size), baseSize(size), offset(offset), color(color), flags(flags)
{
}

LightComponent::LightComponent(const ValTree& tree)
{
    V3f parsed;
    Constants::parseBlockSize(tree.getChild("size").getStr(), parsed);
    // A parsed size of 210 by 120 becomes 0.5 by 0.5.
    size = V3f(parsed.x / 420.0f, parsed.y / 240.0f, 0.0f);
    baseSize = size;
    // Missing numbers leave their axes at the default, and any past the third are ignored.
    const std::vector<double> at = tree.getChild("offset").getFloats(',');
    for (size_t i = 0; i < at.size() && i < 3; ++i) {
        (i == 0 ? offset.x : i == 1 ? offset.y : offset.z) = static_cast<float>(at[i]);
    }
    const gx::Color3B tone = rgb(tree.getChild("color").getStr());
    const ValTree& opacity = tree.getChild("opacity");
    color = gx::Color4F(tone.r / 255.0f, tone.g / 255.0f, tone.b / 255.0f,
                        opacity.isNull() ? 1.0f : static_cast<float>(opacity.getFloat()));
    flags = static_cast<uint32_t>(Kit::parseFlags(tree.getChild("flags").getStr(), Words::kLightFlags)) | kBeingAdded;
}

bool LightComponent::empty() const
{
    // A light built from a template is never empty, even without a size, because kBeingAdded is
    // set.
    return size.x == 0.0f && size.y == 0.0f && flags == 0;
}

bool LightComponent::operator==(const LightComponent& o) const
{
    return size == o.size && baseSize == o.baseSize && offset == o.offset && color == o.color &&
           flags == o.flags;
}
