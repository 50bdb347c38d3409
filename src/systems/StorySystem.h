#pragma once
// The story script: dialogue, statuses and the story nodes that run
// when their conditions hold.
// Main thread only.

#include <map>
#include <string>

class StorySystem {
public:
    // The story's named values (progress flags and counters), as a saved
    // game keeps them: getAllData empties out and copies every named value
    // that is not 0; setAllData replaces them all.
    static void getAllData(std::map<std::string, int>& out);
    static void setAllData(const std::map<std::string, int>& values);
    // One-step events that other systems report ("bombExploding", ...):
    // the story's step sees them and forgets them at its end.
    static void setStatus(const std::string& name, bool value);
    // The status as reported since the story's last step; false when none.
    static bool getStatus(const std::string& name);
    // Forgets the story state.
    static void clear();

    // One story step: dialogue input, statuses, the delay timer, then the
    // next queued action or a runnable story node.
    static void tick(double step);
};
