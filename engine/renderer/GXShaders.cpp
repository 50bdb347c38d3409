/*
 * Holds the GLSL text of the built-in shaders as constant C strings, assembled at compile time
 * from macros and adjacent literals, so nothing here runs or keeps state. Macros carry the pieces
 * that several sources share, so that names and types agree wherever a vertex stage hands values
 * to a fragment stage. A program links only when the vertex source writes each varying the
 * fragment source reads, which decides which sources can be paired. The matrices, GX_Texture0 and
 * the MAX_..._LIGHT_NUM counts are used but not declared in these strings, so their declarations
 * must come ahead of the text when it is compiled.
 */
#include "renderer/GXShaders.h"

// Map: 2D vertex sources, 2D fragment sources, 3D pieces shared by several
// sources, 3D vertex sources, 3D fragment sources, the camera brush.
//
// GLSL 1.10 (no version line): no implicit int-to-float conversion, so every
// float literal carries its point. Precision qualifiers exist only in GLSL ES
// and are kept behind GL_ES.

namespace gx {

namespace {

// The varyings of the 2D sources: the vertex colour and the texture coordinate.
#define GX_VARYING_COLOR \
    "#ifdef GL_ES\n" \
    "varying lowp vec4 v_fragmentColor;\n" \
    "#else\n" \
    "varying vec4 v_fragmentColor;\n" \
    "#endif\n"
// Texture coordinates are mediump where colours are lowp: lowp only promises steps of 1/256, which
// on a texture 1024 texels wide would jump 4 texels at a time.
#define GX_VARYING_TEXCOORD \
    "#ifdef GL_ES\n" \
    "varying mediump vec2 v_texCoord;\n" \
    "#else\n" \
    "varying vec2 v_texCoord;\n" \
    "#endif\n"
// Each piece ends with a newline, which has to stay: a preprocessor directive must begin its own
// line, and here the #endif of the first piece is followed directly by the #ifdef of the second.
#define GX_VARYINGS_COLOR_TEXCOORD GX_VARYING_COLOR GX_VARYING_TEXCOORD

// GLSL ES gives floats in a fragment shader no default precision, so this must come before the
// first float declaration that has no qualifier of its own. Locals and uniforms then become lowp,
// which is enough for colours but is the reason the coordinate varyings name mediump themselves.
#define GX_FRAGMENT_PRECISION \
    "#ifdef GL_ES\n" \
    "precision lowp float;\n" \
    "#endif\n"

// The same source with the model-view-projection or with the projection alone.
#define GX_POSITION_TEXTURE_COLOR_VERT(MATRIX)                                         \
    "\nattribute vec4 a_position;\nattribute vec2 a_texCoord;\nattribute vec4 a_color;\n" \
    GX_VARYINGS_COLOR_TEXCOORD                                                         \
    "\nvoid main()\n{\n"                                                               \
    "    gl_Position = " MATRIX " * a_position;\n"                                     \
    "    v_fragmentColor = a_color;\n"                                                 \
    "    v_texCoord = a_texCoord;\n"                                                   \
    "}\n"

// The matrix name is pasted in as a literal, giving "gl_Position = GX_MVPMatrix * a_position;", so
// vertices are expected in the node's own space. Three public names below point at this one text,
// and an edit to it changes all of them.
constexpr const char* kPositionTextureColorVert = GX_POSITION_TEXTURE_COLOR_VERT("GX_MVPMatrix");

// Neither reads a vertex colour nor writes v_fragmentColor, so it cannot be linked with a fragment
// source that reads that varying.
constexpr const char* kPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
)" GX_VARYING_TEXCOORD R"(

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Multiplies component by component: a vertex colour of (1, 0.5, 0.5, 0.5) on a texel of (0.8,
// 0.4, 0.2, 1) gives (0.8, 0.2, 0.1, 0.5). Alpha scales only alpha here, so a premultiplied
// texture needs a vertex colour that is premultiplied too.
constexpr const char* kPositionTextureColorFrag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(GX_Texture0, v_texCoord);
}
)";

// Does not care where v_fragmentColor came from, so it serves both a colour per vertex and one
// uniform colour that the vertex stage copies into the varying.
constexpr const char* kPositionColorFrag = GX_FRAGMENT_PRECISION R"(
)" GX_VARYING_COLOR R"(

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

}  // namespace

