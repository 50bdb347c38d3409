#pragma once
// The owners of a mesh's passes, as far as the mesh render path needs them:
// a Technique is a render state with an ordered list of passes (each its
// child); a Material is a render state with techniques, the current one,
// and the node it draws for (whose program state passes without their own
// fall back on). Both retain what they hold, except the node.
//
// Main (GL) thread only.

#include <string>
#include <vector>

#include "renderer/GXRenderState.h"

namespace gx {

class Material;
class Node;
class Pass;

class Technique : public RenderState {
public:
    static Technique* create(Material* parent);
    ~Technique() override;

    // Retains the pass; it becomes the pass's parent.
    void addPass(Pass* pass);
    ssize_t getPassCount() const { return static_cast<ssize_t>(_passes.size()); }
    Pass* getPassByIndex(ssize_t index) const;
    Material* getMaterial() const;

private:
    std::vector<Pass*> _passes;
};

class Material : public RenderState {
public:
    static Material* create();
    ~Material() override;

    // Retains it; the first technique added becomes the current one.
    void addTechnique(Technique* technique);
    Technique* getTechnique() const { return _currentTechnique; }
    // Makes a technique of this material the current one; false otherwise.
    bool setTechnique(Technique* technique);
    ssize_t getTechniqueCount() const { return static_cast<ssize_t>(_techniques.size()); }

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }

private:
    std::vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
    Node* _target = nullptr;  // not retained
};

}  // namespace gx
