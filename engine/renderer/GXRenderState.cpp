#include "renderer/GXRenderState.h"

#include <algorithm>
#include <cctype>

#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"

namespace gx {

RenderState::StateBlock* RenderState::StateBlock::_defaultState = nullptr;

namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

struct Word {
    const char* text;
    GLenum value;
};

// The word's value, or the fallback for any word not in the table.
template <size_t N>
GLenum lookup(const Word (&words)[N], const std::string& value, GLenum fallback)
{
    const std::string key = upper(value);
    for (const Word& word : words) {
        if (key == word.text) {
            return word.value;
        }
    }
    return fallback;
}

const Word kBlendWords[] = {
    {"ZERO", GL_ZERO},
    {"ONE", GL_ONE},
    {"SRC_COLOR", GL_SRC_COLOR},
    {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"DST_COLOR", GL_DST_COLOR},
    {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
    {"SRC_ALPHA", GL_SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"DST_ALPHA", GL_DST_ALPHA},
    {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
    {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
    {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
    {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
};
const Word kCullFaceSideWords[] = {
    {"BACK", GL_BACK},
    {"FRONT", GL_FRONT},
    {"FRONT_AND_BACK", GL_FRONT_AND_BACK},
};
const Word kFrontFaceWords[] = {
    {"CCW", GL_CCW},
    {"CW", GL_CW},
};
const Word kDepthFunctionWords[] = {
    {"NEVER", GL_NEVER},   {"LESS", GL_LESS},         {"EQUAL", GL_EQUAL},   {"LEQUAL", GL_LEQUAL},
    {"GREATER", GL_GREATER}, {"NOTEQUAL", GL_NOTEQUAL}, {"GEQUAL", GL_GEQUAL}, {"ALWAYS", GL_ALWAYS},
};

void enableOrDisable(GLenum capability, bool enabled)
{
    if (enabled) {
        GX_GL_COUNTED(glEnable(capability));
    } else {
        GX_GL_COUNTED(glDisable(capability));
    }
}

}  // namespace

// ---- the state block ----------------------------------------------------------------

RenderState::StateBlock* RenderState::StateBlock::create()
{
    auto* block = new StateBlock();
    block->autorelease();
    return block;
}

void RenderState::StateBlock::setBit(int64_t bit, bool on)
{
    if (on) {
        _bits |= bit;
    } else {
        _bits &= ~bit;
    }
}

void RenderState::StateBlock::setBlend(bool enabled)
{
    _blendEnabled = enabled;
    setBit(BIT_BLEND, !enabled);
}

void RenderState::StateBlock::setBlendFunc(const BlendFunc& blendFunc)
{
    setBlendSrc(static_cast<Blend>(blendFunc.src));
    setBlendDst(static_cast<Blend>(blendFunc.dst));
}

void RenderState::StateBlock::setBlendSrc(Blend blend)
{
    _blendSrc = blend;
    setBit(BIT_BLEND_FUNC, !(_blendSrc == BLEND_ONE && _blendDst == BLEND_ZERO));
}

void RenderState::StateBlock::setBlendDst(Blend blend)
{
    _blendDst = blend;
    setBit(BIT_BLEND_FUNC, !(_blendSrc == BLEND_ONE && _blendDst == BLEND_ZERO));
}

void RenderState::StateBlock::setCullFace(bool enabled)
{
    _cullFaceEnabled = enabled;
    setBit(BIT_CULL_FACE, enabled);
}

void RenderState::StateBlock::setCullFaceSide(CullFaceSide side)
{
    _cullFaceSide = side;
    setBit(BIT_CULL_FACE_SIDE, side != CULL_FACE_SIDE_BACK);
}

void RenderState::StateBlock::setFrontFace(FrontFace winding)
{
    _frontFace = winding;
    setBit(BIT_FRONT_FACE, winding != FRONT_FACE_CCW);
}

void RenderState::StateBlock::setDepthTest(bool enabled)
{
    _depthTestEnabled = enabled;
    setBit(BIT_DEPTH_TEST, !enabled);
}

void RenderState::StateBlock::setDepthWrite(bool enabled)
{
    _depthWriteEnabled = enabled;
    setBit(BIT_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(DepthFunction func)
{
    _depthFunction = func;
    setBit(BIT_DEPTH_FUNC, func != DEPTH_LESS);
}

void RenderState::StateBlock::setState(const std::string& key, const std::string& value)
{
    const bool on = value == "true";
    if (key == "blend") {
        setBlend(on);
    } else if (key == "blendSrc") {
        setBlendSrc(static_cast<Blend>(lookup(kBlendWords, value, GL_ONE)));
    } else if (key == "blendDst") {
        setBlendDst(static_cast<Blend>(lookup(kBlendWords, value, GL_ONE)));
    } else if (key == "cullFace") {
        setCullFace(on);
    } else if (key == "cullFaceSide") {
        setCullFaceSide(static_cast<CullFaceSide>(lookup(kCullFaceSideWords, value, GL_BACK)));
    } else if (key == "frontFace") {
        setFrontFace(static_cast<FrontFace>(lookup(kFrontFaceWords, value, GL_CCW)));
    } else if (key == "depthTest") {
        setDepthTest(on);
    } else if (key == "depthWrite") {
        setDepthWrite(on);
    } else if (key == "depthFunc") {
        setDepthFunction(static_cast<DepthFunction>(lookup(kDepthFunctionWords, value, GL_LESS)));
    }
}

void RenderState::StateBlock::bind()
{
    restore(_bits);
    bindNoRestore();
}

void RenderState::StateBlock::bindNoRestore()
{
    StateBlock* current = _defaultState;
    if ((_bits & BIT_BLEND) && _blendEnabled != current->_blendEnabled) {
        enableOrDisable(GL_BLEND, _blendEnabled);
        current->setBlend(_blendEnabled);
    }
    if ((_bits & BIT_BLEND_FUNC) && (_blendSrc != current->_blendSrc || _blendDst != current->_blendDst)) {
        GL::blendFunc(_blendSrc, _blendDst);
        current->setBlendSrc(_blendSrc);
        current->setBlendDst(_blendDst);
    }
    if ((_bits & BIT_CULL_FACE) && _cullFaceEnabled != current->_cullFaceEnabled) {
        enableOrDisable(GL_CULL_FACE, _cullFaceEnabled);
        current->setCullFace(_cullFaceEnabled);
    }
    if ((_bits & BIT_CULL_FACE_SIDE) && _cullFaceSide != current->_cullFaceSide) {
        GX_GL_COUNTED(glCullFace(_cullFaceSide));
        current->setCullFaceSide(_cullFaceSide);
    }
    if ((_bits & BIT_FRONT_FACE) && _frontFace != current->_frontFace) {
        GX_GL_COUNTED(glFrontFace(_frontFace));
        current->setFrontFace(_frontFace);
    }
    if ((_bits & BIT_DEPTH_TEST) && _depthTestEnabled != current->_depthTestEnabled) {
        enableOrDisable(GL_DEPTH_TEST, _depthTestEnabled);
        current->setDepthTest(_depthTestEnabled);
    }
    if ((_bits & BIT_DEPTH_WRITE) && _depthWriteEnabled != current->_depthWriteEnabled) {
        GX_GL_COUNTED(glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE));
        current->setDepthWrite(_depthWriteEnabled);
    }
    if ((_bits & BIT_DEPTH_FUNC) && _depthFunction != current->_depthFunction) {
        GX_GL_COUNTED(glDepthFunc(_depthFunction));
        current->setDepthFunction(_depthFunction);
    }
    current->_bits |= _bits;
}

void RenderState::StateBlock::restore(int64_t stateOverrideBits)
{
    StateBlock* current = _defaultState;
    if ((current->_bits & ~stateOverrideBits) == 0) {
        return;
    }
    const auto due = [&](int64_t bit) { return (current->_bits & bit) != 0 && (stateOverrideBits & bit) == 0; };
    if (due(BIT_BLEND)) {
        GX_GL_COUNTED(glEnable(GL_BLEND));
        current->setBlend(true);
    }
    if (due(BIT_BLEND_FUNC)) {
        // With a different pair cached, the blend cache switches blending off
        // and records that in this block.
        GL::blendFunc(GL_ONE, GL_ZERO);
        current->setBlendSrc(BLEND_ONE);
        current->setBlendDst(BLEND_ZERO);
    }
    if (due(BIT_CULL_FACE)) {
        GX_GL_COUNTED(glDisable(GL_CULL_FACE));
        current->setCullFace(false);
    }
    if (due(BIT_CULL_FACE_SIDE)) {
        GX_GL_COUNTED(glCullFace(GL_BACK));
        current->setCullFaceSide(CULL_FACE_SIDE_BACK);
    }
    if (due(BIT_FRONT_FACE)) {
        GX_GL_COUNTED(glFrontFace(GL_CCW));
        current->setFrontFace(FRONT_FACE_CCW);
    }
    if (due(BIT_DEPTH_TEST)) {
        GX_GL_COUNTED(glEnable(GL_DEPTH_TEST));
        current->setDepthTest(true);
    }
    if (due(BIT_DEPTH_WRITE)) {
        GX_GL_COUNTED(glDepthMask(GL_FALSE));
        current->setDepthWrite(false);
    }
    if (due(BIT_DEPTH_FUNC)) {
        GX_GL_COUNTED(glDepthFunc(GL_LESS));
        current->setDepthFunction(DEPTH_LESS);
    }
}

void RenderState::StateBlock::invalidate(int64_t stateBits)
{
    _defaultState->_bits = stateBits;
    restore(0);
}

void RenderState::StateBlock::enableDepthWrite()
{
    StateBlock* current = _defaultState;
    if (!current->_depthWriteEnabled) {
        GX_GL_COUNTED(glDepthMask(GL_TRUE));
        current->_depthWriteEnabled = true;
        current->_bits &= ~BIT_DEPTH_WRITE;
    }
}

void RenderState::StateBlock::cloneInto(StateBlock* other) const
{
    other->_cullFaceEnabled = _cullFaceEnabled;
    other->_depthTestEnabled = _depthTestEnabled;
    other->_depthWriteEnabled = _depthWriteEnabled;
    other->_depthFunction = _depthFunction;
    other->_blendEnabled = _blendEnabled;
    other->_blendSrc = _blendSrc;
    other->_blendDst = _blendDst;
    other->_cullFaceSide = _cullFaceSide;
    other->_frontFace = _frontFace;
    other->_stencilTestEnabled = _stencilTestEnabled;
    other->_stencilWrite = _stencilWrite;
    other->_stencilFunction = _stencilFunction;
    other->_stencilFunctionRef = _stencilFunctionRef;
    other->_stencilFunctionMask = _stencilFunctionMask;
    other->_stencilOpSfail = _stencilOpSfail;
    other->_stencilOpDpfail = _stencilOpDpfail;
    other->_stencilOpDppass = _stencilOpDppass;
    other->_bits = _bits;
}

// ---- the render state ----------------------------------------------------------------

void RenderState::initialize()
{
    // Made without the autorelease pool: it lives until finalize, whatever
    // the pool does meanwhile.
    if (StateBlock::_defaultState == nullptr) {
        StateBlock::_defaultState = new StateBlock();
    }
}

void RenderState::finalize()
{
    GX_SAFE_RELEASE_NULL(StateBlock::_defaultState);
}

RenderState::RenderState() : _state(new StateBlock())
{
}

RenderState::~RenderState()
{
    GX_SAFE_RELEASE(_texture);
    GX_SAFE_RELEASE(_state);
}

bool RenderState::init(RenderState* parent)
{
    _parent = parent;
    return true;
}

void RenderState::setStateBlock(StateBlock* state)
{
    GX_SAFE_RETAIN(state);
    GX_SAFE_RELEASE(_state);
    _state = state;
}

void RenderState::setTexture(Texture2D* texture)
{
    if (_texture != texture) {
        GX_SAFE_RETAIN(texture);
        GX_SAFE_RELEASE(_texture);
        _texture = texture;
    }
}

void RenderState::bind(Pass* /*pass*/)
{
    if (_texture != nullptr) {
        GL::bindTexture2D(_texture->getName());
    }

    int64_t overrideBits = 0;
    for (RenderState* rs = this; rs != nullptr; rs = rs->_parent) {
        if (rs->_state != nullptr) {
            overrideBits |= rs->_state->getBits();
        }
    }
    StateBlock::restore(overrideBits);

    // Top down, so that a lower state wins where two set the same value.
    for (RenderState* rs = getTopmost(nullptr); rs != nullptr; rs = getTopmost(rs)) {
        if (rs->_state != nullptr) {
            rs->_state->bindNoRestore();
        }
    }
}

RenderState* RenderState::getTopmost(RenderState* below)
{
    for (RenderState* rs = this; rs != nullptr && rs != below; rs = rs->_parent) {
        if (rs->_parent == nullptr || rs->_parent == below) {
            return rs;
        }
    }
    return nullptr;
}

void RenderState::cloneInto(RenderState* other) const
{
    if (_state != nullptr && other->_state != nullptr) {
        _state->cloneInto(other->_state);
    }
    other->_name = _name;
    other->setTexture(_texture);
    other->_parent = _parent;
}

}  // namespace gx