// ---- 2D vertex sources ------------------------------------------------------------------

const char* const gxPositionTextureColor_vert = kPositionTextureColorVert;
// Labels differ from sprites only in the fragment stage; the gxLabel fragment sources read the
// same two varyings this text writes.
const char* const gxLabel_vert = kPositionTextureColorVert;
// How an alpha-only texture is read is settled in gxPositionTextureA8Color_frag, so the vertex
// stage needs no variant of its own.
const char* const gxPositionTextureA8Color_vert = kPositionTextureColorVert;

// Vertices already transformed to world space on the CPU.
const char* const gxPositionTextureColor_noMVP_vert = GX_POSITION_TEXTURE_COLOR_VERT("GX_PMatrix");

// Writes no texture coordinate, so it goes with fragment sources that read v_fragmentColor alone,
// such as gxPositionColor_frag.
const char* const gxPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
)" GX_VARYING_COLOR R"(

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// The x of the texture coordinate is the point's size in pixels and y is ignored: (8, 0) draws a
// point 8 pixels wide. The matrix does not touch the size, so scaling the node moves its points
// apart without making them bigger. Desktop GL heeds gl_PointSize only while
// GL_VERTEX_PROGRAM_POINT_SIZE is enabled.
const char* const gxPositionColorTextureAsPointsize_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
)" GX_VARYING_COLOR R"(

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Meant for a fragment source that takes its colour from the texture alone, as
// gxPositionTexture_frag does.
const char* const gxPositionTexture_vert = kPositionTextureVert;
// The tint is a uniform of gxPositionTexture_uColor_frag, so this stage has nothing to add and
// shares the untinted text.
const char* const gxPositionTexture_uColor_vert = kPositionTextureVert;

// The uniform colour travels through v_fragmentColor so that the plain colour fragment text can be
// reused; every vertex writes the same value, and interpolation leaves it unchanged. Uniforms hold
// 0 until set, so a draw of points must set u_pointSize as well as u_color.
const char* const gxPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
)" GX_VARYING_COLOR R"(

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The colour leaves premultiplied by its alpha.
const char* const gxPositionColorLengthTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
#ifdef GL_ES
varying lowp vec4 v_color;
varying lowp vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = GX_MVPMatrix * a_position;
}
)";

// ---- 2D fragment sources ----------------------------------------------------------------

const char* const gxPositionTextureColor_frag = kPositionTextureColorFrag;
// Whether positions were transformed on the CPU matters only to the vertex stage, so the fragment
// text is the same as with the full matrix.
const char* const gxPositionTextureColor_noMVP_frag = kPositionTextureColorFrag;

// The test looks at the texel's alpha before the vertex colour is applied, so fading a node does
// not change the shape that is cut out. With a threshold of 0.5 a texel of alpha 0.5 is dropped,
// while one of 0.6 is kept even under a vertex alpha of 0.1. A threshold of 0 drops only fully
// transparent texels.
const char* const gxPositionTextureColorAlphaTest_frag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
uniform float GX_alpha_value;

void main()
{
    vec4 texColor = texture2D(GX_Texture0, v_texCoord);
    // Texels at or below the threshold leave the depth and stencil buffers alone.
    if (texColor.a <= GX_alpha_value) {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Needs a vertex stage that writes v_fragmentColor; gxPositionColor_vert fills it from a_color.
const char* const gxPositionColor_frag = kPositionColorFrag;
// Holds no u_color itself: the uniform is read in gxPosition_uColor_vert and arrives here as
// v_fragmentColor.
const char* const gxPosition_uColor_frag = kPositionColorFrag;

// The texel goes out as it is, so neither a tint nor an opacity carried in vertex colours can
// affect the result.
const char* const gxPositionTexture_frag = GX_FRAGMENT_PRECISION R"(
)" GX_VARYING_TEXCOORD R"(

void main()
{
    gl_FragColor = texture2D(GX_Texture0, v_texCoord);
}
)";

// One tint for the whole draw call, alpha included. Until u_color is set it is all zeros, and the
// draw gives transparent black.
const char* const gxPositionTexture_uColor_frag = GX_FRAGMENT_PRECISION R"(
uniform vec4 u_color;
)" GX_VARYING_TEXCOORD R"(

void main()
{
    gl_FragColor = texture2D(GX_Texture0, v_texCoord) * u_color;
}
)";

