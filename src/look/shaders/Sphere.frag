// A lens bubble: inside the ellipse of radius round center the frame is
// magnified towards the middle and lit at the rim; outside it nothing is
// drawn, so the scene shows as it is.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec2 center;
uniform vec2 radius;

void main()
{
    vec2 v = (v_texCoord - center) / radius;
    float d = length(v);
    if (d >= 1.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    // Twice as large in the middle, unchanged at the rim: no seam there.
    vec2 coord = center + (v_texCoord - center) * mix(0.5, 1.0, d * d);
    vec4 color = texture2D(GX_Texture0, coord);
    color.rgb = mix(color.rgb, vec3(1.0), 0.5 * smoothstep(0.8, 1.0, d));
    gl_FragColor = color * v_fragmentColor;
}
