#pragma once
// One GL shader program (vertex plus fragment stage) and what the engine
// needs to feed it.
//
// Every stage is compiled with a fixed prelude in front of it (PRELUDE: the
// built-in "GX_" uniforms, so no source declares them), then the program's
// define lines, then its own text. Attribute names are bound to fixed indices
// before linking ("a_position" 0, "a_color" 1, "a_texCoord" 2, "a_texCoord1"
// to "a_texCoord3" 3 to 5, "a_normal" 6), so vertex data can be fed without
// asking the program.
//
// Uploads go through a per-program cache of the bytes last sent to each
// uniform location: a value that did not change never reaches GL again. The
// game's lighting block (UniformsHalvaron) is handed over once per frame with
// setHalvaronUniforms and goes up with the built-ins at each draw; its four
// textures are bound on texture units 4 to 7.
//
// A stage that fails to compile, or a program that fails to link, is logged
// once with the program's key and GL's own message, and creation gives null.
//
// Lifecycle: constructed -> initWithByteArrays (compiled, attached) -> link
// (tables filled, shader objects gone) -> updateUniforms (built-in locations
// found, samplers 0-3 set) -> use / setUniformsForBuiltins per draw. After a
// lost GL context: reset, then the same three steps again.
//
// Main thread only (the thread that owns the GL context).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <GL/glew.h>

#include "renderer/GXVec4.h"
#include "runtime/GXRef.h"

namespace gx {

class Director;
class Mat4;

// One active uniform that is not a built-in ("GX_" names are not listed).
struct Uniform {
    GLint location;
    GLint size;    // array length as GL reports it
    GLenum type;
    std::string name;  // without an array subscript
};

// One active vertex attribute.
struct VertexAttrib {
    GLuint index;
    GLint size;
    GLenum type;
    std::string name;
};

// The empty define list.
extern const std::string EMPTY_DEFINE;

class GLProgram : public Ref {
public:
    // The fixed attribute indices, and their bits in an attribute mask.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
    };
    enum : uint32_t {
        VERTEX_ATTRIB_FLAG_NONE = 0,
        VERTEX_ATTRIB_FLAG_POSITION = 1 << VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_FLAG_COLOR = 1 << VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_FLAG_NORMAL = 1 << VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
            VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
    };

