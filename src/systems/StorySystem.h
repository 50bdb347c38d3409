#pragma once
// The story script: dialogue, statuses and the story nodes that run
// when their conditions hold.
// Main thread only.

#include <cstdint>
#include <map>
#include <string>

struct V3i;

class StorySystem {
public:
    // The story's named values (progress flags and counters), as a saved
    // game keeps them: getAllData empties out and copies every named value
    // that is not 0; setAllData replaces them all.
    static void getAllData(std::map<std::string, int>& out);
    static void setAllData(const std::map<std::string, int>& values);
    // Forgets the story state: data, queued actions, their areas, statuses.
    static void clear();

    // Some queued action belongs to the current area.
    static bool isRunningActions();
    // The area was completed: every node that ran there and is to be saved
    // on completion counts as done.
    static void onCompletion(const V3i& area);
    // One-step events that other systems report ("bombExploding", ...):
    // the story's step sees them and forgets them at its end. An empty name
    // is ignored; false for a status not reported since.
    static void setStatus(const std::string& name, bool value);
    // The status of a named entity: its name in lower case followed by the
    // text. Nothing for eid 0, an empty text or an entity without a name.
    static void setStatus(uint32_t eid, const std::string& status, bool value);
    static bool getStatus(const std::string& name);

    // One story step: dialogue input, statuses, the delay timer, then the
    // next queued action or a runnable story node.
    static void tick(double step);
};
