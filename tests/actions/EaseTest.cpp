// Easing curves against values recorded from a float32 oracle
// (curve_oracle.py), and the ease actions that feed them to inner actions.

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <typeinfo>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXActionEase.h"
#include "actions/GXPropertyActions.h"
#include "actions/GXTweenFunction.h"
#include "support/Owned.h"

namespace {

using actiontest::Recorder;
namespace tf = gx::tweenfunc;

// ---- curves ---------------------------------------------------------------------------------

struct CurveRow {
    // One curve with its recorded values. The name goes into failure messages only, so it may
    // contain spaces and parameters.
    const char* name;
    // A std::function, so that a plain curve and a lambda that fixes a period, rate or control
    // values fit the same table.
    std::function<float(float)> curve;
    float at[5];  // t = 0, 0.25, 0.5, 0.75, 1
    bool exact;   // no sine, cosine or fractional power involved
};

// The circular curves can be marked exact although they take a square root, because IEEE square
// roots are correctly rounded. expoEaseInOut qualifies because its values at these times come from
// whole powers of two, such as 2^-11 at 0 and 2^-6 at 0.25. A new row should be exact only if its
// result cannot vary between math libraries.
const CurveRow kCurves[] = {
    {"linear", tf::linear, {0, 0.25f, 0.5f, 0.75f, 1}, true},
    {"sineEaseIn", tf::sineEaseIn, {0, 0.07612049579620361f, 0.2928932309150696f, 0.6173165440559387f, 1}, false},
    {"sineEaseOut", tf::sineEaseOut, {0, 0.3826834559440613f, 0.7071067690849304f, 0.9238795042037964f, 1}, false},
    {"sineEaseInOut", tf::sineEaseInOut, {0, 0.1464466154575348f, 0.5f, 0.8535534143447876f, 1}, false},
    {"quadEaseIn", tf::quadEaseIn, {0, 0.0625f, 0.25f, 0.5625f, 1}, true},
    {"quadEaseOut", tf::quadEaseOut, {0, 0.4375f, 0.75f, 0.9375f, 1}, true},
    {"quadEaseInOut", tf::quadEaseInOut, {0, 0.125f, 0.5f, 0.875f, 1}, true},
    {"quadraticIn", tf::quadraticIn, {0, 0.0625f, 0.25f, 0.5625f, 1}, true},
    {"quadraticOut", tf::quadraticOut, {0, 0.4375f, 0.75f, 0.9375f, 1}, true},
    {"quadraticInOut", tf::quadraticInOut, {0, 0.125f, 0.5f, 0.875f, 1}, true},
    {"cubicEaseIn", tf::cubicEaseIn, {0, 0.015625f, 0.125f, 0.421875f, 1}, true},
    {"cubicEaseOut", tf::cubicEaseOut, {0, 0.578125f, 0.875f, 0.984375f, 1}, true},
    {"cubicEaseInOut", tf::cubicEaseInOut, {0, 0.0625f, 0.5f, 0.9375f, 1}, true},
    {"quartEaseIn", tf::quartEaseIn, {0, 0.00390625f, 0.0625f, 0.31640625f, 1}, true},
    {"quartEaseOut", tf::quartEaseOut, {0, 0.68359375f, 0.9375f, 0.99609375f, 1}, true},
    {"quartEaseInOut", tf::quartEaseInOut, {0, 0.03125f, 0.5f, 0.96875f, 1}, true},
    {"quintEaseIn", tf::quintEaseIn, {0, 0.0009765625f, 0.03125f, 0.2373046875f, 1}, true},
    {"quintEaseOut", tf::quintEaseOut, {0, 0.7626953125f, 0.96875f, 0.9990234375f, 1}, true},
    {"quintEaseInOut", tf::quintEaseInOut, {0, 0.015625f, 0.5f, 0.984375f, 1}, true},
    {"expoEaseIn", tf::expoEaseIn,
     {0, 0.004524271469563246f, 0.030249999836087227f, 0.17577669024467468f, 0.9990000128746033f}, false},
    {"expoEaseOut", tf::expoEaseOut, {0, 0.8232232928276062f, 0.96875f, 0.9944757223129272f, 1}, false},
    {"expoEaseInOut", tf::expoEaseInOut, {0.00048828125f, 0.015625f, 0.5f, 0.984375f, 0.99951171875f}, true},
    {"circEaseIn", tf::circEaseIn, {0, 0.03175416216254234f, 0.1339745968580246f, 0.33856216073036194f, 1}, true},
    {"circEaseOut", tf::circEaseOut, {0, 0.6614378094673157f, 0.8660253882408142f, 0.9682458639144897f, 1}, true},
    {"circEaseInOut", tf::circEaseInOut, {0, 0.0669872984290123f, 0.5f, 0.9330127239227295f, 1}, true},
    {"elasticEaseIn 0.3", [](float t) { return tf::elasticEaseIn(t, 0.3f); },
     {0, -0.005524271633476019f, -0.015625013038516045f, 0.08838821202516556f, 1}, false},
    {"elasticEaseOut 0.3", [](float t) { return tf::elasticEaseOut(t, 0.3f); },
     {0, 0.9116116762161255f, 1.015625f, 1.0055242776870728f, 1}, false},
    {"elasticEaseInOut 0.3", [](float t) { return tf::elasticEaseInOut(t, 0.3f); },
     {0, -0.007812506519258022f, 0.5f, 1.0078125f, 1}, false},
    {"elasticEaseInOut 0", [](float t) { return tf::elasticEaseInOut(t, 0); },
     {0, 0.01196944247931242f, 0.5f, 0.9880305528640747f, 1}, false},
    {"backEaseIn", tf::backEaseIn, {0, -0.0641365647315979f, -0.08769750595092773f, 0.1825903058052063f, 1}, true},
    {"backEaseOut", tf::backEaseOut, {0, 0.8174096941947937f, 1.0876975059509277f, 1.0641365051269531f, 1}, true},
    {"backEaseInOut", tf::backEaseInOut, {0, -0.09968183934688568f, 0.5f, 1.0996818542480469f, 1}, true},
    {"bounceEaseIn", tf::bounceEaseIn, {0, 0.02734375f, 0.234375f, 0.52734375f, 1}, true},
    {"bounceEaseOut", tf::bounceEaseOut, {0, 0.47265625f, 0.765625f, 0.97265625f, 1}, true},
    {"bounceEaseInOut", tf::bounceEaseInOut, {0, 0.1171875f, 0.5f, 0.8828125f, 1}, true},
    {"easeIn 2", [](float t) { return tf::easeIn(t, 2); }, {0, 0.0625f, 0.25f, 0.5625f, 1}, false},
    {"easeOut 2", [](float t) { return tf::easeOut(t, 2); },
     {0, 0.5f, 0.7071067690849304f, 0.866025447845459f, 1}, false},
    {"easeInOut 2", [](float t) { return tf::easeInOut(t, 2); }, {0, 0.125f, 0.5f, 0.875f, 1}, false},
    {"easeInOut 3", [](float t) { return tf::easeInOut(t, 3); }, {0, 0.0625f, 0.5f, 0.9375f, 1}, false},
    {"bezierat 0 .5 1 1", [](float t) { return tf::bezieratFunction(0, 0.5f, 1, 1, t); },
     {0, 0.3671875f, 0.6875f, 0.9140625f, 1}, true},
    {"bezierat 1 1 .5 0", [](float t) { return tf::bezieratFunction(1, 1, 0.5f, 0, t); },
     {1, 0.9140625f, 0.6875f, 0.3671875f, 0}, true},
};

TEST(EasingCurves, MatchTheSinglePrecisionOracle)
{
    // All five times are exact in binary, so the input adds no rounding error of its own.
    const float times[5] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (const CurveRow& row : kCurves) {
        for (int i = 0; i < 5; ++i) {
            float value = row.curve(times[i]);
            if (row.exact) {
                // Exact equality: even a reordering of the arithmetic that changes the last bit of
                // a result fails here.
                EXPECT_EQ(value, row.at[i]) << row.name << " at " << times[i];
            } else {
                // EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, which
                // leaves room for differing sine and power functions.
                EXPECT_FLOAT_EQ(value, row.at[i]) << row.name << " at " << times[i];
            }
        }
    }
}

TEST(EasingCurves, EndRulesAndZeroPeriods)
{
    // The exponential ease-in misses 1, the others land on their ends.
    EXPECT_EQ(tf::expoEaseIn(1), 0.999f);
    // Unlike the ease-in above, this one must be exactly 1 at its end, so these checks use
    // EXPECT_EQ even for curves that are compared loosely in the table.
    EXPECT_EQ(tf::expoEaseOut(1), 1.0f);
    EXPECT_EQ(tf::sineEaseIn(1), 1.0f);
    EXPECT_EQ(tf::sineEaseOut(1), 1.0f);
    EXPECT_EQ(tf::sineEaseInOut(1), 1.0f);
    // The ends must hold whatever the period is, including 0. A formula evaluated at the ends
    // could miss them by a rounding error, and exact comparison would show it.
    for (float period : {0.0f, 0.3f, 0.45f, 2.0f}) {
        EXPECT_EQ(tf::elasticEaseIn(0, period), 0.0f);
        EXPECT_EQ(tf::elasticEaseIn(1, period), 1.0f);
        EXPECT_EQ(tf::elasticEaseOut(0, period), 0.0f);
        EXPECT_EQ(tf::elasticEaseOut(1, period), 1.0f);
        EXPECT_EQ(tf::elasticEaseInOut(1, period), 1.0f);
    }
    // A zero period is not divided by.
    EXPECT_EQ(tf::elasticEaseInOut(0.3f, 0), tf::elasticEaseInOut(0.3f, 0.45000002f));
    // A period of 0 gives the same result as 0.45000002f. That literal is the next float above
    // 0.45f, so shortening it to 0.45f would change the number compared against.
    EXPECT_EQ(tf::elasticEaseOut(0.3f, 0), tf::elasticEaseOut(0.3f, 0.45000002f));
    EXPECT_EQ(tf::elasticEaseIn(0.3f, 0), tf::elasticEaseIn(0.3f, 0.45000002f));
}

TEST(EasingCurves, TweenToPicksTheCurveByType)
{
    // The position in this table is the numeric value of the tween type, so the order matters and
    // a new type has to go in at its own index. The three null entries, 22 to 24, are the elastic
    // types, which take a period and are checked separately below.
    const std::vector<float (*)(float)> byType = {
        tf::linear,         tf::sineEaseIn,     tf::sineEaseOut,   tf::sineEaseInOut, tf::quadEaseIn,
        tf::quadEaseOut,    tf::quadEaseInOut,  tf::cubicEaseIn,   tf::cubicEaseOut,  tf::cubicEaseInOut,
        tf::quartEaseIn,    tf::quartEaseOut,   tf::quartEaseInOut, tf::quintEaseIn,  tf::quintEaseOut,
        tf::quintEaseInOut, tf::expoEaseIn,     tf::expoEaseOut,   tf::expoEaseInOut, tf::circEaseIn,
        tf::circEaseOut,    tf::circEaseInOut,  nullptr,           nullptr,           nullptr,
        tf::backEaseIn,     tf::backEaseOut,    tf::backEaseInOut, tf::bounceEaseIn,  tf::bounceEaseOut,
        tf::bounceEaseInOut,
    };
    const float t = 0.3f;
    for (int type = 0; type < static_cast<int>(byType.size()); ++type) {
        // Skips the elastic places; calling through a null function pointer would crash the test.
        if (byType[type] != nullptr) {
            EXPECT_EQ(tf::tweenTo(t, tf::TweenType(type), nullptr), byType[type](t)) << type;
        }
    }
    // Without parameters the elastic types use a period of 0.3.
    EXPECT_EQ(tf::tweenTo(t, tf::ElasticEaseIn, nullptr), tf::elasticEaseIn(t, 0.3f));
    EXPECT_EQ(tf::tweenTo(t, tf::ElasticEaseOut, nullptr), tf::elasticEaseOut(t, 0.3f));
    float period[] = {0.6f};
    // The period is read from the first element of the parameters. 0.6 differs from the default,
    // so ignoring the array would fail here.
    EXPECT_EQ(tf::tweenTo(t, tf::ElasticEaseInOut, period), tf::elasticEaseInOut(t, 0.6f));
    // 31 is the first value past the table. Values outside the known types fall back to the sine
    // ease-in-out rather than to linear.
    for (int unknown : {31, -2, 1000}) {
        EXPECT_EQ(tf::tweenTo(t, tf::TweenType(unknown), nullptr), tf::sineEaseInOut(t)) << unknown;
    }
    // Without control values a custom ease hands the time back unchanged.
    EXPECT_EQ(tf::tweenTo(t, tf::CustomEase, nullptr), t);
    // The custom curve reads the odd entries only.
    float params[] = {9, 0, 9, 0.5f, 9, 1, 9, 1};
    // The values used are 0, 0.5, 1, 1. At 0.5 the cubic Bezier gives 3 * 0.125 * 0.5 + 3 * 0.125
    // * 1 + 0.125 = 0.1875 + 0.375 + 0.125 = 0.6875. If one of the 9s were read, the result would
    // be far off.
    EXPECT_EQ(tf::tweenTo(0.5f, tf::CustomEase, params), 0.6875f);
    // Calling the curve directly must agree with the way through tweenTo(). The value is the one
    // recorded for the same control values in the table above.
    EXPECT_EQ(tf::customEase(0.25f, params), 0.3671875f);
}

// ---- ease actions ---------------------------------------------------------------------------

struct EaseRow {
    // One ease action with the curve it should follow and the type its reverse should have. The
    // name also becomes part of a test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Wraps an inner action in the ease under test. It returns the base type so that one test body
    // can serve all the classes.
    std::function<gx::ActionEase*(gx::ActionInterval*)> make;
    std::function<float(float)> curve;
    // A reference, because std::type_info cannot be copied. The object a typeid expression refers
    // to lives until the program ends, so the reference stays valid.
    const std::type_info& reverse;
    bool landsOnOne;  // hands exactly 1 at the end though its curve does not
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a row would be shown as raw bytes.
void PrintTo(const EaseRow& row, std::ostream* os)
{
    *os << row.name;
}

// Builds the `make` entry for an ease that can be created from its inner action alone, including
// one whose period has a default.
template <typename T>
std::function<gx::ActionEase*(gx::ActionInterval*)> plain()
{
    // The return type is spelled out so that the T pointer converts to the base pointer inside the
    // lambda.
    return [](gx::ActionInterval* inner) -> gx::ActionEase* { return T::create(inner); };
}

// The reverse column follows two patterns. Sine, back, bounce, exponential and elastic eases swap
// In and Out, while the Quadratic, Quartic, Quintic, Circle and Cubic action classes reverse into
// their own type. EaseIn and EaseOut also keep their type and change their rate instead.
// landsOnOne is set for the two exponential eases whose curves end at 0.999 and 0.99951171875;
// expoEaseOut reaches 1 by itself.
const EaseRow kEases[] = {
    {"EaseIn", [](gx::ActionInterval* a) -> gx::ActionEase* { return gx::EaseIn::create(a, 2); },
     [](float t) { return tf::easeIn(t, 2); }, typeid(gx::EaseIn), false},
    {"EaseOut", [](gx::ActionInterval* a) -> gx::ActionEase* { return gx::EaseOut::create(a, 2); },
     [](float t) { return tf::easeOut(t, 2); }, typeid(gx::EaseOut), false},
    {"EaseInOut", [](gx::ActionInterval* a) -> gx::ActionEase* { return gx::EaseInOut::create(a, 3); },
     [](float t) { return tf::easeInOut(t, 3); }, typeid(gx::EaseInOut), false},
    {"EaseExponentialIn", plain<gx::EaseExponentialIn>(), tf::expoEaseIn, typeid(gx::EaseExponentialOut), true},
    {"EaseExponentialOut", plain<gx::EaseExponentialOut>(), tf::expoEaseOut, typeid(gx::EaseExponentialIn), false},
    {"EaseExponentialInOut", plain<gx::EaseExponentialInOut>(), tf::expoEaseInOut,
     typeid(gx::EaseExponentialInOut), true},
    {"EaseSineIn", plain<gx::EaseSineIn>(), tf::sineEaseIn, typeid(gx::EaseSineOut), false},
    {"EaseSineOut", plain<gx::EaseSineOut>(), tf::sineEaseOut, typeid(gx::EaseSineIn), false},
    {"EaseSineInOut", plain<gx::EaseSineInOut>(), tf::sineEaseInOut, typeid(gx::EaseSineInOut), false},
    {"EaseBackIn", plain<gx::EaseBackIn>(), tf::backEaseIn, typeid(gx::EaseBackOut), false},
    {"EaseBackOut", plain<gx::EaseBackOut>(), tf::backEaseOut, typeid(gx::EaseBackIn), false},
    {"EaseBackInOut", plain<gx::EaseBackInOut>(), tf::backEaseInOut, typeid(gx::EaseBackInOut), false},
    {"EaseBounceIn", plain<gx::EaseBounceIn>(), tf::bounceEaseIn, typeid(gx::EaseBounceOut), false},
    {"EaseBounceOut", plain<gx::EaseBounceOut>(), tf::bounceEaseOut, typeid(gx::EaseBounceIn), false},
    {"EaseBounceInOut", plain<gx::EaseBounceInOut>(), tf::bounceEaseInOut, typeid(gx::EaseBounceInOut), false},
    {"EaseElasticIn", plain<gx::EaseElasticIn>(), [](float t) { return tf::elasticEaseIn(t, 0.3f); },
     typeid(gx::EaseElasticOut), false},
    {"EaseElasticOut", [](gx::ActionInterval* a) -> gx::ActionEase* { return gx::EaseElasticOut::create(a, 0.45f); },
     [](float t) { return tf::elasticEaseOut(t, 0.45f); }, typeid(gx::EaseElasticIn), false},
    {"EaseElasticInOut", plain<gx::EaseElasticInOut>(), [](float t) { return tf::elasticEaseInOut(t, 0.3f); },
     typeid(gx::EaseElasticInOut), false},
    {"EaseQuadraticActionIn", plain<gx::EaseQuadraticActionIn>(), tf::quadraticIn,
     typeid(gx::EaseQuadraticActionIn), false},
    {"EaseQuadraticActionOut", plain<gx::EaseQuadraticActionOut>(), tf::quadraticOut,
     typeid(gx::EaseQuadraticActionOut), false},
    {"EaseQuadraticActionInOut", plain<gx::EaseQuadraticActionInOut>(), tf::quadraticInOut,
     typeid(gx::EaseQuadraticActionInOut), false},
    {"EaseQuarticActionIn", plain<gx::EaseQuarticActionIn>(), tf::quartEaseIn, typeid(gx::EaseQuarticActionIn),
     false},
    {"EaseQuarticActionOut", plain<gx::EaseQuarticActionOut>(), tf::quartEaseOut,
     typeid(gx::EaseQuarticActionOut), false},
    {"EaseQuarticActionInOut", plain<gx::EaseQuarticActionInOut>(), tf::quartEaseInOut,
     typeid(gx::EaseQuarticActionInOut), false},
    {"EaseQuinticActionIn", plain<gx::EaseQuinticActionIn>(), tf::quintEaseIn, typeid(gx::EaseQuinticActionIn),
     false},
    {"EaseQuinticActionOut", plain<gx::EaseQuinticActionOut>(), tf::quintEaseOut,
     typeid(gx::EaseQuinticActionOut), false},
    {"EaseQuinticActionInOut", plain<gx::EaseQuinticActionInOut>(), tf::quintEaseInOut,
     typeid(gx::EaseQuinticActionInOut), false},
    {"EaseCircleActionIn", plain<gx::EaseCircleActionIn>(), tf::circEaseIn, typeid(gx::EaseCircleActionIn), false},
    {"EaseCircleActionOut", plain<gx::EaseCircleActionOut>(), tf::circEaseOut, typeid(gx::EaseCircleActionOut),
     false},
    {"EaseCircleActionInOut", plain<gx::EaseCircleActionInOut>(), tf::circEaseInOut,
     typeid(gx::EaseCircleActionInOut), false},
    {"EaseCubicActionIn", plain<gx::EaseCubicActionIn>(), tf::cubicEaseIn, typeid(gx::EaseCubicActionIn), false},
    {"EaseCubicActionOut", plain<gx::EaseCubicActionOut>(), tf::cubicEaseOut, typeid(gx::EaseCubicActionOut),
     false},
    {"EaseCubicActionInOut", plain<gx::EaseCubicActionInOut>(), tf::cubicEaseInOut,
     typeid(gx::EaseCubicActionInOut), false},
    {"EaseBezierAction",
     [](gx::ActionInterval* a) -> gx::ActionEase* {
         // The control values have to be set after creation, and they must match those in the
         // curve column of this row.
         gx::EaseBezierAction* ease = gx::EaseBezierAction::create(a);
         ease->setBezierParamer(0, 0.5f, 1, 1);
         return ease;
     },
     [](float t) { return tf::bezieratFunction(0, 0.5f, 1, 1, t); }, typeid(gx::EaseBezierAction), false},
};

// Joins the action fixture, with its node, manager and log, to GoogleTest's parameter access, so
// the test below runs once for each row of kEases.
class EaseAction : public actiontest::ActionFixture, public ::testing::WithParamInterface<EaseRow> {
};

// Steps of 0.25 s over a 1 s inner action: the inner action is updated once
// per step with the curve's value.
TEST_P(EaseAction, HandsItsInnerActionTheCurveAndReversesIntoItsPartner)
{
    const EaseRow& row = GetParam();
    // The recorder logs its start, updates and stop and remembers the last time it was handed,
    // which is how the test sees what the ease passes on.
    Recorder* inner = Recorder::create("in", 1, &log);
    gx::ActionEase* ease = row.make(inner);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getInnerAction(), inner);
    // The ease takes its duration from the inner action; none is given to it directly.
    EXPECT_EQ(ease->getDuration(), 1.0f);
    run(ease);
    // Five steps for a 1 s action: the first only brings it to time 0, and the remaining four add
    // 0.25 s each.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        step(0.25f);
        // Exact comparison is possible here because both sides evaluate the same curve function at
        // the same time. Only the last step of the two exponential eases replaces the curve's
        // value.
        float expected = row.landsOnOne && t == 1.0f ? 1.0f : row.curve(t);
        EXPECT_EQ(inner->lastTime, expected) << "t = " << t;
    }
    EXPECT_FALSE(running());
    EXPECT_EQ(log.size(), 7u);  // start, five updates, stop
    // The inner action's own clock never moved.
    EXPECT_FALSE(inner->isDone());

