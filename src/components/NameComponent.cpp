/*
 * Looks up entities through their name components by walking the component list from the start on
 * each call, with no index kept. The searches by name, parent and index share one matching loop
 * and differ only in what their callback does with a hit and whether it goes on. The search by
 * owner has its own loop, since owner is not one of those criteria.
 */
#include "components/NameComponent.h"

#include "look/Profile.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"

namespace {

// Calls found(eid) for every named entity that matches, in list order,
// until it answers false.
template <class Found>
void match(const std::string& name, uint32_t parent, int index, Found found)
{
    // Empty and 0 mean "not asked for" below, so without this return a search with no criteria
    // would match every named entity. It also means that nobody can search for entities whose
    // parent or index is 0.
    if (name.empty() && parent == 0 && index == 0) {
        return;
    }
    for (uint32_t eid : Entity::getAll(NameComponent::cid)) {
        const auto& named = Entity::get<NameComponent>(eid);
        if (named.empty() || (!name.empty() && named.name != name) ||
            (parent != 0 && named.parent != parent) || (index != 0 && named.index != index)) {
            continue;
        }
        if (!found(eid)) {
            return;
        }
    }
}

}  // namespace

NameComponent::NameComponent() = default;

NameComponent::NameComponent(const std::string& name) : name(name)
{
}

NameComponent::NameComponent(const std::string& name, uint32_t parent, int index)
    : name(name), parent(parent), index(index)
{
}

bool NameComponent::empty() const
{
    return name.empty() && owner == 0 && parent == 0 && index == 0;
}

bool NameComponent::operator==(const NameComponent& o) const
{
    return name == o.name && owner == o.owner && parent == o.parent && index == o.index;
}

uint32_t NameComponent::find(const std::string& name, uint32_t parent, int index)
{
    uint32_t first = 0;
    match(name, parent, index, [&](uint32_t eid) {
        first = eid;
        // Stops at the first hit; with no hit, first stays 0.
        return false;
    });
    return first;
}

uint32_t NameComponent::count(const std::string& name, uint32_t parent, int index)
{
    uint32_t matches = 0;
    match(name, parent, index, [&](uint32_t) {
        ++matches;
        return true;
    });
    return matches;
}

// Adds to out without clearing it, so a caller reusing a vector must empty it first.
void NameComponent::findAll(std::vector<uint32_t>& out, const std::string& name, uint32_t parent, int index)
{
    match(name, parent, index, [&](uint32_t eid) {
        out.push_back(eid);
        return true;
    });
}

void NameComponent::findAll(std::vector<uint32_t>& out, uint32_t owner)
{
    // 0 marks an entity without an owner, so letting it through would collect every unowned one.
    if (owner == 0) {
        return;
    }
    for (uint32_t eid : Entity::getAll(cid)) {
        const auto& named = Entity::get<NameComponent>(eid);
        if (named.full() && named.owner == owner) {
            out.push_back(eid);
        }
    }
}

const std::string& NameComponent::getAnyName(uint32_t eid)
{
    const auto& named = Entity::get<NameComponent>(eid);
    if (!named.name.empty()) {
        return named.name;
    }
    const std::string& title = Entity::get<ProfileComponent>(eid).profile->getTitle();
    if (!title.empty()) {
        return title;
    }
    const std::string& format = Entity::get<RenderComponent>(eid).format;
    if (!format.empty()) {
        return format;
    }
    // Static because the function returns a reference, which a local string would not outlive. Two
    // such answers used in one expression would both read as the later eid.
    static std::string number;
    number = std::to_string(eid);
    return number;
}
