// The silhouette without blur: the vertex colour (blue from green) where the
// texture is opaque.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texel = texture2D(GX_Texture0, v_texCoord);
    vec4 tint = vec4(v_fragmentColor.rg, v_fragmentColor.g, v_fragmentColor.a);
    gl_FragColor = texel.a >= 0.999 ? tint : vec4(0.0);
}
