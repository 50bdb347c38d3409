/*
 * Builds a GL program from vertex and fragment source, finds where its inputs live, and sends
 * uniform values while skipping those already sent. The create functions run init, link and
 * updateUniforms in that order: link fills the attribute and user-uniform tables, updateUniforms
 * the built-in locations and the flags that setUniformsForBuiltins tests when drawing. The
 * setUniformLocation functions share one byte cache kept per location, so use() has to come before
 * them: the cache describes this program, while GL writes to whichever one is current. After reset
 * the same three steps have to run again.
 */
#include "renderer/GXGLProgram.h"

// Map: names and constants, creation and set-up (compile, link, tables),
// drawing (built-ins, the lighting block), the value cache and its setters,
// queries and logs.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/GXFileUtils.h"
#include "renderer/GXMat4.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXString.h"

namespace gx {

// ---- names and constants ----------------------------------------------------------------

const std::string EMPTY_DEFINE;

// The text does not always follow the constant's spelling: SHADER_NAME_POSITION_GRAYSCALE holds
// "ShaderUIGrayScale", so a search for one will not find the other.
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* const GLProgram::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgram::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* const GLProgram::SHADER_3D_SKYBOX = "Shader3DSkybox";
const char* const GLProgram::SHADER_3D_TERRAIN = "Shader3DTerrain";
const char* const GLProgram::SHADER_CAMERA_CLEAR = "ShaderCameraClear";

// These must match the declarations in PRELUDE letter for letter, since locations are looked up by
// this text. GX_AmbientColor and GX_alpha_value are not declared there, so a shader that uses them
// declares them itself. GX_alpha_value has no built-in slot either, and parseUniforms skips it for
// its prefix, so its location has to be asked for with getUniformLocation.
const char* const GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "GX_AmbientColor";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "GX_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "GX_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "GX_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "GX_NormalMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "GX_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "GX_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "GX_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "GX_Random01";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "GX_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "GX_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "GX_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "GX_Texture3";
const char* const GLProgram::UNIFORM_NAME_RES = "GX_res";
const char* const GLProgram::UNIFORM_NAME_TEX0 = "GX_tex0";
const char* const GLProgram::UNIFORM_NAME_TEX1 = "GX_tex1";
const char* const GLProgram::UNIFORM_NAME_TEX2 = "GX_tex2";
const char* const GLProgram::UNIFORM_NAME_TEX3 = "GX_tex3";
const char* const GLProgram::UNIFORM_NAME_LLLD = "GX_llld";
const char* const GLProgram::UNIFORM_NAME_CSNT = "GX_csnt";
const char* const GLProgram::UNIFORM_NAME_NUM_LIGHTS = "GX_numLights";
const char* const GLProgram::UNIFORM_NAME_LIGHTS = "GX_lights";
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "GX_alpha_value";

// Shaders declare their inputs under these names; the first seven get fixed indices from
// kAttributeLocations when the program is linked.
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

// Sources written for the engine rely on this text byte for byte: no
// precision statement, no version line.
const char* const GLProgram::PRELUDE =
    "uniform mat4 GX_PMatrix;\n"
    "uniform mat4 GX_MVMatrix;\n"
    "uniform mat4 GX_MVPMatrix;\n"
    "uniform mat3 GX_NormalMatrix;\n"
    "uniform vec4 GX_Time;\n"
    "uniform vec4 GX_SinTime;\n"
    "uniform vec4 GX_CosTime;\n"
    "uniform vec4 GX_Random01;\n"
    "uniform sampler2D GX_Texture0;\n"
    "uniform sampler2D GX_Texture1;\n"
    "uniform sampler2D GX_Texture2;\n"
    "uniform sampler2D GX_Texture3;\n"
    "uniform vec4 GX_res;\n"
    "uniform sampler2D GX_tex0;\n"
    "uniform sampler2D GX_tex1;\n"
    "uniform sampler2D GX_tex2;\n"
    "uniform sampler2D GX_tex3;\n"
    "uniform vec4 GX_llld;\n"
    "uniform vec4 GX_csnt;\n"
    "uniform int GX_numLights;\n"
    "uniform vec4 GX_lights[32];\n"
    "//GX INCLUDES END\n"
    "\n";

namespace {

// By slot, in the order of GLProgram's UNIFORM_ enumeration.
const char* const kBuiltInUniformNames[GLProgram::UNIFORM_MAX] = {
    GLProgram::UNIFORM_NAME_AMBIENT_COLOR, GLProgram::UNIFORM_NAME_P_MATRIX,
    GLProgram::UNIFORM_NAME_MV_MATRIX,     GLProgram::UNIFORM_NAME_MVP_MATRIX,
    GLProgram::UNIFORM_NAME_NORMAL_MATRIX, GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME,      GLProgram::UNIFORM_NAME_COS_TIME,
    GLProgram::UNIFORM_NAME_RANDOM01,      GLProgram::UNIFORM_NAME_SAMPLER0,
    GLProgram::UNIFORM_NAME_SAMPLER1,      GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,      GLProgram::UNIFORM_NAME_RES,
    GLProgram::UNIFORM_NAME_TEX0,          GLProgram::UNIFORM_NAME_TEX1,
    GLProgram::UNIFORM_NAME_TEX2,          GLProgram::UNIFORM_NAME_TEX3,
    GLProgram::UNIFORM_NAME_LLLD,          GLProgram::UNIFORM_NAME_CSNT,
    GLProgram::UNIFORM_NAME_NUM_LIGHTS,    GLProgram::UNIFORM_NAME_LIGHTS,
};

// Ties an attribute's name in the shader to the vertex array index it is bound to before linking.
struct AttributeLocation {
    const char* name;
    GLuint index;
};
// a_blendWeight and a_blendIndex are not listed, so the linker chooses their indices unless
// bindAttribLocation set them first; code that feeds them should ask for the location.
const AttributeLocation kAttributeLocations[] = {
    {GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION},
    {GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::VERTEX_ATTRIB_TEX_COORD1},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::VERTEX_ATTRIB_TEX_COORD2},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD3, GLProgram::VERTEX_ATTRIB_TEX_COORD3},
    {GLProgram::ATTRIBUTE_NAME_NORMAL, GLProgram::VERTEX_ATTRIB_NORMAL},
};