    // The built-in uniform slots, in the order of their locations.
    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_RES,
        UNIFORM_TEX0,
        UNIFORM_TEX1,
        UNIFORM_TEX2,
        UNIFORM_TEX3,
        UNIFORM_LLLD,
        UNIFORM_CSNT,
        UNIFORM_NUM_LIGHTS,
        UNIFORM_LIGHTS,
        UNIFORM_MAX,
    };

    static constexpr int kMaxHalvaronLights = 32;
    // The first texture unit of the lighting block's four textures.
    static constexpr int kHalvaronTextureUnit = 4;

    // The game's lighting block. The engine gives the fields no meaning; the
    // game's render system decides what they hold. A texture name of 0 means
    // none: binding it unbinds the unit.
    struct UniformsHalvaron {
        Vec4 res;              // "GX_res"
        GLuint tex[4];         // bound on units 4-7 for "GX_tex0" to "GX_tex3"
        Vec4 llld;             // "GX_llld"
        Vec4 csnt;             // "GX_csnt"
        GLint numLights;       // "GX_numLights"
        Vec4 lights[kMaxHalvaronLights];  // "GX_lights"

        UniformsHalvaron();
    };

    // Put in front of every stage: the declarations of every "GX_" uniform.
    static const char* const PRELUDE;

    // Keys of the built-in programs in the program cache.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_POSITION_GRAYSCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_3D_POSITION_NORMAL;
    static const char* const SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_COLOR;
    static const char* const SHADER_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_3D_SKYBOX;
    static const char* const SHADER_3D_TERRAIN;
    static const char* const SHADER_CAMERA_CLEAR;

    // Built-in uniform names, by slot.
    static const char* const UNIFORM_NAME_AMBIENT_COLOR;
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_MV_MATRIX;
    static const char* const UNIFORM_NAME_MVP_MATRIX;
    static const char* const UNIFORM_NAME_NORMAL_MATRIX;
    static const char* const UNIFORM_NAME_TIME;
    static const char* const UNIFORM_NAME_SIN_TIME;
    static const char* const UNIFORM_NAME_COS_TIME;
    static const char* const UNIFORM_NAME_RANDOM01;
    static const char* const UNIFORM_NAME_SAMPLER0;
    static const char* const UNIFORM_NAME_SAMPLER1;
    static const char* const UNIFORM_NAME_SAMPLER2;
    static const char* const UNIFORM_NAME_SAMPLER3;
    static const char* const UNIFORM_NAME_RES;
    static const char* const UNIFORM_NAME_TEX0;
    static const char* const UNIFORM_NAME_TEX1;
    static const char* const UNIFORM_NAME_TEX2;
    static const char* const UNIFORM_NAME_TEX3;
    static const char* const UNIFORM_NAME_LLLD;
    static const char* const UNIFORM_NAME_CSNT;
    static const char* const UNIFORM_NAME_NUM_LIGHTS;
    static const char* const UNIFORM_NAME_LIGHTS;
    // Declared by the alpha-test programs; no slot.
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_TEX_COORD1;
    static const char* const ATTRIBUTE_NAME_TEX_COORD2;
    static const char* const ATTRIBUTE_NAME_TEX_COORD3;
    static const char* const ATTRIBUTE_NAME_NORMAL;
    // Not bound to a fixed index: found through the attribute table.
    static const char* const ATTRIBUTE_NAME_BLEND_WEIGHT;
    static const char* const ATTRIBUTE_NAME_BLEND_INDEX;

    // A linked, ready program (autoreleased), or null when a stage fails to
    // compile or the program fails to link; the failure is logged naming the
    // key. Either source may be null to leave its stage out. A define list
    // "A;B" becomes the lines "#define A" and "#define B".
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines = EMPTY_DEFINE,
                                           const std::string& key = "");
    // The same from two files found through FileUtils; without a key the log
    // names the files.
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines = EMPTY_DEFINE,
                                          const std::string& key = "");

    GLProgram();
    ~GLProgram() override;

    // Compiles and attaches the stages; false when one fails to compile.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeDefines = EMPTY_DEFINE, const std::string& key = "");
    // False when a file cannot be read or a stage fails to compile.
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeDefines = EMPTY_DEFINE, const std::string& key = "");
    // Takes effect at the next link.
    void bindAttribLocation(const std::string& attributeName, GLuint index);
    // Binds the fixed attribute indices, links and fills the tables; false
    // (logged) when GL reports the link failed. The shader objects go either way.
    [[nodiscard]] bool link();
    // Finds the built-in locations and sets "GX_Texture0" to "GX_Texture3" to
    // units 0 to 3. Makes the program current.
    void updateUniforms();

    // The steps of the above, public for the program cache.
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source,
                       const std::string& convertedDefines = "");
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    // Forgets every GL name and every uploaded value without deleting
    // anything (the context that held them is gone), ready to be built again.
    void reset();

    // Makes the program current through the GL state cache.
    void use();
    // Sends the built-in uniforms the program uses, with the top of the
    // director's model-view stack or the given model-view matrix, and the
    // lighting block; only changed values reach GL.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);
    // Keeps a copy; the values go up at the next setUniformsForBuiltins.
    void setHalvaronUniforms(const UniformsHalvaron& uniforms);
    const UniformsHalvaron& getHalvaronUniforms() const { return _halvaron; }

    // The value cache: true when the bytes differ from those last sent to
    // the location (and records them); false for location -1.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    // Cached setters: the GL call is made only when the value changed. The
    // program must be current.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Null for a name the program does not have (or a "GX_" name).
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }
    // Asked of GL on every call.
    GLint getUniformLocation(const std::string& attributeName) const;
    GLint getUniformLocationForName(const char* name) const;
    GLint getAttribLocation(const std::string& attributeName) const;

    // Only the program log is left after link.
    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;
    std::string getProgramLog() const;
    virtual std::string getDescription() const;

    GLuint getProgram() const { return _program; }
    // The location in a built-in slot (UNIFORM_...), -1 when the program does
    // not use it.
    GLint getBuiltinUniformLocation(int slot) const { return _builtInUniforms[slot]; }
    // The key the program was made under, for its log lines.
    const std::string& getKey() const { return _key; }

private:
    struct Flags {
        unsigned usesTime : 1;
        unsigned usesNormal : 1;
        unsigned usesMVP : 1;
        unsigned usesMV : 1;
        unsigned usesP : 1;
        unsigned usesRandom : 1;
    };
    // The bytes last sent to one location; its size is the recorded length,
    // and no bytes at all means nothing was sent there yet.
    using CachedValue = std::vector<unsigned char>;
    // Drivers hand out small locations: those are looked up by index, any
    // larger one by hash.
    static constexpr GLint kIndexedLocations = 1024;
    CachedValue* findCachedValue(GLint location);

    void logFailure(const char* what, const std::string& infoLog) const;
    void deleteGLObjects();
    void clearHashUniforms();
    void setHalvaronUniformsForBuiltins();

    UniformsHalvaron _halvaron;
    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX];
    Flags _flags;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::vector<CachedValue> _valuesByLocation;
    std::unordered_map<GLint, CachedValue> _hashForUniforms;
    Director* _director;
    std::string _key;
};

}  // namespace gx
