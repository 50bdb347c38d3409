#pragma once
// Profiles defined by a test suite's own text. Profiles stay cached for the
// whole run and other suites define some names their own way: each is loaded
// with the suite's tree and given back as it was when the suite ends
// (restoreProfiles in TearDownTestSuite).

#include <string>
#include <utility>
#include <vector>

#include "base/ValTree.h"
#include "look/Profile.h"

namespace gametest {

inline std::vector<std::pair<std::string, ValTree>>& replacedProfiles()
{
    static std::vector<std::pair<std::string, ValTree>> replaced;
    return replaced;
}

inline void defineProfile(const std::string& name, const std::string& text)
{
    ValTree tree;
    tree.parseData(text);
    Profile* profile = Profile::get(name, tree);
    ValTree previous;
    for (const ValTree* part : {&profile->getAttributes(), &profile->getBehavior()}) {
        if (!part->isNull()) {
            previous.addChild(*part);
        }
    }
    replacedProfiles().emplace_back(name, previous);
    profile->loadProfile(name, tree);
}

inline void restoreProfiles()
{
    for (const auto& [name, previous] : replacedProfiles()) {
        if (previous.hasChildren()) {
            Profile::get(name)->loadProfile(name, previous);
        }
    }
    replacedProfiles().clear();
}

}  // namespace gametest