// "A;B" -> "#define A\n#define B\n"; "" -> "".
std::string convertDefines(const std::string& defines)
{
    // Without this case an empty list would yield "#define " with no name, which GLSL rejects.
    if (defines.empty()) {
        return std::string();
    }
    std::string text = "#define ";
    for (char c : defines) {
        // The semicolon separates and does not terminate: each one opens a new #define, so the
        // list must not end in one. A value may follow a name after a space: "A 1;B" gives
        // "#define A 1" and "#define B".
        if (c == ';') {
            text += "\n#define ";
        } else {
            text += c;
        }
    }
    text += '\n';
    return text;
}

// GL's info log of a shader or program object as one line: its own lines
// joined with "; ", without the trailing newline.
std::string oneLine(const std::string& infoLog)
{
    std::string line;
    size_t start = 0;
    while (start < infoLog.size()) {
        size_t end = infoLog.find('\n', start);
        if (end == std::string::npos) {
            end = infoLog.size();
        }
        // Empty lines are passed over, so "a\n\nb\n" becomes "a; b" with no doubled separator.
        if (end > start) {
            if (!line.empty()) {
                line += "; ";
            }
            line.append(infoLog, start, end - start);
        }
        // Steps past the newline; when the last line had none, end is the size and start lands
        // beyond it, which ends the loop.
        start = end + 1;
    }
    return line.empty() ? "no message from GL" : line;
}

std::string readLog(GLuint object, bool isProgram)
{
    if (object == 0) {
        return std::string();
    }
    GLint length = 0;
    if (isProgram) {
        GX_GL_CHECK(glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length));
    } else {
        GX_GL_CHECK(glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length));
    }
    if (length <= 0) {
        return std::string();
    }
    // GL's length already counts the terminating null; the buffer has one byte more, and its full
    // size is what GL is told it may fill.
    std::string log(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    if (isProgram) {
        GX_GL_CHECK(glGetProgramInfoLog(object, length + 1, &written, &log[0]));
    } else {
        GX_GL_CHECK(glGetShaderInfoLog(object, length + 1, &written, &log[0]));
    }
    // The written count leaves out the terminating null, so the result ends with the last
    // character of the message.
    log.resize(static_cast<size_t>(written));
    return log;
}

}  // namespace

// Starts the block with no lights and with texture name 0 for its four samplers, so a program
// drawn before setHalvaronUniforms has definite values to send for them.
GLProgram::UniformsHalvaron::UniformsHalvaron() : tex{0, 0, 0, 0}, numLights(0)
{
}

