#pragma once
// A name and three numbers by which code finds entities it did not create
// and keeps no eid of: the story and phases find characters by name, the
// area its doors and entrances, creatures their companions. An entity whose
// name component names an owner dies with that owner.

#include <cstdint>
#include <string>
#include <vector>

#include "entity/Entity.h"

class NameComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 16;

    NameComponent();  // blank: no name, no numbers
    explicit NameComponent(const std::string& name);
    NameComponent(const std::string& name, uint32_t parent, int index);

    bool empty() const override;
    bool operator==(const NameComponent& other) const;

    // Searches of the named entities in attachment order. Each criterion
    // that is given (a name, a parent or an index other than 0) must match
    // exactly; with none given nothing matches.
    static uint32_t find(const std::string& name, uint32_t parent, int index);
    static uint32_t count(const std::string& name, uint32_t parent, int index);
    static void findAll(std::vector<uint32_t>& out, const std::string& name, uint32_t parent, int index);
    // The entities this one owns (appended); nothing for owner 0.
    static void findAll(std::vector<uint32_t>& out, uint32_t owner);
    // A name to show for any entity: its name, else its profile's title,
    // else its image's name pattern, else its eid in decimal (in one shared
    // text that the next such answer overwrites).
    static const std::string& getAnyName(uint32_t eid);

    std::string name;
    uint32_t owner = 0;   // dies with this entity; 0 none
    uint32_t parent = 0;  // belongs to or was made for this entity; a search key
    int index = 0;        // tells apart entities of one name and parent
};
