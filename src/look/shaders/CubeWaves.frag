// Waves of light across a square round center, fading towards radius.x.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec2 center;
uniform vec2 radius;
uniform float time;

const float kPi = 3.1415926;

void main()
{
    vec2 v = abs(center - v_texCoord);
    v.y /= 1.75;
    float d = length(v);
    if (d < radius.x) {
        vec2 coord = v_texCoord + sin((v_texCoord + d) * kPi / 2.0) * 0.5 / 42.0 / d;
        vec4 color = texture2D(GX_Texture0, coord);
        color.a = sin(mod(v.x + 0.25 * v.y + time, 1.0) * 4.0 * kPi) * (1.0 - d / radius.x);
        gl_FragColor = color * v_fragmentColor;
    } else {
        gl_FragColor = vec4(0.0);
    }
}
