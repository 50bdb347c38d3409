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
    // Forgets the story state, statuses included.
    static void clear();

    // Statuses: one-step events that other systems report (a door unlocked,
    // a bomb going off) for the story's conditions to read. Each lasts until
    // the end of the next story step, so a report from a system that ticks
    // after the story is read in the following step. An empty name sets
    // nothing.
    static void setStatus(const std::string& name, bool value);
    // The status of a named entity: its name in lower case followed by the
    // text. Nothing for eid 0, an empty text or an entity without a name.
    static void setStatus(uint32_t eid, const std::string& status, bool value);
    // False for an empty name and for a status not reported.
    static bool getStatus(const std::string& name);

    // One story step; the statuses reported for it are forgotten at its end.
    static void tick(double step);
};