// Only the texture's alpha counts: the colour comes from the vertices.
const char* const gxPositionTextureA8Color_frag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(GX_Texture0, v_texCoord).a);
}
)";

// The colour inside the unit circle of the texture coordinate, nothing outside.
const char* const gxPositionColorLengthTexture_frag = GX_FRAGMENT_PRECISION R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Luminance by the Rec. 709 weights; the vertex colour plays no part.
const char* const gxPositionTexture_GrayScale_frag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
void main()
{
    vec4 c = texture2D(GX_Texture0, v_texCoord);
    float gray = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

// Only the glyph texture's alpha is read, as coverage; the colour comes from u_textColor and is
// then scaled by the vertex colour. Red text (1, 0, 0, 1) at coverage 0.5 under a vertex colour of
// (1, 1, 1, 0.5) gives (1, 0, 0, 0.25).
const char* const gxLabelNormal_frag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(GX_Texture0, v_texCoord).a);
}
)";

// The glyph texture holds the font in alpha and the outline in red.
const char* const gxLabelOutline_frag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(GX_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (fontAlpha + outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// Distance fields: 0.5 is the glyph's edge, smoothed over 0.04 either side.
const char* const gxLabelDistanceFieldNormal_frag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(GX_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

const char* const gxLabelDistanceFieldGlow_frag = GX_FRAGMENT_PRECISION GX_VARYINGS_COLOR_TEXCOORD R"(
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(GX_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// ---- 3D pieces ----------------------------------------------------------------------------

// Texture coordinates of meshes count rows from the top.
#define GX_FLIPPED_TEXCOORD \
    "    TextureCoordOut = a_texCoord;\n" \
    "    TextureCoordOut.y = 1.0 - TextureCoordOut.y;\n"

// Up to four joints per vertex; each joint is three rows of the palette. The
// first weight always counts; a weight of 0 or less ends the sum.
#define GX_SKINNING \
    "\n" \
    "attribute vec4 a_blendWeight;\n" \
    "attribute vec4 a_blendIndex;\n" \
    "const int SKINNING_JOINT_COUNT = 60;\n" \
    "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n" \
    "\n" \
    "vec3 skinJoint(vec4 v, float joint, float weight)\n" \
    "{\n" \
    "    int row = int(joint) * 3;\n" \
    "    return weight * vec3(dot(v, u_matrixPalette[row]), dot(v, u_matrixPalette[row + 1]), dot(v, u_matrixPalette[row + 2]));\n" \
    "}\n" \
    "\n" \
    "vec3 skin(vec4 v)\n" \
    "{\n" \
    "    vec3 sum = skinJoint(v, a_blendIndex.x, a_blendWeight.x);\n" \
    "    if (a_blendWeight.y > 0.0) {\n" \
    "        sum += skinJoint(v, a_blendIndex.y, a_blendWeight.y);\n" \
    "        if (a_blendWeight.z > 0.0) {\n" \
    "            sum += skinJoint(v, a_blendIndex.z, a_blendWeight.z);\n" \
    "            if (a_blendWeight.w > 0.0) {\n" \
    "                sum += skinJoint(v, a_blendIndex.w, a_blendWeight.w);\n" \
    "            }\n" \
    "        }\n" \
    "    }\n" \
    "    return sum;\n" \
    "}\n"

// The vertex-to-light vectors in eye space, sized by the light-count defines.
#define GX_LIGHT_VARYINGS \
    "\n" \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n" \
    "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n" \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n" \
    "#endif\n" \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n" \
    "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n" \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n" \
    "#endif\n" \
    "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))\n" \
    "#define GX_LIT 1\n" \
    "varying vec3 v_normal;\n" \
    "#endif\n" \
    "\n" \
    "void passLights(vec4 ePosition, vec3 normal)\n" \
    "{\n" \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n" \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n" \
    "        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;\n" \
    "    }\n" \
    "#endif\n" \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n" \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n" \
    "        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;\n" \
    "    }\n" \
    "#endif\n" \
    "#ifdef GX_LIT\n" \
    "    v_normal = GX_NormalMatrix * normal;\n" \
    "#endif\n" \
    "}\n"

// Ambient plus every light's diffuse term; with no light at all, the plain
// colour. Sets `lit` for main to use.
#define GX_LIGHTING \
    "\n" \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n" \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n" \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n" \
    "#endif\n" \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n" \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n" \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n" \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n" \
    "#endif\n" \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n" \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n" \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n" \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n" \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n" \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n" \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n" \
    "#endif\n" \
    "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))\n" \
    "#define GX_LIT 1\n" \
    "varying vec3 v_normal;\n" \
    "#endif\n" \
    "uniform vec3 u_AmbientLightSourceColor;\n" \
    "uniform vec4 u_color;\n" \
    "\n" \
    "vec3 diffuse(vec3 normal, vec3 toLight, vec3 lightColor)\n" \
    "{\n" \
    "    return lightColor * max(dot(normal, toLight), 0.0);\n" \
    "}\n" \
    "\n" \
    "vec4 lighting()\n" \
    "{\n" \
    "#ifdef GX_LIT\n" \
    "    vec3 normal = normalize(v_normal);\n" \
    "    vec4 sum = vec4(u_AmbientLightSourceColor, 1.0);\n" \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n" \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n" \
    "        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);\n" \
    "        sum.xyz += diffuse(normal, -direction, u_DirLightSourceColor[i]);\n" \
    "    }\n" \
    "#endif\n" \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n" \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n" \
    "        vec3 d = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];\n" \
    "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n" \
    "        sum.xyz += diffuse(normal, normalize(v_vertexToPointLightDirection[i]), u_PointLightSourceColor[i]) * attenuation;\n" \
    "    }\n" \
    "#endif\n" \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n" \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n" \
    "        vec3 d = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];\n" \
    "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n" \
    "        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);\n" \
    "        float cosine = dot(normalize(u_SpotLightSourceDirection[i] * 2.0), -toLight);\n" \
    "        float cone = smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], cosine);\n" \
    "        sum.xyz += diffuse(normal, toLight, u_SpotLightSourceColor[i]) * attenuation * cone;\n" \
    "    }\n" \
    "#endif\n" \
    "    return u_color * sum;\n" \
    "#else\n" \
    "    return u_color;\n" \
    "#endif\n" \
    "}\n"

// ---- 3D vertex sources ------------------------------------------------------------------

const char* const cc3D_PositionTex_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 TextureCoordOut;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
)" GX_FLIPPED_TEXCOORD R"(}
)";

// The position enters skin() with w = 1 so that the fourth component of each palette row adds the
// joint's translation, and w is set to 1 again because the palette has no fourth row. Weights must
// add up to 1 and be packed to the front: with (0.5, 0, 0.5, 0) the third joint is never reached
// and the vertex gets half its position. Joint indices run from 0 to 59, the last one using rows
// 177 to 179.
const char* const cc3D_SkinPositionTex_vert = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
varying vec2 TextureCoordOut;
)" GX_SKINNING R"(
void main()
{
    gl_Position = GX_MVPMatrix * vec4(skin(vec4(a_position, 1.0)), 1.0);
)" GX_FLIPPED_TEXCOORD R"(}
)";

// The position is taken to eye space first because passLights() subtracts it from the light
// positions, which must therefore be in eye space too; the projection then completes the
// transform. The light counts size the varying arrays, so both stages must be compiled with the
// same values. With all counts at 0 passLights() does nothing and no v_normal is declared.
const char* const cc3D_PositionNormalTex_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying vec2 TextureCoordOut;
)" GX_LIGHT_VARYINGS R"(
void main()
{
    vec4 ePosition = GX_MVMatrix * a_position;
    passLights(ePosition, a_normal);
)" GX_FLIPPED_TEXCOORD R"(    gl_Position = GX_PMatrix * ePosition;
}
)";

