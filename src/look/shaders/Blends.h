// The blend functions and the lit-sprite pipeline shared by the sprite
// shaders. Include HSV.h first; the including source declares the varyings
// v_fragmentColor and v_texCoord.
// rgb of c replaced by fn(rgb, amount), faded in by opacity.
#define Blend(c, amount, fn, opacity) vec4(mix(fn((c).rgb, amount), (c).rgb, 1.0 - (opacity)), (c).a)
// A mask texel counts as opaque at full alpha.
float isOpaque(vec4 texel)
{
    return step(0.999, texel.a);
}
vec3 ColorBurn(vec3 a, float b)
{
    if (b == 0.0) {
        return vec3(b);
    }
    return max(vec3(0.0), 1.0 - (1.0 - a) / b);
}
vec3 SoftLight(vec3 b, float a)
{
    float s = a * 0.5 + 0.25;
    if (dot(b, b) < 0.25) {
        return (2.0 * s) * b;
    }
    return 1.0 - 2.0 * (1.0 - s) * (1.0 - b);
}
vec3 Levels(vec3 a, float unused)
{
    return (a - GX_llld.g) / (GX_llld.b - GX_llld.g);
}
float Step(float a, float x)
{
    return floor(a * x) / x;
}
vec3 StepColor(vec3 c, float r, float g, float b)
{
    return vec3(Step(c.r, r), Step(c.g, g), Step(c.b, b));
}
vec3 Night(vec3 c, float amount)
{
    return scaleHSV(StepColor(c, 1.0, 1.0, 64.0), vec3(1.0, 0.618, 1.444 + 0.556 * amount));
}
vec3 ApplyNight(vec3 c, float amount, float strength)
{
    if (amount > 0.0) {
        c = mix(Night(c, amount), c, clamp(1.0 - amount + strength, 0.0, 1.0));
    }
    return c;
}
vec3 Twilight(vec3 c)
{
    return StepColor(c, 64.0, 24.0, 1.0);
}
vec3 ApplyTwilight(vec3 c, float amount)
{
    if (amount > 0.0) {
        c = mix(c, Twilight(c), amount);
    }
    return c;
}
vec3 Past(vec3 c)
{
    return scaleHSV(StepColor(c, 1.0, 14.0, 1.0), vec3(1.0, 0.0157, 1.0));
}
vec3 Gameboy(vec3 c)
{
    return scaleHSV(StepColor(c, 1.0, 14.0, 1.0), vec3(1.0, 0.309, 1.0));
}
vec3 Average(vec3 c)
{
    return vec3((c.r + c.g + c.b) / 3.0);
}
// The lights' colour at a frame position (0..1), inverted, with the dark
// offset added where no light reaches; alpha is the light's strength.
vec4 getLightColor(vec2 position, float darkOffset)
{
    vec4 light = vec4(0.0);
    for (int i = 0; i < 16; ++i) {
        if (i >= GX_numLights) {
            break;
        }
        vec4 place = GX_lights[2 * i];
        vec2 v = (position - place.xy) * place.zw;
        float d = dot(v, v);
        if (d < 1.0) {
            light += (1.0 - sqrt(d)) * GX_lights[2 * i + 1];
        }
    }
    light = clamp(vec4(1.0 - light.rgb, light.a), 0.0, 1.0);
    light.rgb = mix(light.rgb + darkOffset, light.rgb, light.a);
    return light;
}
vec4 mainBlendFrag(float burn, float soft, float levels, float night, float twilight)
{
    vec2 position = gl_FragCoord.xy / GX_res.xy;
    vec4 light = getLightColor(position, GX_llld.a);
    float strength = light.a;
    vec4 color = vec4(light.rgb, 1.0) * texture2D(GX_Texture0, v_texCoord);
    color = Blend(color, strength, ColorBurn, burn);
    color = Blend(color, strength, SoftLight, soft);
    color = Blend(color, strength, Levels, levels);
    color.rgb = ApplyNight(color.rgb, night, strength);
    color.rgb = ApplyTwilight(color.rgb, twilight);
    return color * v_fragmentColor;
}
