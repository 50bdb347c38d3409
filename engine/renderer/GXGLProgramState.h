#pragma once
// What a node or a render command holds to draw: one shader program plus the
// values its own (non-"GX_") uniforms and its vertex attributes are to get.
//
// Setters only record; nothing reaches GL until the state is applied, and then
// every uniform goes through the program's value cache, so a value that did not
// change since the program last sent it costs no GL call. Names or locations
// the program does not have are ignored by the setters and give null from the
// getters.
//
// Most states are shared: getOrCreateWithGLProgram and
// getOrCreateWithGLProgramName hand out the one state GLProgramStateCache keeps
// per program, so a uniform set through one holder is seen by all. create and
// getOrCreateWithShaders make private states.
//
// Samplers get texture units in the order they are first set: 4, 5, 6 ... on a
// new state, 1, 2, 3 ... after the program was replaced; a sampler seen before
// keeps its unit.
//
// A state holding any uniform value is never batched with its neighbours: the
// render commands read getUniformCount for that.
//
// Main (GL) thread only.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"

namespace gx {

class GLProgram;
class Mat4;
class Node;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;
struct Uniform;
struct VertexAttrib;

// One value for one uniform: a value held here, floats the caller keeps (read
// when applied), or a callback.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    // Copies a callback too, so that each value owns its own.
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // The caller keeps `count` elements alive and in place until applied.
    void setFloatv(ssize_t count, const float* pointer);
    void setVec2v(ssize_t count, const Vec2* pointer);
    void setVec3v(ssize_t count, const Vec3* pointer);
    void setVec4v(ssize_t count, const Vec4* pointer);
    void setTexture(unsigned int textureId, unsigned int textureUnit);
    void setCallback(const Callback& callback);

    // Sends the value through the program's cached setters (textures are
    // bound on every apply); types the table does not know send nothing.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }

private:
    enum class Kind { VALUE, POINTER, CALLBACK_FN };

    void becomeKind(Kind kind);

    Uniform* _uniform = nullptr;
    GLProgram* _glprogram = nullptr;
    Kind _kind = Kind::VALUE;
    union {
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            unsigned int textureId;
            unsigned int textureUnit;
        } tex;
        struct {
            const float* pointer;
            int size;
        } floatv;
        Callback* callback;
    } _value;
};

// One value for one vertex attribute: a pointer set-up or a callback.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    // Keeps the uses-callback flag as it was.
    void setPointer(int size, unsigned int type, unsigned char normalized, int stride, void* pointer);
    void setCallback(const Callback& callback);
    // Nothing unless enabled.
    void apply();

    bool isEnabled() const { return _enabled; }
    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }

private:
    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    Callback* _callback = nullptr;
    struct {
        int size;
        unsigned int type;
        unsigned char normalized;
        int stride;
        void* pointer;
    } _pointer;
};

class GLProgramState : public Ref {
public:
    // Resolves auto bindings ("uniform X follows the node's Y"). Building one
    // registers it; destroying it unregisters it. The engine has none.
    class AutoBindingResolver {
    public:
        AutoBindingResolver();
        virtual ~AutoBindingResolver();
        // True when it took care of the binding.
        virtual bool resolveAutoBinding(GLProgramState* state, Node* node, const std::string& uniformName,
                                        const std::string& autoBinding) = 0;
        AutoBindingResolver(const AutoBindingResolver&) = delete;
        AutoBindingResolver& operator=(const AutoBindingResolver&) = delete;
    };

    // The shared state of the program (made on first request).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of the program cached under the key; null for none.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    // The same without making a string of the name.
    static GLProgramState* getOrCreateWithGLProgramName(const char* glProgramName);
    // A private state (autoreleased); null for a null program.
    static GLProgramState* create(GLProgram* glprogram);
    // A private state of the program cached under "vertex+fragment+defines",
    // which is built from the two files first when missing; null when that fails.
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                  const std::string& compileTimeDefines);

    GLProgramState();
    ~GLProgramState() override;

    // Takes the program (retained) and one empty value per user uniform and attribute.
    bool init(GLProgram* glprogram);
    // A copy (autoreleased) that owns copies of every value and callback, with no node binding.
    GLProgramState* clone() const;

    GLProgram* getGLProgram() const { return _glprogram; }
    // Starts over with another program (a no-op for the same one).
    void setGLProgram(GLProgram* glprogram);
    // Drops the program and every value; names, units and auto bindings stay.
    void resetGLProgram();

    // Bit i set when the attribute with GL index i has an enabled value.
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, unsigned int textureId);

    void setUniformInt(int uniformLocation, int value);
    void setUniformFloat(int uniformLocation, float value);
    void setUniformFloatv(int uniformLocation, ssize_t size, const float* pointer);
    void setUniformVec2(int uniformLocation, const Vec2& value);
    void setUniformVec2v(int uniformLocation, ssize_t size, const Vec2* pointer);
    void setUniformVec3(int uniformLocation, const Vec3& value);
    void setUniformVec3v(int uniformLocation, ssize_t size, const Vec3* pointer);
    void setUniformVec4(int uniformLocation, const Vec4& value);
    void setUniformVec4v(int uniformLocation, ssize_t size, const Vec4* pointer);
    void setUniformMat4(int uniformLocation, const Mat4& value);
    void setUniformCallback(int uniformLocation, const UniformValue::Callback& callback);
    void setUniformTexture(int uniformLocation, Texture2D* texture);
    void setUniformTexture(int uniformLocation, unsigned int textureId);

    UniformValue* getUniformValue(const std::string& uniformName);
    UniformValue* getUniformValue(int uniformLocation);

    void setVertexAttribPointer(const std::string& name, int size, unsigned int type, unsigned char normalized,
                                int stride, void* pointer);
    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);
    VertexAttribValue* getVertexAttribValue(const std::string& attributeName);

    // Makes the program current and sends its built-ins with the matrix.
    void applyGLProgram(const Mat4& modelView);
    // With true the enabled attribute arrays become the flags; nothing at all
    // happens while the flags are 0.
    void applyAttributes(bool applyAttribFlags = true);
    // The program must be current.
    void applyUniforms();
    // applyGLProgram, applyAttributes, applyUniforms.
    void apply(const Mat4& modelView);

    // Points every value at the program's current records and rebuilds the
    // attribute flags; done once, at the first use after the state was made.
    void updateUniformsAndAttributes();

    // Not retained.
    void setNodeBinding(Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    // Asks the registered resolvers in turn; false when none took it.
    bool applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);

    GX_DISALLOW_COPY_AND_ASSIGN(GLProgramState)

private:
    UniformValue* findValue(const std::string& uniformName);
    UniformValue* findValue(int uniformLocation);
    // The unit the sampler has, or the next free one, recorded for its name.
    unsigned int textureUnitFor(const std::string& samplerName);
    void refreshIfNeeded()
    {
        if (_uniformAttributeValueDirty) {
            updateUniformsAndAttributes();
        }
    }

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, int> _uniformsByName;
    std::unordered_map<int, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 4;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    Node* _nodeBinding = nullptr;
    std::unordered_map<std::string, std::string> _autoBindings;

    static std::vector<AutoBindingResolver*> _customAutoBindingResolvers;
};

}  // namespace gx