// The normal is skinned with w = 0 so that joint translations drop out: for a palette row (1, 0,
// 0, 5) a position x of 2 becomes 7, while a normal x of 1 stays 1. Blending joints can change the
// normal's length, which lighting() evens out by normalizing it per fragment.
const char* const cc3D_SkinPositionNormalTex_vert = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying vec2 TextureCoordOut;
)" GX_SKINNING GX_LIGHT_VARYINGS R"(
void main()
{
    vec4 ePosition = GX_MVMatrix * vec4(skin(vec4(a_position, 1.0)), 1.0);
    passLights(ePosition, skin(vec4(a_normal, 0.0)));
)" GX_FLIPPED_TEXCOORD R"(    gl_Position = GX_PMatrix * ePosition;
}
)";

// Particles arrive in world space: the projection alone.
const char* const cc3D_Particle_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec2 TextureCoordOut;
varying vec4 ColorOut;

void main()
{
    ColorOut = a_color;
)" GX_FLIPPED_TEXCOORD R"(    gl_Position = GX_PMatrix * a_position;
}
)";

// Drawn at the far plane; the camera's rotation picks the cube direction.
const char* const cc3D_Skybox_vert = R"(
uniform mat4 u_cameraRot;
attribute vec3 a_position;
varying vec3 v_reflect;

