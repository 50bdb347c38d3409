// The lens's full-screen colour swirl: its strength over time, which the
// presentation reads to tint the picture and its shadows.
#include "fx/Lens.h"

#include <cmath>

#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "look/Sprites.h"
#include "renderer/GXGLProgramState.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// The share of the effect's time over which the strength rises.
constexpr double kRise = 0.381924;

float strength = 0;

}  // namespace

Lens::Psychedelic::Psychedelic(double duration) : Effect(duration) {}

Lens::Psychedelic::~Psychedelic()
{
    strength = 0;
    const Stage& stage = getStage();
    if (stage.remakeShadows != nullptr) {
        stage.remakeShadows();
    }
    clearRenderTexture();
}

bool Lens::Psychedelic::animate(double dt, Cameras& /*base*/, Cameras& /*offsets*/)
{
    strength = 0;
    Sprite* sprite = getRenderTexture();
    if (sprite == nullptr) {
        return false;
    }
    remaining -= dt;
    if (remaining <= 0 || duration <= 0) {
        sprite->setVisible(false);
        return false;
    }
    const double p = getAlpha(0);
    sprite->setVisible(p < 1.0);
    if (p >= 1.0) {
        return false;
    }
    if (!claimRenderTexture()) {
        return true;
    }
    double s = p <= kRise ? p / kRise : 1.0 - (p - kRise) / (1.0 - kRise);
    s *= clampd01(duration / 7.0);
    strength = static_cast<float>(std::sin(clampd01(s) * kHalfPi));
    if (gx::GLProgramState* state = setRenderTextureShader("Psychedelic")) {
        state->setUniformFloat("strength", strength);
    }
    sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    // The tint swings between orange and green every 4 s of time left.
    float t = std::fmod(0.5f * static_cast<float>(remaining), 2.0f);
    if (t > 1.0f) {
        t = 2.0f - t;
    }
    const gx::Color3B tint = mix(rgb(0xff8a00), rgb(0x00ff08), t);
    sprite->setColor(mix(gx::Color3B::WHITE, tint, strength));
    return true;
}

float Lens::Psychedelic::getStrength()
{
    return strength;
}

void Lens::Psychedelic::resetStrength()
{
    strength = 0;
}
