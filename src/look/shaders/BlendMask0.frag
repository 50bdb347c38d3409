// Blend drawn only where the mask GX_tex0 is opaque.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

#include "HSV.h"
#include "Blends.h"

void main()
{
    vec2 position = gl_FragCoord.xy / GX_res.xy + GX_res.zw;
    vec4 color = mainBlendFrag(GX_csnt.r, GX_csnt.g, GX_llld.r, GX_csnt.b, GX_csnt.a);
    gl_FragColor = color * isOpaque(texture2D(GX_tex0, position));
}
