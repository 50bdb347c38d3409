#pragma once
// Easing curves: pure single-precision functions that map a normalised time t
// (0 at the start of an action, 1 at its end) to an eased progress. They keep
// no state and may run on any thread.
//
// Results are not clamped: the back and elastic curves leave 0..1 on the way,
// and a few curves miss the ends slightly (expoEaseIn(1) is 0.999,
// expoEaseInOut(0) is 2^-11); the ease actions that must land exactly on the
// end value see to that themselves.

namespace gx {
namespace tweenfunc {

// Selects a curve in tweenTo; any other value selects sineEaseInOut.
enum TweenType : int {
    CustomEase = -1,
    Linear,
    SineEaseIn,
    SineEaseOut,
    SineEaseInOut,
    QuadEaseIn,
    QuadEaseOut,
    QuadEaseInOut,
    CubicEaseIn,
    CubicEaseOut,
    CubicEaseInOut,
    QuartEaseIn,
    QuartEaseOut,
    QuartEaseInOut,
    QuintEaseIn,
    QuintEaseOut,
    QuintEaseInOut,
    ExpoEaseIn,
    ExpoEaseOut,
    ExpoEaseInOut,
    CircEaseIn,
    CircEaseOut,
    CircEaseInOut,
    ElasticEaseIn,
    ElasticEaseOut,
    ElasticEaseInOut,
    BackEaseIn,
    BackEaseOut,
    BackEaseInOut,
    BounceEaseIn,
    BounceEaseOut,
    BounceEaseInOut,
};

// The curve of `type` at `time`. `easingParam` may be null: the custom curve
// reads entries 1, 3, 5 and 7 as its control values, the elastic curves read
// entry 0 as their period (0.3 without an array).
float tweenTo(float time, TweenType type, float* easingParam);

float linear(float time);

float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);

float quadEaseIn(float time);
float quadEaseOut(float time);
float quadEaseInOut(float time);

float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);

float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);

float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);

float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);

float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);

// Periods of 0 are taken as 0.45 (0.3 x 1.5) rather than divided by.
float elasticEaseIn(float time, float period);
float elasticEaseOut(float time, float period);
float elasticEaseInOut(float time, float period);

float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);

float bounceTime(float time);
float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);

// The same values as quadEaseIn, quadEaseOut and quadEaseInOut.
float quadraticIn(float time);
float quadraticOut(float time);
float quadraticInOut(float time);

// Rate curves: time to the power of the rate (ease-out: of 1 / rate).
float easeIn(float time, float rate);
float easeOut(float time, float rate);
float easeInOut(float time, float rate);

// The cubic Bernstein sum of control values a..d at time t; t comes last.
float bezieratFunction(float a, float b, float c, float d, float t);

// A Bézier curve through easingParam[1], [3], [5] and [7]; null gives t.
float customEase(float time, float* easingParam);

}  // namespace tweenfunc
}  // namespace gx
