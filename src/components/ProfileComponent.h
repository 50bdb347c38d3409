#pragma once
// Ties an entity to the asset profile of its kind, through which every
// system reads the kind's tunable numbers. The typed getters fall back to
// the caller's default when the attribute is missing.

#include <cstdint>
#include <string>
#include <vector>

#include "entity/Entity.h"

class Area;
class Profile;
struct V3f;
class ValTree;
namespace gx {
class Size;
class Vec2;
}  // namespace gx

class ProfileComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 0;

    ProfileComponent();  // blank: the cleared blank profile
    // The profile named by the tree's value, built from the tree itself
    // when it has children and the name is not cached yet.
    explicit ProfileComponent(const ValTree& tree);
    explicit ProfileComponent(const std::string& name);

    bool empty() const override;
    bool operator==(const ProfileComponent& other) const;

    // The attribute at a dotted path ("move.speed"). The first four answer
    // their default only when the attribute is missing (an empty value
    // reads as "", false, 0, 0.0); the last two also for an empty value.
    std::string getString(const std::string& path, const std::string& fallback) const;
    bool getBool(const std::string& path, bool fallback) const;
    int getInt(const std::string& path, int fallback) const;
    float getFloat(const std::string& path, float fallback) const;
    gx::Vec2 getVec2(const std::string& path, const gx::Vec2& fallback) const;  // "x,y"
    gx::Size getSize(const std::string& path, const gx::Size& fallback) const;  // "w,h"

    // Placing an entity built from a template starts its profile's "loop"
    // sound for it (the profile keeps it until the entity is gone).
    // Nothing for eid 0 or without a profile.
    static void setDataWithPos(uint32_t eid, const ValTree& tmpl, const V3f& placement, Area& area);

    // Entities of the kind (profile title), counted whatever their state.
    static uint32_t count(const std::string& name);
    // Live entities of the kind, appended: those with health at 0 are left
    // out.
    static void getEids(std::vector<uint32_t>& out, const std::string& name);

    Profile* profile;  // shared by the kind; not owned
};
