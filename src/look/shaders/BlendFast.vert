// Blend with the lights taken per vertex instead of per fragment.
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying lowp vec4 v_light;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec4 v_light;
#endif

void main()
{
    gl_Position = GX_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    vec2 position = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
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
    light.rgb = mix(light.rgb + GX_llld.a, light.rgb, light.a);
    v_light = light;
}