// ---- creation and set-up ----------------------------------------------------------------

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines, const std::string& key)
{
    // Linking is tried only when both stages compiled, and the locations are read only after a
    // good link, because GL assigns them there. updateUniforms also calls use(), so a successful
    // create changes the current program. The result is autoreleased: a caller that keeps it needs
    // a reference of its own.
    auto* program = new GLProgram();
    if (program->initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeDefines, key) &&
        program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    program->release();
    return nullptr;
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines, const std::string& key)
{
    // Takes the same path as createWithByteArrays, with the reading of the files as one more way
    // to fail; the reason has been logged by the time null is returned.
    auto* program = new GLProgram();
    if (program->initWithFilenames(vShaderFilename, fShaderFilename, compileTimeDefines, key) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    program->release();
    return nullptr;
}

// The cleared flags keep the matrix, time and random uniforms from being sent before
// updateUniforms has run. The slots start at 0, which is a valid location and not the -1 that
// means absent, so updateUniforms must come before the first setUniformsForBuiltins.
GLProgram::GLProgram() : _flags{}, _director(Director::getInstance())
{
    for (GLint& location : _builtInUniforms) {
        location = 0;
    }
}

// Frees GL objects, so the context has to be current here unless reset has already zeroed the
// handles.
GLProgram::~GLProgram()
{
    deleteGLObjects();
    clearHashUniforms();
}

// Each handle is zeroed once its object is deleted, so a second call does nothing. The program
// goes through GL::deleteProgram rather than a bare glDeleteProgram, as its binding goes through
// GL::useProgram.
void GLProgram::deleteGLObjects()
{
    if (_vertShader != 0) {
        GX_GL_CHECK(glDeleteShader(_vertShader));
    }
    if (_fragShader != 0) {
        GX_GL_CHECK(glDeleteShader(_fragShader));
    }
    _vertShader = _fragShader = 0;
    if (_program != 0) {
        GL::deleteProgram(_program);
        _program = 0;
    }
}

// Writes one log line made of the key, what failed and GL's message. The key has to be set
// beforehand, or the line says "unnamed program".
void GLProgram::logFailure(const char* what, const std::string& infoLog) const
{
    log("GLProgram: %s: %s: %s", _key.empty() ? "unnamed program" : _key.c_str(), what, oneLine(infoLog).c_str());
}

// Creates the program object, compiles the stages it is given and attaches them, but does not
// link. A null source skips its stage and is not an error. On failure the objects made so far stay
// in the members, where the logs can still be read and deleteGLObjects later frees them.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeDefines, const std::string& key)
{
    // A program built again without a reset still owns its old objects.
    deleteGLObjects();
    // Set before compiling, so that a failure below is logged under the new key.
    _key = key;
    _program = GX_GL_CHECK(glCreateProgram());
    const std::string defines = convertDefines(compileTimeDefines);

    if (vShaderByteArray != nullptr && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray, defines)) {
        return false;
    }
    if (fShaderByteArray != nullptr && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray, defines)) {
        return false;
    }
    if (_vertShader != 0) {
        GX_GL_CHECK(glAttachShader(_program, _vertShader));
    }
    if (_fragShader != 0) {
        GX_GL_CHECK(glAttachShader(_program, _fragShader));
    }
    // The new program's uniforms hold none of the old values. Bytes left in the cache would make a
    // setter believe its value had already been sent and skip the call.
    clearHashUniforms();
    return true;
}

// Reads both files before touching any GL object, so a missing file leaves an earlier program as
// it was apart from its key.
bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeDefines, const std::string& key)
{
    // Without a key the two filenames name the program, as in "a.vert+b.frag", so its log lines
    // can still be told apart.
    const std::string name = key.empty() ? vShaderFilename + "+" + fShaderFilename : key;
    FileUtils* files = FileUtils::getInstance();
    std::string sources[2];
    const std::string* filenames[2] = {&vShaderFilename, &fShaderFilename};
    for (int i = 0; i < 2; ++i) {
        const std::string path = files != nullptr ? files->fullPathForFilename(*filenames[i]) : std::string();
        sources[i] = path.empty() ? std::string() : files->getStringFromFile(path);
        // An unresolved path and an empty file end the same way: neither gives any source to
        // compile.
        if (sources[i].empty()) {
            // initWithByteArrays, which normally sets the key, has not been reached yet, and
            // logFailure needs it.
            _key = name;
            logFailure("cannot read the shader file", *filenames[i]);
            return false;
        }
    }
    return initWithByteArrays(sources[0].c_str(), sources[1].c_str(), compileTimeDefines, name);
}