void main()
{
    vec4 reflected = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = reflected.xyz;
    gl_Position = vec4(a_position.xy, 1.0, 1.0);
}
)";

// The normal is passed on without GX_NormalMatrix, so u_lightDir in cc3D_Terrain_frag has to be
// given in the terrain's own space. The texture coordinate is neither flipped, as it is for other
// meshes, nor scaled: the fragment stage reads the alpha and light maps with it directly and
// applies the detail sizes itself.
const char* const cc3D_Terrain_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// ---- 3D fragment sources ----------------------------------------------------------------

const char* const cc3D_Color_frag = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Unlit. The vertex sources that write TextureCoordOut have already turned its y over, so it must
// not be flipped again here.
const char* const cc3D_ColorTex_frag = R"(
varying vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * u_color;
}
)";

// In lighting(), attenuation falls with the square of distance over range: with an inverse range
// of 0.1 a point light keeps 0.75 at distance 5 and nothing from 10 on. Light directions point
// away from the light, hence the minus signs before the dot products. A spot's outer cosine must
// be below its inner one, as smoothstep is undefined otherwise. The sum starts with w = 1, so
// lights leave the alpha of u_color alone.
const char* const cc3D_ColorNormal_frag = GX_LIGHTING R"(
void main()
{
    gl_FragColor = lighting();
}
)";

// The light scales the texel: ambient 0.3 plus diffuse 0.5 under a white u_color turns a texel of
// 0.5 into 0.4. GX_LIGHTING has to stand before main, since GLSL wants a function declared before
// it is called.
const char* const cc3D_ColorNormalTex_frag = GX_LIGHTING R"(
varying vec2 TextureCoordOut;

void main()
{
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * lighting();
}
)";

// Three factors multiply: the texel, the colour each particle's vertices carry, and u_color for
// the whole draw, so fading u_color's alpha fades all the particles of the draw together.
const char* const cc3D_Particle_tex_frag = R"(
varying vec2 TextureCoordOut;
varying vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// Can be paired with cc3D_Particle_vert although that also writes TextureCoordOut: a varying that
// is written but not read still links.
const char* const cc3D_Particle_color_frag = R"(
varying vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// v_reflect needs no normalizing, because a cube lookup uses only the direction: (2, 0.5, -0.5)
// and (4, 1, -1) reach the same point of the same face.
const char* const cc3D_Skybox_frag = R"(
uniform samplerCube u_Env;
uniform vec4 u_color;
varying vec3 v_reflect;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// Without an alpha map one texture; with one, four detail textures mixed by
// its red, green, blue and (1 - alpha).
const char* const cc3D_Terrain_frag = R"(
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;
varying vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    vec4 lightColor = u_has_light_map > 0 ? texture2D(u_lightMap, v_texCoord) : vec4(1.0);
    float lightFactor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;
    } else {
        vec4 weights = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * weights.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * weights.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * weights.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - weights.a);
        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
    }
}
)";

// ---- the camera brush -------------------------------------------------------------------

const char* const gxCameraClearVert = R"(
uniform float depth;
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_color;
#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec3 v_color;
#else
varying vec2 v_texCoord;
varying vec3 v_color;
#endif

void main()
{
    gl_Position = vec4(a_position.xy, depth, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// Alpha is fixed at 1, so with ordinary alpha blending the brush replaces what was there. The
// depth it leaves comes from the vertex stage, which puts the depth uniform into z with w = 1:
// under the default depth range 1 lands on the far plane and 0 on window depth 0.5. The texture
// coordinate written there is not read.
const char* const gxCameraClearFrag = GX_FRAGMENT_PRECISION R"(
#ifdef GL_ES
varying mediump vec3 v_color;
#else
varying vec3 v_color;
#endif

void main()
{
    gl_FragColor = vec4(v_color, 1.0);
}
)";

}  // namespace gx
