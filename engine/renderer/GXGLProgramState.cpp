/*
 * Records what a shader program's own uniforms and vertex attributes are to receive, and sends it
 * to GL when a state is applied. GLProgramState::init fills a state from the program's records:
 * attributes keyed by name, uniforms keyed by location, with a second map leading from name to
 * location. Setters find a value in these maps and store into it. Applying makes the program
 * current, then sets up attributes, then sends uniforms, because GL uniform calls act on the
 * current program. The first lookup or apply step on a new state reads the program's records again
 * and rebuilds the attribute flags. Auto bindings are strings kept per uniform and offered to a
 * list of resolvers that all states share.
 */
#include "renderer/GXGLProgramState.h"

// Map: uniform values, attribute values, making states, the program, setters
// by name and by location, attributes, applying, node and auto bindings.

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramStateCache.h"
#include "renderer/GXMat4.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXVec2.h"
#include "renderer/GXVec3.h"
#include "renderer/GXVec4.h"
#include "renderer/gxGLStateCache.h"

namespace gx {

// ---- uniform values ----------------------------------------------------------------------

UniformValue::UniformValue()
{
    // The union has no initialiser, unlike the other fields. Zeroing it gives a value nobody has
    // set a known content, and apply does send that: 0 for a float, sixteen zeros for a matrix,
    // unit 0 with texture 0 for a sampler.
    std::memset(&_value, 0, sizeof(_value));
}

// Both pointers are borrowed. The owning GLProgramState retains the program, which keeps the
// uniform record behind the first pointer alive as well.
UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram) : _uniform(uniform), _glprogram(glprogram)
{
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(const UniformValue& other)
{
    // The kind already starts as VALUE, so the assignment below finds no callback of its own to
    // free.
    std::memset(&_value, 0, sizeof(_value));
    *this = other;
}

UniformValue& UniformValue::operator=(const UniformValue& other)
{
    // Without this check a self-assignment would free the callback just before copying it.
    if (this == &other) {
        return *this;
    }
    // Frees an owned callback while the union still holds its address; once _value is overwritten
    // the address would be lost.
    becomeKind(Kind::VALUE);
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    if (other._kind == Kind::CALLBACK_FN) {
        _kind = Kind::CALLBACK_FN;
        // Copying the union alone would leave two values owning one callback, and the second
        // destructor would free it again.
        _value.callback = new Callback(*other._value.callback);
    } else {
        _kind = other._kind;
        // For the POINTER kind this copies the address, not the floats, so both values read the
        // same caller memory when applied.
        _value = other._value;
    }
    return *this;
}

UniformValue::~UniformValue()
{
    // Switching to a kind that owns nothing is what frees the callback.
    becomeKind(Kind::VALUE);
}

// Setters go through here before writing the union, since a write over a live callback pointer
// would leak it. Nothing but the callback pointer is cleared; the setter then overwrites the
// members it needs.
void UniformValue::becomeKind(Kind kind)
{
    // A callback is owned: leaving that kind, by any setter, frees it.
    if (_kind == Kind::CALLBACK_FN && kind != Kind::CALLBACK_FN) {
        delete _value.callback;
        _value.callback = nullptr;
    }
    _kind = kind;
}

// The setter does not check the uniform's type. apply picks the union member from the GL type, not
// from the setter last used, so the two must match: setInt for GL_INT, setFloat for GL_FLOAT, and
// so on.
void UniformValue::setInt(int value)
{
    becomeKind(Kind::VALUE);
    _value.intValue = value;
}

void UniformValue::setFloat(float value)
{
    becomeKind(Kind::VALUE);
    _value.floatValue = value;
}

void UniformValue::setVec2(const Vec2& value)
{
    becomeKind(Kind::VALUE);
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value)
{
    becomeKind(Kind::VALUE);
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value)
{
    becomeKind(Kind::VALUE);
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value)
{
    becomeKind(Kind::VALUE);
    // Copies sixteen floats, 64 bytes, so the caller's matrix may change or go away afterwards.
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

// count is in elements of the uniform's type, not in floats. For a GL_FLOAT_VEC4 array, a count of
// 2 makes GL read 8 floats from the pointer.
void UniformValue::setFloatv(ssize_t count, const float* pointer)
{
    becomeKind(Kind::POINTER);
    _value.floatv.pointer = pointer;
    _value.floatv.size = static_cast<int>(count);
}

void UniformValue::setVec2v(ssize_t count, const Vec2* pointer)
{
    static_assert(sizeof(Vec2) == 2 * sizeof(float), "vectors go up as plain float arrays");
    // The count passes through unchanged because the GL call counts vectors: three Vec2 go in as
    // 3, and setUniformLocationWith2fv gets 3 while six floats are read. The assertion above rules
    // out padding, which would shift every vector after the first.
    setFloatv(count, reinterpret_cast<const float*>(pointer));
}

void UniformValue::setVec3v(ssize_t count, const Vec3* pointer)
{
    static_assert(sizeof(Vec3) == 3 * sizeof(float), "vectors go up as plain float arrays");
    setFloatv(count, reinterpret_cast<const float*>(pointer));
}

void UniformValue::setVec4v(ssize_t count, const Vec4* pointer)
{
    static_assert(sizeof(Vec4) == 4 * sizeof(float), "vectors go up as plain float arrays");
    setFloatv(count, reinterpret_cast<const float*>(pointer));
}

// Only the numbers are stored. No reference to the texture is taken, so it has to exist until the
// state has been applied for the last time with it.
void UniformValue::setTexture(unsigned int textureId, unsigned int textureUnit)
{
    becomeKind(Kind::VALUE);
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

void UniformValue::setCallback(const Callback& callback)
{
    // Drops a previous callback first. The kind changes to CALLBACK_FN only after the new pointer
    // is stored, so that kind goes with a pointer this value owns.
    becomeKind(Kind::VALUE);
    _value.callback = new Callback(callback);
    _kind = Kind::CALLBACK_FN;
}

void UniformValue::apply()
{
    // The uniform can become null later too, when a refresh asks the program for the name and gets
    // null. Such a value is skipped.
    if (_uniform == nullptr || _glprogram == nullptr) {
        return;
    }
    const GLint location = _uniform->location;
    switch (_kind) {
    // The callback sends whatever it wants itself. It must not set a new value on its own uniform
    // while running, because becomeKind would delete the function being executed.
    case Kind::CALLBACK_FN:
        (*_value.callback)(_glprogram, _uniform);
        return;
    case Kind::POINTER: {
        const auto count = static_cast<unsigned int>(_value.floatv.size);
        // Only float scalars and vectors can come from caller memory. With any other type, such as
        // a matrix or an integer, a recorded pointer sends nothing.
        switch (_uniform->type) {
        case GL_FLOAT: _glprogram->setUniformLocationWith1fv(location, _value.floatv.pointer, count); break;
        case GL_FLOAT_VEC2: _glprogram->setUniformLocationWith2fv(location, _value.floatv.pointer, count); break;
        case GL_FLOAT_VEC3: _glprogram->setUniformLocationWith3fv(location, _value.floatv.pointer, count); break;
        case GL_FLOAT_VEC4: _glprogram->setUniformLocationWith4fv(location, _value.floatv.pointer, count); break;
        default: break;
        }
        return;
    }
    case Kind::VALUE:
        break;
    }
    // A held value: the uniform's GL type decides which union member is read.
    switch (_uniform->type) {
    case GL_INT: _glprogram->setUniformLocationWith1i(location, _value.intValue); break;
    case GL_FLOAT: _glprogram->setUniformLocationWith1f(location, _value.floatValue); break;
    case GL_FLOAT_VEC2: _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]); break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                             _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4: _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1); break;
    case GL_SAMPLER_2D:
        // A sampler uniform receives the number of a texture unit, not the texture's name; the
        // texture is then bound to that same unit. With texture 7 on unit 4, the shader gets 4 and
        // unit 4 gets texture 7.
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    case GL_SAMPLER_CUBE:
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GL::bindTextureN(_value.tex.textureUnit, _value.tex.textureId, GL_TEXTURE_CUBE_MAP);
        break;
    default:
        break;
    }
}