    gx::ActionEase* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    // typeid on the dereferenced pointer gives the dynamic type. The static type is ActionEase for
    // every row and would prove nothing.
    EXPECT_EQ(typeid(*reversed), row.reverse);
    gx::ActionEase* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*ease));
    // The clone must wrap a copy of the inner action. Sharing it would let two running eases drive
    // the same object.
    EXPECT_NE(copy->getInnerAction(), inner);
}

// The generator names each test after its ease instead of numbering it, so a failing row can be
// picked out or run alone by name.
INSTANTIATE_TEST_SUITE_P(Actions, EaseAction, ::testing::ValuesIn(kEases),
                         [](const ::testing::TestParamInfo<EaseRow>& info) { return info.param.name; });

using EaseActionTest = actiontest::ActionFixture;

// What a reversed or cloned ease hands its inner action at t = 0.25.
float innerTimeAtQuarter(gx::ActionEase* ease)
{
    // The recorder needs no node, so a null target is enough, and the ease can be driven without
    // the manager.
    ease->startWithTarget(nullptr);
    ease->update(0.25f);
    // The cast is unchecked: only pass eases whose inner action is a Recorder, or a clone or
    // reverse of one.
    return static_cast<Recorder*>(ease->getInnerAction())->lastTime;
}

TEST_F(EaseActionTest, ReversesAndClonesKeepOrMirrorTheirParameters)
{
    auto* easeIn = gx::EaseIn::create(Recorder::create("in", 1, &log), 2);
    EXPECT_EQ(innerTimeAtQuarter(easeIn->reverse()), 0.5f);  // rate 0.5: the square root
    // The clone keeps rate 2, and 0.25 squared is 0.0625.
    EXPECT_EQ(innerTimeAtQuarter(easeIn->clone()), 0.0625f);
    auto* easeInOut = gx::EaseInOut::create(Recorder::create("in", 1, &log), 3);
    // EaseInOut keeps its rate when reversed, unlike EaseIn, where 2 turns into 0.5. The expected
    // value is therefore the forward curve at rate 3.
    EXPECT_EQ(innerTimeAtQuarter(easeInOut->reverse()), tf::easeInOut(0.25f, 3));

    auto* bezier = gx::EaseBezierAction::create(Recorder::create("in", 1, &log));
    bezier->setBezierParamer(0, 0.5f, 1, 1);
    // The reverse swaps the order of the control values. At 0.25 they give 0.421875 + 0.421875 +
    // 0.0703125 = 0.9140625, where the forward order gives 0.3671875.
    EXPECT_EQ(innerTimeAtQuarter(bezier->reverse()), 0.9140625f);  // 1, 1, 0.5, 0
    EXPECT_EQ(innerTimeAtQuarter(bezier->clone()), 0.3671875f);

    auto* elastic = gx::EaseElasticIn::create(Recorder::create("in", 1, &log), 0.45f);
    // The reverse changes the class to EaseElasticOut and carries the period of 0.45 over; with
    // the default of 0.3 the value would differ.
    EXPECT_EQ(innerTimeAtQuarter(elastic->reverse()), tf::elasticEaseOut(0.25f, 0.45f));
    auto* defaultPeriod = gx::EaseElasticOut::create(Recorder::create("in", 1, &log));
    defaultPeriod->startWithTarget(nullptr);
    defaultPeriod->update(0.5f);
    // No period was given, and the result matches the row for period 0.3 in the curve table.
    EXPECT_FLOAT_EQ(static_cast<Recorder*>(defaultPeriod->getInnerAction())->lastTime, 1.015625f);

    // The pass-through eases have neither.
    testsupport::Owned<gx::ActionEase> plain(new gx::ActionEase());
    // An ease built with `new` has to be given its inner action through initWithAction(); create()
    // does both for the concrete classes.
    plain->initWithAction(Recorder::create("in", 1, &log));
    EXPECT_EQ(plain->clone(), nullptr);
    EXPECT_EQ(plain->reverse(), nullptr);
    // A rate action has a rate but no curve of its own, so it too returns null for both, and
    // callers must check before using the result.
    auto* rate = gx::EaseRateAction::create(Recorder::create("in", 1, &log), 2);
    EXPECT_EQ(rate->clone(), nullptr);
    EXPECT_EQ(rate->reverse(), nullptr);
    // An inner action without a reverse gives no reverse.
    EXPECT_EQ(gx::EaseSineIn::create(gx::FadeTo::create(1, 0))->reverse(), nullptr);
    // Without an inner action create() returns null rather than an ease that would fail once
    // started.
    EXPECT_EQ(gx::EaseSineIn::create(nullptr), nullptr);
}

