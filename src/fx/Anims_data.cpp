// Effects a template asks for in its data: a looping glow, a flicker and a
// box of particles on the entity's sprite. A missing subtree starts nothing;
// numbers that do not read are 0, words a table lacks are 0.
#include "fx/Anims.h"

#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "fx/Extensions.h"
#include "fx/Particles.h"
#include "look/Kit_nodes.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXNode.h"

namespace {

// The effects read their strings from a subtree, turn them into pairs, words and colours, and hand
// the numbers to a looping action or to Particles::create. The tree form of glow only parses; it
// then calls the form with plain numbers, which works on the node. Opacities are fractions in the
// data and are scaled to 255 here. No state is kept between calls and no running action is stopped
// first, so starting glow or flicker twice on a node leaves two loops on it.
uint8_t glowByte(float fraction)
{
    // The clamp comes before the narrowing cast, so 1.5 ends at 255 instead of wrapping round;
    // fractions are cut, so 0.5 gives 127.
    return static_cast<uint8_t>(clampi(static_cast<int>(255.0f * fraction), 0, 255));
}

// "a-b" (or "a" for both) as a pair; fallback when the key is absent.
gx::Vec2 dataPair(const ValTree& tree, const char* key, char separator, const gx::Vec2& fallback)
{
    gx::Vec2 out = fallback;
    // The parser writes into out, which already holds the fallback for the case that the key has
    // nothing to read.
    Kit::parseVector(tree.getChild(key).getStr(), out, separator);
    return out;
}

}  // namespace

void Anims::glow(gx::Node* node, float opacity0, float period0, EaseType ease0, float opacity1, float period1,
                 EaseType ease1)
{
    if (node == nullptr) {
        return;
    }
    const uint8_t low = glowByte(opacity0);
    const uint8_t high = glowByte(opacity1);
    // Nothing orders the pair: 0.2 and 1 start at 51 and brighten to 255, while 1 and 0.2 start
    // bright and dim.
    node->setOpacity(low);
    // The first pass holds the first opacity for its period; later passes
    // fade back to it.
    node->runAction(gx::RepeatForever::create(
        gx::Sequence::create(Kit::ease(ease0, gx::FadeTo::create(period0, low)),
                             Kit::ease(ease1, gx::FadeTo::create(period1, high)), nullptr)));
}

void Anims::glow(gx::Node* node, const ValTree& tree)
{
    if (node == nullptr || tree.isNull()) {
        return;
    }
    // With neither key set the glow runs between 0 and full, one second each way.
    const gx::Vec2 opacity = dataPair(tree, "opacity", '-', gx::Vec2(0, 1));
    const gx::Vec2 period = dataPair(tree, "period", ',', gx::Vec2(1, 1));
    std::vector<std::string> eases;
    split(tree.getChild("ease").getStr(), ',', eases, true);
    // One word eases just the fade to the first opacity; the second fade does not inherit it and
    // gets 0.
    const EaseType ease0 = !eases.empty() ? static_cast<EaseType>(Kit::parseEnumWord(eases[0], Words::kEaseTypes)) : 0;
    const EaseType ease1 =
        eases.size() >= 2 ? static_cast<EaseType>(Kit::parseEnumWord(eases[1], Words::kEaseTypes)) : 0;
    glow(node, opacity.x, period.x, ease0, opacity.y, period.y, ease1);
}

void Anims::flicker(gx::Node* node, const ValTree& tree)
{
    if (node == nullptr || tree.isNull()) {
        return;
    }
    const auto duration = static_cast<float>(tree.getChild("duration").getFloat());
    const gx::Vec2 opacity = dataPair(tree, "opacity", '-', gx::Vec2(0.5f, 0.5f));
    const gx::Vec2 scaleX = dataPair(tree, "scaleX", '-', gx::Vec2(0, 0));
    const gx::Vec2 scaleY = dataPair(tree, "scaleY", '-', gx::Vec2(0, 0));
    std::vector<std::string> colors;
    split(tree.getChild("color").getStr(), '-', colors, true);
    // A single colour sets the first end and leaves the second white.
    const gx::Color3B from = !colors.empty() ? rgb(colors[0]) : gx::Color3B::WHITE;
    const gx::Color3B to = colors.size() >= 2 ? rgb(colors[1]) : gx::Color3B::WHITE;
    node->setOpacity(0);
    // Unlike in glow, the opacities go in unclamped: 0.5 becomes 127, and 1.5 would be passed as
    // 382.
    node->runAction(gx::RepeatForever::create(Flicker::create(duration, static_cast<int>(255.0f * opacity.x),
                                                              static_cast<int>(255.0f * opacity.y), scaleX.x,
                                                              scaleX.y, scaleY.x, scaleY.y, from, to)));
}

Particles* Anims::particles(gx::Node* node, const ValTree& tree)
{
    if (node == nullptr || tree.isNull()) {
        return nullptr;
    }
    const auto kind = static_cast<int>(Kit::parseFlags(tree.getChild("kind").getStr(), Words::kParticleTypes));
    V3f size(1, 1, 0);
    Constants::parseBlockSize(tree.getChild("size").getStr(), size);
    const gx::Vec2 vec = dataPair(tree, "vec", ',', gx::Vec2(0, 1));
    const auto speed = static_cast<float>(tree.getChild("speed").getFloat());
    const auto density = static_cast<float>(tree.getChild("density").getFloat());
    const auto fadeDuration = static_cast<float>(tree.getChild("fadeDuration").getFloat());
    const auto particleScale = static_cast<float>(tree.getChild("particleScale").getFloat());
    // Missing members are 0: no opacity at all makes motes never seen.
    float opacity[3] = {0, 0, 0};
    const std::vector<double> opacities = tree.getChild("opacity").getFloats(',');
    // Members past the third are ignored, and a lone 1 gives 255, 0, 0.
    for (size_t i = 0; i < 3 && i < opacities.size(); ++i) {
        opacity[i] = static_cast<float>(opacities[i]);
    }
    // Missing colours are black here, where flicker falls back to white.
    gx::Color3B color[3] = {gx::Color3B::BLACK, gx::Color3B::BLACK, gx::Color3B::BLACK};
    std::vector<std::string> colors;
    split(tree.getChild("color").getStr(), ',', colors, true);
    for (size_t i = 0; i < 3 && i < colors.size(); ++i) {
        color[i] = rgb(colors[i]);
    }
    return Particles::create(kind, size.x, size.y, vec, speed, density, fadeDuration, particleScale,
                             static_cast<int>(255.0f * opacity[0]), static_cast<int>(255.0f * opacity[1]),
                             static_cast<int>(255.0f * opacity[2]), color[0], color[1], color[2], node);
}