// ---- attribute values ----------------------------------------------------------------------

VertexAttribValue::VertexAttribValue()
{
    std::memset(&_pointer, 0, sizeof(_pointer));
}

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib)
{
    std::memset(&_pointer, 0, sizeof(_pointer));
}

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other)
{
    std::memset(&_pointer, 0, sizeof(_pointer));
    *this = other;
}

VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other)
{
    if (this == &other) {
        return *this;
    }
    // The callback is owned, so the old one is freed and the other's is duplicated rather than
    // shared. The self-check above keeps this from deleting the source of the copy.
    delete _callback;
    _callback = other._callback != nullptr ? new Callback(*other._callback) : nullptr;
    _vertexAttrib = other._vertexAttrib;
    _useCallback = other._useCallback;
    _enabled = other._enabled;
    _pointer = other._pointer;
    return *this;
}

VertexAttribValue::~VertexAttribValue()
{
    delete _callback;
}

// Only records the layout and enables this value. It does not touch the owning state's attribute
// flags; GLProgramState::setVertexAttribPointer does both.
void VertexAttribValue::setPointer(int size, unsigned int type, unsigned char normalized, int stride, void* pointer)
{
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback)
{
    delete _callback;
    _callback = new Callback(callback);
    _useCallback = true;
    _enabled = true;
}

