// The amplitude wrappers: the envelope each hands its inner effect at chosen
// times, the update passed on after it, and what clone and reverse keep; the
// reverse of a grid effect.
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "actions/GXActionGrid.h"
#include "actions/GXActionTiledGrid.h"

namespace {

using actiontest::ActionFixture;
using actiontest::Log;

// An interval action with an amplitude rate of its own, as waves and jumps have.
class Amplified : public gx::ActionInterval {
public:
    static Amplified* create(float duration)
    {
        auto* action = new Amplified();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    void startWithTarget(gx::Node* target) override
    {
        ActionInterval::startWithTarget(target);
        log.push_back("start");
    }
    void update(float t) override { log.push_back("update(" + actiontest::number(t) + ")"); }
    // Keeps each rate in turn instead of the latest alone, so a test can compare the whole
    // envelope.
    void setAmplitudeRate(float amp) override { rates.push_back(amp); }
    // Answers 1 until a first rate is set, then the latest one.
    float getAmplitudeRate() override { return rates.empty() ? 1.0f : rates.back(); }

    std::vector<float> rates;
    Log log;
};

// These tests use the fixture's node but not its manager: they start and update actions directly.
// TearDown still checks that the recorders made here are gone.
class Amplitudes : public ActionFixture {};

TEST_F(Amplitudes, EachWrapperHandsItsEnvelopeThenPassesTheUpdateOn)
{
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer, and
        // their stated return type gives the three wrappers one signature.
        gx::ActionInterval* (*make)(gx::Action*, float);
        std::vector<float> rates;  // at t = 0.25, 0.5, 0.75
    };
    // At rate 1, Accel hands on t and Deccel 1 - t. AccelDeccel rises to 1 at the middle and falls
    // again: t = 0.25 gives 0.5, and t = 0.75 gives 2 - 1.5 = 0.5.
    const Case cases[] = {
        {"AccelDeccel", [](gx::Action* a, float d) -> gx::ActionInterval* { return gx::AccelDeccelAmplitude::create(a, d); },
         {0.5f, 1.0f, 0.5f}},
        {"Accel", [](gx::Action* a, float d) -> gx::ActionInterval* { return gx::AccelAmplitude::create(a, d); },
         {0.25f, 0.5f, 0.75f}},
        {"Deccel", [](gx::Action* a, float d) -> gx::ActionInterval* { return gx::DeccelAmplitude::create(a, d); },
         {0.75f, 0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        Amplified* effect = Amplified::create(2);
        gx::ActionInterval* wrapper = c.make(effect, 2);
        ASSERT_NE(wrapper, nullptr) << c.name;
        wrapper->startWithTarget(node);
        // Here t is the fraction of the run, not seconds, so the duration of 2 does not enter the
        // expected rates. Quarters are exact in binary, which allows the exact comparison of
        // floats below.
        for (float t : {0.25f, 0.5f, 0.75f}) {
            wrapper->update(t);
        }
        EXPECT_EQ(effect->rates, c.rates) << c.name;
        EXPECT_EQ(effect->log, (Log{"start", "update(0.25)", "update(0.5)", "update(0.75)"})) << c.name;
    }
}

TEST_F(Amplitudes, ClonesAndReversesWrapAFreshInnerActionAtRateOne)
{
    // A local log is enough: a Recorder's destructor does not write to it, so recorders drained
    // after the test body do no harm.
    Log log;
    // The inner action lasts 3 and the wrapper 2, so the copy's duration of 2 can only come from
    // the wrapper.
    auto* wrapper = gx::AccelAmplitude::create(actiontest::Recorder::create("inner", 3, &log), 2);
    // A rate other than 1 is needed here, or a copy that kept the rate would look the same as one
    // that starts afresh.
    wrapper->setRate(4);
    gx::AccelAmplitude* copy = wrapper->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    EXPECT_FLOAT_EQ(copy->getRate(), 1);
    EXPECT_NE(copy->getInnerAction(), wrapper->getInnerAction());
    gx::AccelAmplitude* back = wrapper->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getRate(), 1);
    back->startWithTarget(node);
    // Recorder's reverse adds the "'" to the name, so this line shows that the inner action was
    // reversed and not merely cloned.
    EXPECT_EQ(log.back(), "inner'.start");

    // A null inner action makes no wrapper.
    EXPECT_EQ(gx::DeccelAmplitude::create(nullptr, 1), nullptr);
}

TEST_F(Amplitudes, AGridEffectReversesIntoItsCloneRunBackwards)
{
    auto* effect = gx::SplitRows::create(2, 3);
    gx::ActionInterval* back = effect->reverse();
    // The static type says only that it is an interval action, so the cast is what tells that the
    // effect was wrapped to run backwards.
    ASSERT_NE(dynamic_cast<gx::ReverseTime*>(back), nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 2);
    // The amplitude rates of the effects themselves start at 1.
    EXPECT_FLOAT_EQ(gx::WavesTiles3D::create(1, gx::Size(2, 2), 1, 5)->getAmplitudeRate(), 1);
    EXPECT_FLOAT_EQ(gx::JumpTiles3D::create(1, gx::Size(2, 2), 1, 5)->getAmplitudeRate(), 1);
}

}  // namespace
