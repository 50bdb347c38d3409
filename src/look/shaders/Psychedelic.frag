// The screen wobbling by strength, stronger at its edges.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform float strength;

void main()
{
    float t = GX_Time.y;
    vec2 c = v_texCoord;
    vec2 coord = vec2(c.x + strength * sin((c.x + t) * 0.5 * 3.14159) / 42.0,
                      c.y + strength * cos((c.y + t) * 0.25 * 3.14159) * 0.5 / 42.0);
    vec4 color = texture2D(GX_Texture0, coord) * v_fragmentColor;
    color.a = strength * mix(0.1 + 0.9 * abs(2.0 * c.x - 1.0), 0.1 + 0.9 * abs(2.0 * c.y - 1.0), 0.5);
    gl_FragColor = color;
}
