// A shield's glow: one colour over the sprite's shape, fading with the vertex
// alpha.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texel = texture2D(GX_Texture0, v_texCoord);
    gl_FragColor = texel.a >= 0.999 ? vec4(0.500, 0.352, 0.545, 1.0 - v_fragmentColor.a) : vec4(0.0);
}
