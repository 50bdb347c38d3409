// RGB to hue, saturation and value and back, without branches. The guard
// against dividing by zero needs more than medium precision on GL ES.
#ifdef GL_ES
#define HSV_HIGHP highp
#else
#define HSV_HIGHP
#endif
vec3 rgb2hsv(vec3 c)
{
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    HSV_HIGHP float d = q.x - min(q.w, q.y);
    HSV_HIGHP float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
vec3 hsv2rgb(vec3 c)
{
    vec4 k = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + k.xyz) * 6.0 - k.www);
    return c.z * mix(k.xxx, clamp(p - k.xxx, 0.0, 1.0), c.y);
}
vec3 scaleHSV(vec3 rgb, vec3 factors)
{
    return hsv2rgb(rgb2hsv(rgb) * factors);
}