void VertexAttribValue::apply()
{
    if (!_enabled || _vertexAttrib == nullptr) {
        return;
    }
    // A callback takes precedence over recorded pointer data.
    if (_useCallback) {
        (*_callback)(_vertexAttrib);
        return;
    }
    // GL ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment, so that buffer
    // must be bound before attributes are applied. With a buffer bound, the pointer is a byte
    // offset into it; otherwise it is client memory that has to last until the draw.
    GX_GL_CHECK(glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                                      _pointer.stride, _pointer.pointer));
}

// ---- making states -------------------------------------------------------------------------

std::vector<GLProgramState::AutoBindingResolver*> GLProgramState::_customAutoBindingResolvers;

GLProgramState::AutoBindingResolver::AutoBindingResolver()
{
    // Registration order is also the order in which applyAutoBinding asks the resolvers.
    _customAutoBindingResolvers.push_back(this);
}

GLProgramState::AutoBindingResolver::~AutoBindingResolver()
{
    auto& resolvers = _customAutoBindingResolvers;
    resolvers.erase(std::remove(resolvers.begin(), resolvers.end(), this), resolvers.end());
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram)
{
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName)
{
    return getOrCreateWithGLProgramName(glProgramName.c_str());
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const char* glProgramName)
{
    GLProgram* glprogram = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    // An unknown name ends here with null, so the state cache is asked only for programs that
    // exist.
    return glprogram != nullptr ? getOrCreateWithGLProgram(glprogram) : nullptr;
}

GLProgramState* GLProgramState::create(GLProgram* glprogram)
{
    if (glprogram == nullptr) {
        return nullptr;
    }
    auto* state = new GLProgramState();
    if (!state->init(glprogram)) {
        state->release();
        return nullptr;
    }
    // The caller gets an autoreleased object and has to retain it to keep it.
    state->autorelease();
    return state;
}

// Only the program is looked up and reused; each call returns a new state. The files "a.vert" and
// "a.frag" with defines "X" give the key "a.vert+a.frag+X", so the same files with other defines
// count as another program.
GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                       const std::string& compileTimeDefines)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    const std::string key = vertexShader + "+" + fragShader + "+" + compileTimeDefines;
    GLProgram* glprogram = programs->getGLProgram(key);
    if (glprogram == nullptr) {
        glprogram = GLProgram::createWithFilenames(vertexShader, fragShader, compileTimeDefines, key);
        programs->addGLProgram(glprogram, key);
    }
    // A program that could not be built arrives here as null, which create answers with null.
    return create(glprogram);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState()
{
    // The value maps are destroyed after this body, when the program may already be gone. That
    // works because the value destructors free only their callbacks and never follow the program
    // or record pointers.
    GX_SAFE_RELEASE(_glprogram);
}

