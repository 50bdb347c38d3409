#pragma once
// What the game writes to "Log.txt" when a creature's data ask for what is
// not there: a sprite without its frame, a word of a flag list or a tree it
// does not know (a tree's node is named one way as the tree is read and
// another as it runs) and a mood no function plays. The tests that run
// creatures look for every one of them.

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr const char* kCreatureComplaints[] = {
    "Invisible RenderComponent",  "Unknown word",  "Unknown flag word",
    "Unrecognized behavior type", "unrecognized",  "No mood function"};

// Whether the line holds one of the complaints.
inline bool isCreatureComplaint(const std::string& line)
{
    for (const char* complaint : kCreatureComplaints) {
        if (line.find(complaint) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The lines of the log that hold one, in order.
inline std::vector<std::string> creatureComplaints(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (isCreatureComplaint(line)) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace testsupport