// Compiles one stage and stores its handle through the pointer. The handle is stored even when
// compilation fails, which keeps the shader's log readable and lets deleteGLObjects find it.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source, const std::string& convertedDefines)
{
    if (source == nullptr) {
        return false;
    }
    *shader = GX_GL_CHECK(glCreateShader(type));
    // GL joins the strings in this order. The defines must come before the source so that its
    // #ifdef tests see them, and as the prelude comes first the source cannot open with a #version
    // line, which GLSL wants ahead of everything else.
    const GLchar* sources[] = {PRELUDE, convertedDefines.c_str(), source};
    // A null length array tells GL that each string is null-terminated.
    GX_GL_CHECK(glShaderSource(*shader, 3, sources, nullptr));
    GX_GL_CHECK(glCompileShader(*shader));

    GLint status = GL_FALSE;
    GX_GL_CHECK(glGetShaderiv(*shader, GL_COMPILE_STATUS, &status));
    if (status != GL_TRUE) {
        logFailure(type == GL_VERTEX_SHADER ? "vertex shader failed to compile" : "fragment shader failed to compile",
                   readLog(*shader, false));
        return false;
    }
    return true;
}

// Takes effect only at the next link, so the call belongs between init and link. link binds the
// predefined names afterwards, so an index given here to one of those seven is overwritten.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index)
{
    GX_GL_CHECK(glBindAttribLocation(_program, index, attributeName.c_str()));
}

// Gives the common attributes the same indices in each program, so vertex arrays set up by index
// fit them all. GL accepts a binding for a name the shader does not use, so no check is needed.
void GLProgram::bindPredefinedVertexAttribs()
{
    for (const AttributeLocation& attribute : kAttributeLocations) {
        GX_GL_CHECK(glBindAttribLocation(_program, attribute.index, attribute.name));
    }
}

// Links the attached shaders and, on success, fills the attribute and uniform tables. The built-in
// locations are not read here: a caller that does not use the create functions has to call
// updateUniforms itself.
bool GLProgram::link()
{
    if (_program == 0) {
        return false;
    }
    // Must come before glLinkProgram, since GL reads attribute bindings only while linking.
    bindPredefinedVertexAttribs();
    GX_GL_CHECK(glLinkProgram(_program));

    GLint status = GL_FALSE;
    GX_GL_CHECK(glGetProgramiv(_program, GL_LINK_STATUS, &status));
    if (status == GL_TRUE) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        // The program object is kept after a failed link, so getProgramLog can still return the
        // message.
        logFailure("failed to link", readLog(_program, true));
    }

    // The linked program no longer needs the shader objects, whichever way linking went. As they
    // are still attached, GL only marks them and frees them with the program.
    if (_vertShader != 0) {
        GX_GL_CHECK(glDeleteShader(_vertShader));
    }
    if (_fragShader != 0) {
        GX_GL_CHECK(glDeleteShader(_fragShader));
    }
    // From here on the shader logs come back empty, because readLog answers a zero handle with an
    // empty string.
    _vertShader = _fragShader = 0;
    return status == GL_TRUE;
}

// Records the attributes the linker kept, by name. One that is declared but has no effect on the
// output is usually not active, and so is missing from the table.
void GLProgram::parseVertexAttribs()
{
    GLint activeAttributes = 0;
    GX_GL_CHECK(glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes));
    if (activeAttributes < 1) {
        return;
    }
    GLint length = 0;
    GX_GL_CHECK(glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &length));
    if (length <= 0) {
        return;
    }
    // One buffer, sized for the longest name, serves every pass; only the written bytes are taken,
    // so the tail of a longer earlier name never shows.
    std::string name(static_cast<size_t>(length) + 1, '\0');
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        GLsizei written = 0;
        GX_GL_CHECK(glGetActiveAttrib(_program, static_cast<GLuint>(i), length, &written, &attribute.size,
                                      &attribute.type, &name[0]));
        attribute.name.assign(name.data(), static_cast<size_t>(written));
        // The loop's number is a place in GL's list of active attributes and not a location, so
        // the location has to be asked for by name.
        attribute.index = static_cast<GLuint>(GX_GL_CHECK(glGetAttribLocation(_program, attribute.name.c_str())));
        _vertexAttribs[attribute.name] = attribute;
    }
}

