// The default sprite vertex stage with the colour pushed to an icy blue.
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = GX_PMatrix * a_position;
    v_fragmentColor = a_color * 4.0 * vec4(0.667, 0.945, 1.0, 0.8);
    v_texCoord = a_texCoord;
}
