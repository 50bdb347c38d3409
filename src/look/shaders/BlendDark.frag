// Blend for the dark places: more burn, more night, a little red.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

#include "HSV.h"
#include "Blends.h"

void main()
{
    vec4 color = mainBlendFrag(GX_csnt.r * 1.14, GX_csnt.g, GX_llld.r, GX_csnt.b + 0.1, GX_csnt.a);
    if (color.a > 0.0) {
        color.r += 0.0368;
    }
    color.g *= 0.918;
    gl_FragColor = color;
}