// Does not release a program held before, so on a state already in use resetGLProgram has to come
// first, as setGLProgram does it.
bool GLProgramState::init(GLProgram* glprogram)
{
    GX_ASSERT(glprogram != nullptr, "GLProgramState::init needs a program: use create, which answers null");
    _glprogram = glprogram;
    // Balanced by the release in resetGLProgram or in the destructor.
    _glprogram->retain();
    for (auto& entry : _glprogram->getVertexAttribs()) {
        // The value points at the program's own record instead of a copy, hence the cast. The
        // retained program keeps that record alive.
        _attributes[entry.first] = VertexAttribValue(const_cast<VertexAttrib*>(&entry.second));
    }
    for (auto& entry : _glprogram->getUserUniforms()) {
        auto* uniform = const_cast<Uniform*>(&entry.second);
        // Values live under their location and names only lead to it. A uniform "u_x" at location
        // 3 gives _uniforms[3] and _uniformsByName["u_x"] = 3, so both kinds of setter reach one
        // value.
        _uniforms[uniform->location] = UniformValue(uniform, _glprogram);
        _uniformsByName[entry.first] = uniform->location;
    }
    return true;
}

// Copying the maps runs the value classes' copy operations, which duplicate callbacks. Floats
// recorded by pointer stay shared with the original and must outlive both states' use of them.
GLProgramState* GLProgramState::clone() const
{
    auto* copy = new GLProgramState();
    copy->_glprogram = _glprogram;
    GX_SAFE_RETAIN(copy->_glprogram);
    copy->_uniformsByName = _uniformsByName;
    copy->_uniforms = _uniforms;
    copy->_attributes = _attributes;
    copy->_vertexAttribsFlags = _vertexAttribsFlags;
    // A state cloned before its first use still does its own refresh later.
    copy->_uniformAttributeValueDirty = _uniformAttributeValueDirty;
    copy->_textureUnitIndex = _textureUnitIndex;
    copy->_boundTextureUnits = _boundTextureUnits;
    copy->_autoBindings = _autoBindings;
    copy->autorelease();
    return copy;
}

// ---- the program -------------------------------------------------------------------------

void GLProgramState::setGLProgram(GLProgram* glprogram)
{
    // Setting the same program again keeps the recorded values. Going on would also release the
    // program before init could retain it, which might destroy it.
    if (glprogram == _glprogram) {
        return;
    }
    resetGLProgram();
    // With null the state is left without a program, and must be given one before it is applied.
    if (glprogram != nullptr) {
        init(glprogram);
    }
}

void GLProgramState::resetGLProgram()
{
    GX_SAFE_RELEASE(_glprogram);
    _glprogram = nullptr;
    // Pointers obtained from getUniformValue or getVertexAttribValue become invalid here.
    _uniforms.clear();
    _attributes.clear();
    _textureUnitIndex = 1;
    _nodeBinding = nullptr;
}

// Looks records up by name again, so values follow the program's present records rather than those
// seen by init. Recorded contents are untouched; only the record pointers and the flags change.
void GLProgramState::updateUniformsAndAttributes()
{
    if (_glprogram != nullptr) {
        for (const auto& entry : _uniformsByName) {
            auto found = _uniforms.find(entry.second);
            if (found != _uniforms.end()) {
                found->second.setUniform(_glprogram->getUniform(entry.first));
            }
        }
    }
    // Built from zero, so only attributes that are enabled and known to the program get a bit.
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        VertexAttribValue& value = entry.second;
        value.setVertexAttrib(_glprogram != nullptr ? _glprogram->getVertexAttrib(entry.first) : nullptr);
        if (value.isEnabled() && value.getVertexAttrib() != nullptr) {
            // An attribute with index 2 contributes 4, one with index 0 contributes 1, together 5.
            // The modulo keeps the shift below 32, since shifting a 32-bit value further is
            // undefined.
            _vertexAttribsFlags |= 1u << (value.getVertexAttrib()->index % 32);
        }
    }
    // Cleared last. The code above searches the maps directly because findValue would call back
    // into this method while the flag is still set.
    _uniformAttributeValueDirty = false;
}