// Records the active uniforms that belong to the shader's author. getUniform answers from this
// table, so it finds neither built-ins nor uniforms the linker dropped.
void GLProgram::parseUniforms()
{
    GLint activeUniforms = 0;
    GX_GL_CHECK(glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms));
    if (activeUniforms < 1) {
        return;
    }
    GLint length = 0;
    GX_GL_CHECK(glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length));
    if (length <= 0) {
        return;
    }
    std::string name(static_cast<size_t>(length) + 1, '\0');
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        GLsizei written = 0;
        GX_GL_CHECK(glGetActiveUniform(_program, static_cast<GLuint>(i), length, &written, &uniform.size,
                                       &uniform.type, &name[0]));
        uniform.name.assign(name.data(), static_cast<size_t>(written));
        // The prefix is reserved for the engine: built-ins are looked up by slot in
        // updateUniforms, and a user uniform named this way would not be listed.
        if (uniform.name.compare(0, 3, "GX_") == 0) {
            continue;
        }
        // An array is listed as "name[0]"; it is asked for and kept by its bare name.
        if (length > 3) {
            // "u_offsets[0]" is cut to "u_offsets", which GL also takes as the location of the
            // first element. The number of elements is still in uniform.size.
            const size_t bracket = uniform.name.rfind('[');
            if (bracket != std::string::npos) {
                uniform.name.erase(bracket);
            }
        }
        uniform.location = GX_GL_CHECK(glGetUniformLocation(_program, uniform.name.c_str()));
        _userUniforms[uniform.name] = uniform;
    }
}

// Looks up the built-in locations and works out from them which values drawing has to compute. It
// needs a linked program, and has to run again after each link because locations may change.
void GLProgram::updateUniforms()
{
    for (int slot = 0; slot < UNIFORM_MAX; ++slot) {
        // GL answers -1 for a name that is not active, and the slot keeps it: -1 is the test for
        // absence in the drawing code.
        _builtInUniforms[slot] = GX_GL_CHECK(glGetUniformLocation(_program, kBuiltInUniformNames[slot]));
    }
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // The three time vectors come from one value, so a single flag covers the work they share; the
    // drawing code then tests each location.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform calls write to the current program, so this one must be current before the
    // samplers are set.
    use();
    // GX_Texture0 to GX_Texture3 read texture units 0 to 3 for the program's whole life, so they
    // are set once here and not at each draw. The sum relies on the four sampler slots being
    // consecutive.
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) {
            setUniformLocationWith1i(location, unit);
        }
    }
}

// Forgets the GL handles without deleting anything, which suits a context that is already gone;
// with a live one the objects would leak. The slots return to 0 and not to -1, so init, link and
// updateUniforms have to run before the next draw.
void GLProgram::reset()
{
    _vertShader = 0;
    _fragShader = 0;
    _program = 0;
    for (GLint& location : _builtInUniforms) {
        location = 0;
    }
    clearHashUniforms();
}

// ---- drawing -----------------------------------------------------------------------------

void GLProgram::use()
{
    // Has to come before the setters, which do not bind the program themselves.
    GL::useProgram(_program);
}

// Takes the model-view matrix from the director's stack as it stands now; the other overload is
// for callers that hold their own.
void GLProgram::setUniformsForBuiltins()
{
    setUniformsForBuiltins(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

// Sends the engine's values to whichever built-ins the shader uses, and computes only those. The
// program must be current. Unchanged matrices cost a byte comparison and no GL call.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    const Mat4& projection = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    if (_flags.usesP) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_flags.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_flags.usesMVP) {
        Mat4 modelViewProjection;
        // The projection stands on the left because vertices are column vectors: the model-view
        // transform applies first.
        Mat4::multiply(projection, modelView, &modelViewProjection);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }
    if (_flags.usesNormal) {
        // Normals need the inverse transpose, or a non-uniform scale would tilt them off their
        // surface. A scale of (2, 1, 1) gives a normal matrix with the diagonal 0.5, 1, 1. The
        // translation is cleared first because a direction has no position.
        Mat4 normalMatrix = modelView;
        normalMatrix.m[12] = normalMatrix.m[13] = normalMatrix.m[14] = 0.0f;
        normalMatrix.inverse();
        normalMatrix.transpose();
        // The matrix is stored by columns, four floats each; taking the first three of the first
        // three columns leaves out elements 3, 7 and 11.
        const GLfloat normal[9] = {normalMatrix.m[0], normalMatrix.m[1], normalMatrix.m[2],
                                   normalMatrix.m[4], normalMatrix.m[5], normalMatrix.m[6],
                                   normalMatrix.m[8], normalMatrix.m[9], normalMatrix.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normal, 1);
    }
    if (_flags.usesTime) {
        // Time is counted in frames and not read from a clock. After 120 frames at an interval of
        // 1/60 it is 2, so GX_Time receives (0.2, 2, 4, 8).
        const float time = static_cast<float>(_director->getTotalFrames()) * _director->getAnimationInterval();
        const float sine = static_cast<float>(std::sin(static_cast<double>(time)));
        const float cosine = static_cast<float>(std::cos(static_cast<double>(time)));
        if (_builtInUniforms[UNIFORM_TIME] != -1) {
            setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        }
        if (_builtInUniforms[UNIFORM_SIN_TIME] != -1) {
            // Only the last component is a sine; the others are fractions of the time. At time 2
            // the vector is (0.25, 0.5, 1, 0.909).
            setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f, sine);
        }
        if (_builtInUniforms[UNIFORM_COS_TIME] != -1) {
            setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                     cosine);
        }
    }
    if (_flags.usesRandom) {
        // Drawn w first, then z, y, x.
        const float scale = 1.0f / 2147483648.0f;
        // Separate statements fix the order of the rand calls, which would be unspecified if they
        // were written as arguments of one call. Where RAND_MAX is 2147483647 the results run from
        // 0 to 1, and the largest ones round to exactly 1.
        const float w = static_cast<float>(std::rand()) * scale;
        const float z = static_cast<float>(std::rand()) * scale;
        const float y = static_cast<float>(std::rand()) * scale;
        const float x = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
    // Runs whatever the flags say, since the block's uniforms are tested by their own slots.
    setHalvaronUniformsForBuiltins();
}

