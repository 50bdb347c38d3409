/*
 * Builds a tree of materials, techniques and passes and manages its lifetime by reference counts.
 * The factories return autoreleased objects, or null when init fails, so a caller keeps one by
 * retaining it or adding it to its owner. Each add takes a count that the owner's destructor gives
 * back.
 */
#include "renderer/GXMaterial.h"

#include <algorithm>

#include "renderer/GXPass.h"

namespace gx {

Technique* Technique::create(Material* parent)
{
    auto* technique = new Technique();
    if (!technique->init(parent)) {
        delete technique;
        return nullptr;
    }
    technique->autorelease();
    return technique;
}

Technique::~Technique()
{
    for (Pass* pass : _passes) {
        pass->release();
    }
}

void Technique::addPass(Pass* pass)
{
    pass->retain();
    pass->setTechnique(this);
    _passes.push_back(pass);
}

Pass* Technique::getPassByIndex(ssize_t index) const
{
    return index >= 0 && index < getPassCount() ? _passes[size_t(index)] : nullptr;
}

Material* Technique::getMaterial() const
{
    return static_cast<Material*>(_parent);
}

Material* Material::create()
{
    auto* material = new Material();
    if (!material->init(nullptr)) {
        delete material;
        return nullptr;
    }
    material->autorelease();
    return material;
}

Material::~Material()
{
    for (Technique* technique : _techniques) {
        technique->release();
    }
}

void Material::addTechnique(Technique* technique)
{
    technique->retain();
    _techniques.push_back(technique);
    if (_currentTechnique == nullptr) {
        _currentTechnique = technique;
    }
}

// Only a technique already in the list is accepted, because _currentTechnique takes no count of
// its own and relies on the list's. Null is never in the list, so passing it returns false and
// leaves the current one.
bool Material::setTechnique(Technique* technique)
{
    if (std::find(_techniques.begin(), _techniques.end(), technique) == _techniques.end()) {
        return false;
    }
    _currentTechnique = technique;
    return true;
}

}  // namespace gx
