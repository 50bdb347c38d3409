// The default sprite vertex stage with the colour pushed to an overbright warm white.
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
    v_fragmentColor = a_color * 4.0 * vec4(1.0, 0.988, 0.949, 1.0);
    v_texCoord = a_texCoord;
}