// Sends the program's copy of the lighting block, skipping what the shader does not use. It is
// called at the end of setUniformsForBuiltins, so the program is already current.
void GLProgram::setHalvaronUniformsForBuiltins()
{
    const GLint* slots = _builtInUniforms;
    if (slots[UNIFORM_RES] != -1) {
        setUniformLocationWith4fv(slots[UNIFORM_RES], &_halvaron.res.x, 1);
    }
    // The sampler is told its unit and the texture is bound to that same unit, both from
    // kHalvaronTextureUnit + i. The binding is requested at each draw even when the sampler's
    // value is cached, because units belong to the context and another program may have changed
    // them.
    for (int i = 0; i < 4; ++i) {
        if (slots[UNIFORM_TEX0 + i] != -1) {
            setUniformLocationWith1i(slots[UNIFORM_TEX0 + i], kHalvaronTextureUnit + i);
            GL::bindTexture2DN(static_cast<GLuint>(kHalvaronTextureUnit + i), _halvaron.tex[i]);
        }
    }
    if (slots[UNIFORM_LLLD] != -1) {
        setUniformLocationWith4fv(slots[UNIFORM_LLLD], &_halvaron.llld.x, 1);
    }
    if (slots[UNIFORM_CSNT] != -1) {
        setUniformLocationWith4fv(slots[UNIFORM_CSNT], &_halvaron.csnt.x, 1);
    }
    if (slots[UNIFORM_NUM_LIGHTS] != -1) {
        setUniformLocationWith1i(slots[UNIFORM_NUM_LIGHTS], _halvaron.numLights);
    }
    if (slots[UNIFORM_LIGHTS] != -1) {
        static_assert(sizeof(Vec4) == 4 * sizeof(GLfloat), "the lights go up as one float array");
        // The whole array goes up whatever numLights says, so the shader must stop at
        // GX_numLights. It is cached as one value: a change to one light sends all of them again.
        // The constant and the array size in PRELUDE have to be kept in step.
        setUniformLocationWith4fv(slots[UNIFORM_LIGHTS], &_halvaron.lights[0].x, kMaxHalvaronLights);
    }
}

// Only copies the block; GL sees it at this program's next setUniformsForBuiltins. Each program
// has its own copy, so a change meant for several must be given to each.
void GLProgram::setHalvaronUniforms(const UniformsHalvaron& uniforms)
{
    _halvaron = uniforms;
}

// ---- the value cache and its setters --------------------------------------------------

GLProgram::CachedValue* GLProgram::findCachedValue(GLint location)
{
    // Low locations index a vector directly and the rest go to a hash, so one large location
    // cannot blow up the vector. Asking for 5 in an empty vector grows it to 6 records. The
    // location must not be negative, and the pointer holds only until the next lookup, since
    // growing may move the records.
    if (location < kIndexedLocations) {
        if (static_cast<size_t>(location) >= _valuesByLocation.size()) {
            _valuesByLocation.resize(static_cast<size_t>(location) + 1);
        }
        return &_valuesByLocation[static_cast<size_t>(location)];
    }
    // An unknown location gets a new empty record, which updateUniformLocation reads as never
    // sent.
    return &_hashForUniforms[location];
}