// ---- setters ---------------------------------------------------------------------------------

UniformValue* GLProgramState::findValue(const std::string& uniformName)
{
    refreshIfNeeded();
    auto name = _uniformsByName.find(uniformName);
    if (name == _uniformsByName.end()) {
        return nullptr;
    }
    // Checked separately from the name, since resetGLProgram clears the values but leaves the
    // names.
    auto found = _uniforms.find(name->second);
    return found != _uniforms.end() ? &found->second : nullptr;
}

UniformValue* GLProgramState::findValue(int uniformLocation)
{
    refreshIfNeeded();
    auto found = _uniforms.find(uniformLocation);
    return found != _uniforms.end() ? &found->second : nullptr;
}

// The pointer stays valid while the state keeps its program, as unordered_map does not move its
// elements.
UniformValue* GLProgramState::getUniformValue(const std::string& uniformName)
{
    return findValue(uniformName);
}

UniformValue* GLProgramState::getUniformValue(int uniformLocation)
{
    return findValue(uniformLocation);
}

namespace {
// Every setter exists by name and by location and stores into the value it
// finds; no value means the program has no such uniform.
template <typename Store>
void ifFound(UniformValue* value, Store&& store)
{
    if (value != nullptr) {
        store(*value);
    }
}
}  // namespace

void GLProgramState::setUniformInt(const std::string& uniformName, int value)
{
    // The lambda captures by reference, which is fine because ifFound runs it before returning.
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setInt(value); });
}

void GLProgramState::setUniformInt(int uniformLocation, int value)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setInt(value); });
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setFloat(value); });
}

void GLProgramState::setUniformFloat(int uniformLocation, float value)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setFloat(value); });
}

// Records the address alone, so the floats are read at each apply and later changes to them show
// up without another call.
void GLProgramState::setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setFloatv(size, pointer); });
}

void GLProgramState::setUniformFloatv(int uniformLocation, ssize_t size, const float* pointer)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setFloatv(size, pointer); });
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setVec2(value); });
}

void GLProgramState::setUniformVec2(int uniformLocation, const Vec2& value)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setVec2(value); });
}

void GLProgramState::setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setVec2v(size, pointer); });
}

void GLProgramState::setUniformVec2v(int uniformLocation, ssize_t size, const Vec2* pointer)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setVec2v(size, pointer); });
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setVec3(value); });
}

void GLProgramState::setUniformVec3(int uniformLocation, const Vec3& value)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setVec3(value); });
}

void GLProgramState::setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setVec3v(size, pointer); });
}

void GLProgramState::setUniformVec3v(int uniformLocation, ssize_t size, const Vec3* pointer)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setVec3v(size, pointer); });
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setVec4(value); });
}

void GLProgramState::setUniformVec4(int uniformLocation, const Vec4& value)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setVec4(value); });
}

void GLProgramState::setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setVec4v(size, pointer); });
}

void GLProgramState::setUniformVec4v(int uniformLocation, ssize_t size, const Vec4* pointer)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setVec4v(size, pointer); });
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setMat4(value); });
}

void GLProgramState::setUniformMat4(int uniformLocation, const Mat4& value)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setMat4(value); });
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback)
{
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setCallback(callback); });
}

void GLProgramState::setUniformCallback(int uniformLocation, const UniformValue::Callback& callback)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setCallback(callback); });
}

void GLProgramState::setUniformTexture(const std::string& uniformName, unsigned int textureId)
{
    // The unit is looked up under the uniform's own name, not the argument, so setting by name and
    // by location lead to the same unit.
    ifFound(findValue(uniformName), [&](UniformValue& v) { v.setTexture(textureId, textureUnitFor(v.getUniform()->name)); });
}

