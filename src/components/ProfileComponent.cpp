/*
 * Connects an entity to the shared profile of its kind and reads typed values out of it. The
 * constructors fetch the profile through Profile::get, and the typed getters ask it for the
 * attribute at a path and convert the node they get back. Placement, counting and listing are
 * static: they start from entity ids and reach the profile through Entity::get. The component
 * holds a plain pointer, so a change in a profile shows in every component that points to it.
 */
#include "components/ProfileComponent.h"

#include "base/Kit_parse.h"
#include "look/Profile.h"
#include "base/ValTree.h"
#include "components/HealthComponent.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"

ProfileComponent::ProfileComponent() : profile(Profile::get(""))
{
}

ProfileComponent::ProfileComponent(const ValTree& tree) : profile(Profile::get(tree.getStr(), tree))
{
}

ProfileComponent::ProfileComponent(const std::string& name) : profile(Profile::get(name))
{
}

void ProfileComponent::setDataWithPos(uint32_t eid, const ValTree&, const V3f&, Area&)
{
    if (eid == 0) {
        return;
    }
    const ProfileComponent& component = Entity::get<ProfileComponent>(eid);
    if (component.empty() || !component.profile->hasSound("loop")) {
        return;
    }
    component.profile->playSound("loop", true, eid, false);
}

bool ProfileComponent::empty() const
{
    return profile->empty();
}

bool ProfileComponent::operator==(const ProfileComponent& other) const
{
    // Compares pointers: two components are equal when they share one profile object, not when two
    // profiles happen to hold the same content.
    return profile == other.profile;
}

std::string ProfileComponent::getString(const std::string& path, const std::string& fallback) const
{
    const ValTree& node = profile->getAttribute(path);
    return node.isNull() ? fallback : node.getStr();
}

bool ProfileComponent::getBool(const std::string& path, bool fallback) const
{
    const ValTree& node = profile->getAttribute(path);
    return node.isNull() ? fallback : node.getInt() != 0;
}

int ProfileComponent::getInt(const std::string& path, int fallback) const
{
    const ValTree& node = profile->getAttribute(path);
    return node.isNull() ? fallback : static_cast<int>(node.getInt());
}

float ProfileComponent::getFloat(const std::string& path, float fallback) const
{
    const ValTree& node = profile->getAttribute(path);
    return node.isNull() ? fallback : static_cast<float>(node.getFloat());
}

gx::Vec2 ProfileComponent::getVec2(const std::string& path, const gx::Vec2& fallback) const
{
    // A missing attribute has no text either, so the one test on the text covers both the missing
    // and the empty value.
    const std::string& text = profile->getAttribute(path).getStr();
    return text.empty() ? fallback : Kit::parseVector(text, ',');
}

gx::Size ProfileComponent::getSize(const std::string& path, const gx::Size& fallback) const
{
    const std::string& text = profile->getAttribute(path).getStr();
    return text.empty() ? fallback : Kit::parseSize(text, ',');
}

uint32_t ProfileComponent::count(const std::string& name)
{
    if (name.empty()) {
        return 0;
    }
    uint32_t found = 0;
    for (uint32_t eid : Entity::getAll(cid)) {
        if (Entity::get<ProfileComponent>(eid).profile->getTitle() == name) {
            ++found;
        }
    }
    return found;
}

void ProfileComponent::getEids(std::vector<uint32_t>& out, const std::string& name)
{
    if (name.empty()) {
        return;
    }
    for (uint32_t eid : Entity::getAll(cid)) {
        const auto& kind = Entity::get<ProfileComponent>(eid);
        const auto& health = Entity::get<HealthComponent>(eid);
        // An entity without health data has a health component that is not full, so it counts as
        // live. Full health data with hp 0 drops the entity.
        if (kind.full() && kind.profile->getTitle() == name && !(health.full() && health.hp == 0)) {
            out.push_back(eid);
        }
    }
}