// Answers whether a value has to go to GL, and records it at once as sent. A caller that gets true
// must therefore make the GL call, or later equal values will be held back wrongly. A glUniform
// call made around the cache leaves it out of date.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    // GL gives -1 for an unused uniform, so callers may pass such a location on without testing
    // it.
    if (location < 0) {
        return false;
    }
    CachedValue& cached = *findCachedValue(location);
    // The comparison is by bytes and not by value: 0.0f and -0.0f count as different and are sent,
    // while a NaN with the same bits is not sent again.
    if (!cached.empty() && cached.size() >= bytes && std::memcmp(cached.data(), data, bytes) == 0) {
        return false;
    }
    // A shorter value keeps the longer record's tail: only the first bytes count.
    if (cached.size() < bytes) {
        cached.resize(bytes);
    }
    // With 1, 2, 3, 4 on record, sending a lone 9 leaves 9, 2, 3, 4. That mirrors GL, where
    // writing the first elements of an array leaves the others alone, so a later full-length value
    // is still compared correctly.
    std::memcpy(cached.data(), data, bytes);
    return true;
}

// Makes the next value for each location go to GL, whatever was sent before. Needed whenever the
// program object behind the locations is replaced or forgotten.
void GLProgram::clearHashUniforms()
{
    _valuesByLocation.clear();
    _hashForUniforms.clear();
}

namespace {
// The GL call of a cached setter, made only when the value cache says the
// bytes changed.
template <typename Send>
void sendIfChanged(GLProgram* program, GLint location, const void* data, size_t bytes, Send&& send)
{
    // The record changes before the GL call is made, and this program must be the current one.
    // Otherwise the value would land in another program while the cache here took it as delivered.
    if (program->updateUniformLocation(location, data, static_cast<unsigned int>(bytes))) {
        send();
    }
}
}  // namespace

// Samplers are set through this one, since GL does not accept the float calls for them; the value
// is a texture unit and not a texture name.
void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    sendIfChanged(this, location, &i1, sizeof(i1), [&] { GX_GL_COUNTED(glUniform1i(location, i1)); });
}

void GLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2)
{
    // The arguments are gathered into an array because the cache compares one unbroken run of
    // bytes.
    const GLint ints[2] = {i1, i2};
    sendIfChanged(this, location, ints, sizeof(ints), [&] { GX_GL_COUNTED(glUniform2i(location, i1, i2)); });
}

void GLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3)
{
    const GLint ints[3] = {i1, i2, i3};
    sendIfChanged(this, location, ints, sizeof(ints), [&] { GX_GL_COUNTED(glUniform3i(location, i1, i2, i3)); });
}

void GLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4)
{
    const GLint ints[4] = {i1, i2, i3, i4};
    sendIfChanged(this, location, ints, sizeof(ints),
                  [&] { GX_GL_COUNTED(glUniform4i(location, i1, i2, i3, i4)); });
}

// The count is in vectors and not in ints: 3 vectors read 6 ints, or 24 bytes with 4-byte ints,
// and the pointer must cover them all.
void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int count)
{
    sendIfChanged(this, location, ints, sizeof(GLint) * 2 * count,
                  [&] { GX_GL_COUNTED(glUniform2iv(location, static_cast<GLsizei>(count), ints)); });
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int count)
{
    sendIfChanged(this, location, ints, sizeof(GLint) * 3 * count,
                  [&] { GX_GL_COUNTED(glUniform3iv(location, static_cast<GLsizei>(count), ints)); });
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int count)
{
    sendIfChanged(this, location, ints, sizeof(GLint) * 4 * count,
                  [&] { GX_GL_COUNTED(glUniform4iv(location, static_cast<GLsizei>(count), ints)); });
}

// Shares its record with the array form: setting 2.0f here and then the same single float through
// setUniformLocationWith1fv makes one GL call.
void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    sendIfChanged(this, location, &f1, sizeof(f1), [&] { GX_GL_COUNTED(glUniform1f(location, f1)); });
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    const GLfloat floats[2] = {f1, f2};
    sendIfChanged(this, location, floats, sizeof(floats), [&] { GX_GL_COUNTED(glUniform2f(location, f1, f2)); });
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    const GLfloat floats[3] = {f1, f2, f3};
    sendIfChanged(this, location, floats, sizeof(floats),
                  [&] { GX_GL_COUNTED(glUniform3f(location, f1, f2, f3)); });
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    sendIfChanged(this, location, floats, sizeof(floats),
                  [&] { GX_GL_COUNTED(glUniform4f(location, f1, f2, f3, f4)); });
}

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int count)
{
    sendIfChanged(this, location, floats, sizeof(GLfloat) * count,
                  [&] { GX_GL_COUNTED(glUniform1fv(location, static_cast<GLsizei>(count), floats)); });
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int count)
{
    sendIfChanged(this, location, floats, sizeof(GLfloat) * 2 * count,
                  [&] { GX_GL_COUNTED(glUniform2fv(location, static_cast<GLsizei>(count), floats)); });
}

