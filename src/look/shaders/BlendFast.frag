// Blend with the light colour from the vertex stage (BlendFast.vert).
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

varying vec4 v_light;

#include "HSV.h"
#include "Blends.h"

void main()
{
    float strength = v_light.a;
    vec4 color = vec4(v_light.rgb, 1.0) * texture2D(GX_Texture0, v_texCoord);
    color = Blend(color, strength, ColorBurn, GX_csnt.r);
    color = Blend(color, strength, SoftLight, GX_csnt.g);
    color = Blend(color, strength, Levels, GX_llld.r);
    color.rgb = ApplyNight(color.rgb, GX_csnt.b, strength);
    color.rgb = ApplyTwilight(color.rgb, GX_csnt.a);
    gl_FragColor = color * v_fragmentColor;
}
