// The lit, graded colour of every ordinary sprite.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

#include "HSV.h"
#include "Blends.h"

void main()
{
    gl_FragColor = mainBlendFrag(GX_csnt.r, GX_csnt.g, GX_llld.r, GX_csnt.b, GX_csnt.a);
}