// The vectors must be packed three floats apart, 12 bytes each; an array of padded four-float
// vectors would be read out of step.
void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int count)
{
    sendIfChanged(this, location, floats, sizeof(GLfloat) * 3 * count,
                  [&] { GX_GL_COUNTED(glUniform3fv(location, static_cast<GLsizei>(count), floats)); });
}

// Also carries single vectors with a count of 1, as the lighting block does, by pointing at the
// first of four adjacent floats.
void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int count)
{
    sendIfChanged(this, location, floats, sizeof(GLfloat) * 4 * count,
                  [&] { GX_GL_COUNTED(glUniform4fv(location, static_cast<GLsizei>(count), floats)); });
}

// Each matrix is four floats, column by column. GL_FALSE tells GL not to transpose, here and in
// the two larger forms.
void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrices, unsigned int count)
{
    sendIfChanged(this, location, matrices, sizeof(GLfloat) * 4 * count, [&] {
        GX_GL_COUNTED(glUniformMatrix2fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices));
    });
}

// Takes nine floats per matrix with no padding, so a Mat4 cannot be passed as it is:
// setUniformsForBuiltins first copies out the nine it needs.
void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrices, unsigned int count)
{
    sendIfChanged(this, location, matrices, sizeof(GLfloat) * 9 * count, [&] {
        GX_GL_COUNTED(glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices));
    });
}

// Compares 64 bytes per matrix, so a palette of 10 costs a 640-byte comparison, and one changed
// element sends all 10 again.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned int count)
{
    sendIfChanged(this, location, matrices, sizeof(GLfloat) * 16 * count, [&] {
        GX_GL_COUNTED(glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices));
    });
}

// ---- queries and logs --------------------------------------------------------------------

Uniform* GLProgram::getUniform(const std::string& name)
{
    // Arrays are found by their bare name, and a name starting with GX_ is never in the table. The
    // pointer leads into the program's own table: the caller must not delete it.
    auto found = _userUniforms.find(name);
    return found != _userUniforms.end() ? &found->second : nullptr;
}

// Null means the linked shader has no active attribute of that name, which is a normal answer and
// is not logged.
VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto found = _vertexAttribs.find(name);
    return found != _vertexAttribs.end() ? &found->second : nullptr;
}

// Asks GL each time instead of the table, so it also finds GX_ names, and gives -1 for one that is
// not active. The argument is a uniform's name. Callers that draw often should keep the result.
GLint GLProgram::getUniformLocation(const std::string& attributeName) const
{
    return GX_GL_CHECK(glGetUniformLocation(_program, attributeName.c_str()));
}

// The same query for a plain C string, which spares building a std::string.
GLint GLProgram::getUniformLocationForName(const char* name) const
{
    return GX_GL_CHECK(glGetUniformLocation(_program, name));
}

// Gives -1 for an inactive attribute, so test the result before using it as an unsigned array
// index.
GLint GLProgram::getAttribLocation(const std::string& attributeName) const
{
    return GX_GL_CHECK(glGetAttribLocation(_program, attributeName.c_str()));
}

// Has text only while the shader object exists, that is, between compiling and link; a stage that
// failed to compile can still be read here.
std::string GLProgram::getVertexShaderLog() const
{
    return readLog(_vertShader, false);
}

std::string GLProgram::getFragmentShaderLog() const
{
    return readLog(_fragShader, false);
}

// Unlike the shader logs this one outlives link, whether it succeeded or failed, until the program
// is deleted or reset.
std::string GLProgram::getProgramLog() const
{
    return readLog(_program, true);
}

// Once linked, both shader numbers print as 0, because link gives those objects up; that is no
// sign of a failed build.
std::string GLProgram::getDescription() const
{
    return StringUtils::format("<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                               reinterpret_cast<size_t>(this), static_cast<int>(_program),
                               static_cast<int>(_vertShader), static_cast<int>(_fragShader));
}

}  // namespace gx
