// Silhouettes for the masks, blurred by the vertex colour's blue where
// neither mask is opaque.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

#include "HSV.h"
#include "Blends.h"

const float kTexel = 1.0 / 2048.0;

float opaqueAt(vec2 offset)
{
    return isOpaque(texture2D(GX_Texture0, v_texCoord + offset * kTexel));
}

void main()
{
    vec2 position = gl_FragCoord.xy / GX_res.xy + GX_res.zw;
    float mask = (1.0 - isOpaque(texture2D(GX_tex0, position))) * (1.0 - isOpaque(texture2D(GX_tex1, position)));
    float amount = clamp((v_fragmentColor.b * 3.0 - 0.25) / 0.75, 0.0, 1.0) * mask;
    vec4 tint = vec4(v_fragmentColor.rg, v_fragmentColor.g, v_fragmentColor.a);
    vec4 color = vec4(opaqueAt(vec2(0.0)) * (1.0 - amount) * mask);
    if (amount > 0.0) {
        color = mix(color, vec4(opaqueAt(vec2(-1.0, 0.0))), amount * 0.5);
        color = mix(color, vec4(opaqueAt(vec2(1.0, 0.0))), amount * 0.5);
        color = mix(color, vec4(opaqueAt(vec2(0.0, -1.0))), amount * 0.5);
    }
    color *= tint;
    color.a *= mix(1.0 - amount, 1.0, 0.75);
    gl_FragColor = color;
}
