#pragma once
// Fixed-function GL state (blending, culling, winding, depth) as an object a
// draw can carry and bind.
//
// A StateBlock holds values plus a bit set of the states that differ from
// the engine's GL defaults. One process-wide block, _defaultState, mirrors
// what GL has right now: whoever changes one of these states with a direct
// GL call records the new value there too (the blend cache does it for
// blending), so that binding a block sends only what really changes. The
// director makes the default block at start (RenderState::initialize) and
// frees it when it resets (RenderState::finalize); using it outside that
// span is a caller error.
//
// A RenderState wraps one block with a name, a parent and a texture; binding
// it binds its texture and the blocks of its whole parent chain, the lower
// ones winning.
//
// Main thread only.

#include <cstdint>
#include <string>

#include <GL/glew.h>

#include "runtime/GXRef.h"
#include "runtime/gxTypes.h"

namespace gx {

class Pass;
class Texture2D;

class RenderState : public Ref {
public:
    // The values are GL's own constants.
    enum Blend : GLenum {
        BLEND_ZERO = GL_ZERO,
        BLEND_ONE = GL_ONE,
        BLEND_SRC_COLOR = GL_SRC_COLOR,
        BLEND_ONE_MINUS_SRC_COLOR = GL_ONE_MINUS_SRC_COLOR,
        BLEND_DST_COLOR = GL_DST_COLOR,
        BLEND_ONE_MINUS_DST_COLOR = GL_ONE_MINUS_DST_COLOR,
        BLEND_SRC_ALPHA = GL_SRC_ALPHA,
        BLEND_ONE_MINUS_SRC_ALPHA = GL_ONE_MINUS_SRC_ALPHA,
        BLEND_DST_ALPHA = GL_DST_ALPHA,
        BLEND_ONE_MINUS_DST_ALPHA = GL_ONE_MINUS_DST_ALPHA,
        BLEND_CONSTANT_ALPHA = GL_CONSTANT_ALPHA,
        BLEND_ONE_MINUS_CONSTANT_ALPHA = GL_ONE_MINUS_CONSTANT_ALPHA,
        BLEND_SRC_ALPHA_SATURATE = GL_SRC_ALPHA_SATURATE,
    };
    enum CullFaceSide : GLenum {
        CULL_FACE_SIDE_BACK = GL_BACK,
        CULL_FACE_SIDE_FRONT = GL_FRONT,
        CULL_FACE_SIDE_FRONT_AND_BACK = GL_FRONT_AND_BACK,
    };
    enum FrontFace : GLenum {
        FRONT_FACE_CW = GL_CW,
        FRONT_FACE_CCW = GL_CCW,
    };
    enum DepthFunction : GLenum {
        DEPTH_NEVER = GL_NEVER,
        DEPTH_LESS = GL_LESS,
        DEPTH_EQUAL = GL_EQUAL,
        DEPTH_LEQUAL = GL_LEQUAL,
        DEPTH_GREATER = GL_GREATER,
        DEPTH_NOTEQUAL = GL_NOTEQUAL,
        DEPTH_GEQUAL = GL_GEQUAL,
        DEPTH_ALWAYS = GL_ALWAYS,
    };

    class StateBlock : public Ref {
    public:
        // A bit is set exactly when the block's value differs from the default.
        enum : int64_t {
            BIT_BLEND = 0x1,           // blending disabled
            BIT_BLEND_FUNC = 0x2,      // factors other than (GL_ONE, GL_ZERO)
            BIT_CULL_FACE = 0x4,       // culling enabled
            BIT_DEPTH_TEST = 0x8,      // depth test disabled
            BIT_DEPTH_WRITE = 0x10,    // depth writes enabled
            BIT_DEPTH_FUNC = 0x20,     // depth function other than GL_LESS
            BIT_CULL_FACE_SIDE = 0x40, // culled side other than GL_BACK
            BIT_FRONT_FACE = 0x800,    // winding other than GL_CCW
        };

        // What GL has now; see the top of this file.
        static StateBlock* _defaultState;

        // A block with the defaults, autoreleased.
        static StateBlock* create();

