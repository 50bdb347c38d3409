// The texture almost grey, as an old photograph.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

#include "HSV.h"
#include "Blends.h"

void main()
{
    vec4 texel = texture2D(GX_Texture0, v_texCoord);
    gl_FragColor = vec4(Past(texel.rgb), texel.a) * v_fragmentColor;
}
