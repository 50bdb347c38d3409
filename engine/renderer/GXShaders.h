#pragma once
// The GLSL sources of the built-in programs (GLSL for OpenGL 2.0, no version
// line). Each is compiled after GLProgram::PRELUDE, which declares every
// "GX_" uniform, so no source declares one of those itself. Several names
// share one text (noted below). The program cache pairs them into programs.

namespace gx {

// 2D: position, texture coordinate and colour; the model-view-projection or
// the projection alone (vertices already in world space).
extern const char* const gxPositionTextureColor_vert;
extern const char* const gxPositionTextureColor_noMVP_vert;
extern const char* const gxLabel_vert;                   // = gxPositionTextureColor_vert
extern const char* const gxPositionTextureA8Color_vert;  // = gxPositionTextureColor_vert
extern const char* const gxPositionColor_vert;
extern const char* const gxPositionColorTextureAsPointsize_vert;
extern const char* const gxPositionTexture_vert;
extern const char* const gxPositionTexture_uColor_vert;  // = gxPositionTexture_vert
extern const char* const gxPosition_uColor_vert;
extern const char* const gxPositionColorLengthTexture_vert;

extern const char* const gxPositionTextureColor_frag;
extern const char* const gxPositionTextureColor_noMVP_frag;  // = gxPositionTextureColor_frag
extern const char* const gxPositionTextureColorAlphaTest_frag;
extern const char* const gxPositionColor_frag;
extern const char* const gxPosition_uColor_frag;  // = gxPositionColor_frag
extern const char* const gxPositionTexture_frag;
extern const char* const gxPositionTexture_uColor_frag;
extern const char* const gxPositionTextureA8Color_frag;
extern const char* const gxPositionColorLengthTexture_frag;
extern const char* const gxPositionTexture_GrayScale_frag;
extern const char* const gxLabelNormal_frag;
extern const char* const gxLabelOutline_frag;
extern const char* const gxLabelDistanceFieldNormal_frag;
extern const char* const gxLabelDistanceFieldGlow_frag;

// 3D: meshes (the lit ones are compiled after the light-count defines of
// GLProgramCache::getShaderMacrosForLight), particles, sky box and terrain.
extern const char* const cc3D_PositionTex_vert;
extern const char* const cc3D_SkinPositionTex_vert;
extern const char* const cc3D_PositionNormalTex_vert;
extern const char* const cc3D_SkinPositionNormalTex_vert;
extern const char* const cc3D_Particle_vert;
extern const char* const cc3D_Skybox_vert;
extern const char* const cc3D_Terrain_vert;

extern const char* const cc3D_Color_frag;
extern const char* const cc3D_ColorTex_frag;
extern const char* const cc3D_ColorNormal_frag;
extern const char* const cc3D_ColorNormalTex_frag;
extern const char* const cc3D_Particle_tex_frag;
extern const char* const cc3D_Particle_color_frag;
extern const char* const cc3D_Skybox_frag;
extern const char* const cc3D_Terrain_frag;

// The camera's background brush: a full-screen quad at a given depth.
extern const char* const gxCameraClearVert;
extern const char* const gxCameraClearFrag;

}  // namespace gx
