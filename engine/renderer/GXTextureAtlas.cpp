#include "renderer/GXTextureAtlas.h"

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXString.h"

namespace gx {

static_assert(sizeof(V3F_C4B_T2F) == 24, "the GL attribute layout below assumes 24-byte vertices");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "four vertices per quad");

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

TextureAtlas::~TextureAtlas()
{
    std::free(_quads);
    std::free(_indices);
    if (_buffersVBO[0] != 0) {
        GX_GL_CHECK(glDeleteBuffers(2, _buffersVBO));
    }
    GX_SAFE_RELEASE(_texture);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    _capacity = capacity;
    _totalQuads = 0;
    _texture = texture;
    GX_SAFE_RETAIN(_texture);

    const auto count = static_cast<size_t>(capacity > 0 ? capacity : 0);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<unsigned short*>(std::calloc(count * 6, sizeof(unsigned short)));
    if ((_quads == nullptr || _indices == nullptr) && capacity > 0) {
        log("TextureAtlas: no memory for %zd quads", capacity);
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        GX_SAFE_RELEASE_NULL(_texture);
        return false;
    }
    setupIndices();
    GX_GL_CHECK(glGenBuffers(2, _buffersVBO));
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    GX_SAFE_RETAIN(texture);
    GX_SAFE_RELEASE(_texture);
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    _dirty = true;
    return _quads;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (index < 0 || index >= _capacity) {
        log("TextureAtlas: quad %zd is outside its %zd quads", index, _capacity);
        return;
    }
    if (index + 1 > _totalQuads) {
        _totalQuads = index + 1;
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::setupIndices()
{
    for (ssize_t k = 0; k < _capacity; ++k) {
        const auto first = static_cast<unsigned short>(k * 4);  // 16-bit: wraps past quad 16383
        unsigned short* six = _indices + k * 6;
        six[0] = first;
        six[1] = static_cast<unsigned short>(first + 1);
        six[2] = static_cast<unsigned short>(first + 2);
        six[3] = static_cast<unsigned short>(first + 3);
        six[4] = static_cast<unsigned short>(first + 2);
        six[5] = static_cast<unsigned short>(first + 1);
    }
}

void TextureAtlas::mapBuffers()
{
    GL::bindVAO(0);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _capacity), _quads,
                             GL_DYNAMIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    GX_GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(sizeof(unsigned short) * 6 * _capacity), _indices,
                             GL_STATIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t count, ssize_t start)
{
    if (count <= 0) {
        return;
    }
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    if (_dirty) {
        GX_GL_CHECK(glBufferSubData(GL_ARRAY_BUFFER, 0,
                                    static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _totalQuads), _quads));
        _dirty = false;
    }
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE,
                                      sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(0)));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                                      sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(12)));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE,
                                      sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(16)));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    GX_GL_CHECK(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                               reinterpret_cast<GLvoid*>(start * 6 * sizeof(unsigned short))));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<uint64_t>(count * 6));
}

std::string TextureAtlas::getDescription() const
{
    return StringUtils::format("<TextureAtlas | totalQuads = %zd>", _totalQuads);
}

}  // namespace gx