        // Puts back the states the default block marks as changed, then sends
        // this block's own.
        void bind();
        // Sends this block's changed states that GL does not already have.
        void bindNoRestore();
        // Returns to its default every state the default block marks as
        // changed, except those among the bits to keep.
        static void restore(int64_t stateOverrideBits);
        // Marks the named states changed, then forces them back to default.
        static void invalidate(int64_t stateBits);
        static void enableDepthWrite();

        void setBlend(bool enabled);
        void setBlendFunc(const BlendFunc& blendFunc);
        void setBlendSrc(Blend blend);
        void setBlendDst(Blend blend);
        void setCullFace(bool enabled);
        void setCullFaceSide(CullFaceSide side);
        void setFrontFace(FrontFace winding);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(DepthFunction func);
        // The text form: keys are case-sensitive ("blend", "blendSrc",
        // "blendDst", "cullFace", "cullFaceSide", "frontFace", "depthTest",
        // "depthWrite", "depthFunc"); a flag is on only for exactly "true";
        // enumeration words are case-insensitive and an unknown word means
        // the default. An unknown key changes nothing.
        void setState(const std::string& key, const std::string& value);

        bool getBlend() const { return _blendEnabled; }
        Blend getBlendSrc() const { return _blendSrc; }
        Blend getBlendDst() const { return _blendDst; }
        bool getCullFace() const { return _cullFaceEnabled; }
        CullFaceSide getCullFaceSide() const { return _cullFaceSide; }
        FrontFace getFrontFace() const { return _frontFace; }
        bool getDepthTest() const { return _depthTestEnabled; }
        bool getDepthWrite() const { return _depthWriteEnabled; }
        DepthFunction getDepthFunction() const { return _depthFunction; }
        int64_t getBits() const { return _bits; }

        // Every field, stencil and bits included.
        void cloneInto(StateBlock* other) const;
        // For the hashing of mesh passes: a block always counts as changed.
        bool isDirty() const { return true; }
        uint32_t getHash() const { return 0x12345678; }

    protected:
        friend class RenderState;
        StateBlock() = default;

        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        DepthFunction _depthFunction = DEPTH_LESS;
        bool _blendEnabled = true;
        Blend _blendSrc = BLEND_ONE;
        Blend _blendDst = BLEND_ZERO;
        CullFaceSide _cullFaceSide = CULL_FACE_SIDE_BACK;
        FrontFace _frontFace = FRONT_FACE_CCW;
        // Carried and copied; nothing sends them to GL.
        bool _stencilTestEnabled = false;
        unsigned int _stencilWrite = 0xFFFFFFFF;
        GLenum _stencilFunction = GL_ALWAYS;
        int _stencilFunctionRef = 0;
        unsigned int _stencilFunctionMask = 0xFFFFFFFF;
        GLenum _stencilOpSfail = GL_KEEP;
        GLenum _stencilOpDpfail = GL_KEEP;
        GLenum _stencilOpDppass = GL_KEEP;
        int64_t _bits = 0;

    private:
        void setBit(int64_t bit, bool on);
    };

    // Makes the default block unless it exists; frees it.
    static void initialize();
    static void finalize();

    RenderState();
    ~RenderState() override;
    bool init(RenderState* parent);

    const std::string& getName() const { return _name; }
    StateBlock* getStateBlock() const { return _state; }
    void setStateBlock(StateBlock* state);
    RenderState* getParent() const { return _parent; }
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture and releases the old one.
    void setTexture(Texture2D* texture);

    // Binds the texture (when there is one) on unit 0, restores
    // what the chain does not set, then binds the chain's blocks from the
    // topmost ancestor down; the pass is not used.
    void bind(Pass* pass);
    // The highest state on the chain from this one whose parent is none or
    // is `below`; null when this state is `below`.
    RenderState* getTopmost(RenderState* below);
    // Copies the block's values into the other's block, the name, the
    // texture and the parent.
    void cloneInto(RenderState* other) const;

protected:
    // Used by the mesh passes that derive from this class.
    uint32_t _hash = 0;
    bool _hashDirty = true;
    StateBlock* _state = nullptr;  // retained
    RenderState* _parent = nullptr;  // not retained
    std::string _name;
    Texture2D* _texture = nullptr;  // retained
};

}  // namespace gx