// The game builds eases by hand around fades and moves and drops its reference
// once they run; an exponential ease-in must still land on the end value.
TEST_F(EaseActionTest, HandBuiltExponentialEaseLandsOnTheEndValue)
{
    // Starts from 0, so the final 255 can only come from the fade.
    node->setOpacity(0);
    {
        testsupport::Owned<gx::EaseExponentialIn> fade(new gx::EaseExponentialIn());
        EXPECT_TRUE(fade->initWithAction(gx::FadeTo::create(0.5f, 255)));
        // Running hands the manager a reference of its own. When the block ends, the test's
        // reference goes and the action must live on.
        run(fade.get());
        testsupport::Owned<gx::EaseExponentialInOut> move(new gx::EaseExponentialInOut());
        move->initWithAction(gx::MoveBy::create(0.5f, gx::Vec2(100, -40)));
        run(move.get());
    }  // the manager holds the only references now
    // The first step only brings the actions to time 0 and its 0.1 s does not count. The next two
    // add 0.25 s each and end exactly at the 0.5 s duration.
    EXPECT_EQ(stepAll({0.1f, 0.25f, 0.25f}), 3);
    // Handing on the curve's own last value, 0.999, would aim for 254.745 rather than 255, leaving
    // the node just short of opaque.
    EXPECT_EQ(node->getOpacity(), 255);
    // The same holds for the move: 0.99951171875 of 100 is about 99.95, which this comparison
    // would not accept.
    EXPECT_EQ(node->getPosition(), gx::Vec2(100, -40));

    // Constructed but never initialised: nothing to release.
    (new gx::EaseSineOut())->release();
}

