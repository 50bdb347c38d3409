// Reflections on water, rippling: drawn only where the water mask GX_tex1 is
// opaque.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

#include "HSV.h"
#include "Blends.h"

const float kPi = 3.1415926;
const float kTexel = 1.0 / 2048.0;

void main()
{
    vec2 position = gl_FragCoord.xy / GX_res.xy;
    if (isOpaque(texture2D(GX_tex1, position + GX_res.zw)) < 1.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    vec2 coord = v_texCoord;
    float t = 0.05 * sin(GX_Time.y) + 0.01 * (mod(gl_FragCoord.y, 4.0) - 2.0);
    coord.x += 2.0 * sin(kPi * t) * kTexel;
    vec4 light = getLightColor(position, 0.0);
    vec4 color = texture2D(GX_Texture0, coord) * v_fragmentColor * 1.75;
    color.rgb *= mix(light.a, 1.0, 0.75);
    gl_FragColor = color;
}
