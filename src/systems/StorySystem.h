#pragma once
// The story script: dialogue, statuses and the story nodes that run
// when their conditions hold.
// Main thread only.

#include <cstdint>
#include <map>
#include <string>

class StorySystem {
public:
    // The story's named values (progress flags and counters), as a saved
    // game keeps them: getAllData empties out and copies every named value
    // that is not 0; setAllData replaces them all.
    static void getAllData(std::map<std::string, int>& out);
    static void setAllData(const std::map<std::string, int>& values);
    // Forgets the story state.
    static void clear();

    // Events of one step that other systems report for the story's
    // conditions: a status holds its value until the end of the next story
    // step. An empty name is ignored.
    static void setStatus(const std::string& name, bool value);
    // The same, named after the entity: its name in lower case followed by
    // name; nothing for eid 0, an empty name or an entity without a name.
    static void setStatus(uint32_t eid, const std::string& name, bool value);
    // Whether the status is set and true in this step.
    static bool isStatus(const std::string& name);

    // One story step: dialogue input, statuses, the delay timer, then the
    // next queued action or a runnable story node.
    static void tick(double step);
};
