// The final full-screen pass: bloom inside the focus circle round center,
// blur outside it, then the final levels.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec2 pixel;
uniform vec2 center;
uniform vec2 finalLevels;

vec4 at(vec2 offset)
{
    return texture2D(GX_Texture0, v_texCoord + offset * pixel);
}

vec4 bloom(vec4 color, vec4 neighbour, float weight)
{
    if ((neighbour.r + neighbour.g + neighbour.b) / 3.0 >= 0.82) {
        color.rgb += neighbour.rgb * weight;
    }
    return color;
}

void main()
{
    vec4 color = texture2D(GX_Texture0, v_texCoord);
    float r = 3.0 * clamp(distance(v_texCoord, center) - 0.333, 0.0, 1.0);
    r = clamp((r - 0.5) * 2.0, 0.0, 1.0);
    if (r == 0.0) {
        color = bloom(color, at(vec2(-1.0, 0.0)), 0.16);
        color = bloom(color, at(vec2(1.0, 0.0)), 0.16);
        color = bloom(color, at(vec2(0.0, -1.0)), 0.16);
        color = bloom(color, at(vec2(-2.0, 0.0)), 0.08);
        color = bloom(color, at(vec2(2.0, 0.0)), 0.08);
        color = bloom(color, at(vec2(0.0, -2.0)), 0.08);
    } else {
        color = mix(color, at(vec2(-1.0, 0.0)), r * 0.16);
        color = mix(color, at(vec2(1.0, 0.0)), r * 0.16);
        color = mix(color, at(vec2(0.0, 1.0)), r * 0.16);
        color = mix(color, at(vec2(-2.0, 0.0)), r * 0.08);
        color = mix(color, at(vec2(2.0, 0.0)), r * 0.08);
        color = mix(color, at(vec2(0.0, 2.0)), r * 0.08);
    }
    color.rgb = (color.rgb - finalLevels.x) / (finalLevels.y - finalLevels.x);
    gl_FragColor = color;
}