void GLProgramState::setUniformTexture(int uniformLocation, unsigned int textureId)
{
    ifFound(findValue(uniformLocation), [&](UniformValue& v) { v.setTexture(textureId, textureUnitFor(v.getUniform()->name)); });
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture)
{
    // A null texture becomes name 0, which in GL means no texture; the sampler still gets its
    // unit.
    setUniformTexture(uniformName, texture != nullptr ? texture->getName() : 0u);
}

void GLProgramState::setUniformTexture(int uniformLocation, Texture2D* texture)
{
    setUniformTexture(uniformLocation, texture != nullptr ? texture->getName() : 0u);
}

unsigned int GLProgramState::textureUnitFor(const std::string& samplerName)
{
    auto found = _boundTextureUnits.find(samplerName);
    if (found != _boundTextureUnits.end()) {
        return static_cast<unsigned int>(found->second);
    }
    // Takes the current number and moves on. On a new state the first sampler gets 4 and the
    // counter becomes 5; setting that sampler again returns 4 from the map and leaves the counter
    // alone.
    const int unit = _textureUnitIndex++;
    _boundTextureUnits[samplerName] = unit;
    return static_cast<unsigned int>(unit);
}

// ---- attributes -------------------------------------------------------------------------------

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName)
{
    refreshIfNeeded();
    auto found = _attributes.find(attributeName);
    return found != _attributes.end() ? &found->second : nullptr;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, int size, unsigned int type,
                                            unsigned char normalized, int stride, void* pointer)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value == nullptr || value->getVertexAttrib() == nullptr) {
        return;
    }
    value->setPointer(size, type, normalized, stride, pointer);
    // The refresh that builds the flags normally runs only once, and getVertexAttribValue has just
    // triggered it if it was due. The bit for a newly enabled attribute must therefore be added
    // here, or applyAttributes would not enable its array.
    _vertexAttribsFlags |= 1u << (value->getVertexAttrib()->index % 32);
}

void GLProgramState::setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value == nullptr || value->getVertexAttrib() == nullptr) {
        return;
    }
    value->setCallback(callback);
    _vertexAttribsFlags |= 1u << (value->getVertexAttrib()->index % 32);
}

// ---- applying ------------------------------------------------------------------------------------

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    refreshIfNeeded();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    refreshIfNeeded();
    if (_vertexAttribsFlags == 0) {
        return;
    }
    if (applyAttribFlags) {
        // With false the caller is responsible for having enabled the arrays; the pointers below
        // are set either way.
        GL::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

void GLProgramState::applyUniforms()
{
    refreshIfNeeded();
    // The map has no fixed order, so a uniform callback must not count on other uniforms having
    // been sent before it.
    for (auto& entry : _uniforms) {
        entry.second.apply();
    }
}

void GLProgramState::apply(const Mat4& modelView)
{
    // Comes first because the uniform calls at the end reach whichever program is current.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

// ---- node and auto bindings -------------------------------------------------------------------

void GLProgramState::setNodeBinding(Node* node)
{
    // Stored before the loop because applyAutoBinding passes _nodeBinding to the resolvers.
    // Setting null runs them as well, so a resolver has to cope with a null node.
    _nodeBinding = node;
    // A resolver must not add auto bindings to this state from inside the loop, since inserting
    // into the map can invalidate the iteration.
    for (const auto& binding : _autoBindings) {
        applyAutoBinding(binding.first, binding.second);
    }
}

void GLProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding)
{
    // Replaces an earlier binding of the same uniform. Without a node it is only stored, and
    // setNodeBinding applies it later.
    _autoBindings[uniformName] = autoBinding;
    if (_nodeBinding != nullptr) {
        applyAutoBinding(uniformName, autoBinding);
    }
}

bool GLProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBinding)
{
    // The first resolver to return true ends the search. Resolvers must not be created or
    // destroyed during this loop, because both change the vector being walked.
    for (AutoBindingResolver* resolver : _customAutoBindingResolvers) {
        if (resolver->resolveAutoBinding(this, _nodeBinding, uniformName, autoBinding)) {
            return true;
        }
    }
    return false;
}

}  // namespace gx