TEST_F(EaseActionTest, HoldsItsInnerActionAndStopsItFirst)
{
    Recorder* inner = Recorder::create("in", 2, &log);
    // Counts are compared with this starting value, so the test does not depend on how many
    // references creation leaves behind.
    unsigned int before = inner->getReferenceCount();
    {
        testsupport::Owned<gx::EaseSineInOut> ease(new gx::EaseSineInOut());
        ease->initWithAction(inner);
        // The ease takes one reference in initWithAction() and must give it back when it is
        // destroyed, which the last count check of this test confirms.
        EXPECT_EQ(inner->getReferenceCount(), before + 1);
        EXPECT_EQ(ease->getDuration(), 2.0f);
        // The duration is copied when the ease is initialised. Changing the inner action
        // afterwards leaves the ease at 2 s, so set the duration first.
        inner->setDuration(5);
        EXPECT_EQ(ease->getDuration(), 2.0f);

        ease->startWithTarget(node);
        ease->stop();
        // Starting and stopping the ease is passed on, once each and in order, with no update in
        // between because none was asked for.
        EXPECT_EQ(log, (actiontest::Log{"in.start", "in.stop"}));
        // After a stop the ease no longer refers to the node, so a stopped ease cannot reach a
        // node that has since gone.
        EXPECT_EQ(ease->getTarget(), nullptr);
    }
    EXPECT_EQ(inner->getReferenceCount(), before);

    // A zero-length inner action does not give a zero-length ease: its duration becomes
    // FLT_EPSILON, so code that divides by the duration never meets a zero here.
    EXPECT_EQ(gx::EaseSineIn::create(Recorder::create("zero", 0, &log))->getDuration(), FLT_EPSILON);
}

}  // namespace
