#pragma once
// The "sounds" command: every effect recipe (".sfx") and song (".song") of
// the source folders rendered and encoded into one folder of ".ogg" files.
//
// A sound is encoded again only when its recipe's text changed: the folder
// keeps, in ".cache/", a key per recipe made from its text and the
// encoder's settings. Recipes are rendered one job a file, as many at a time
// as the process may use cores. ".ogg" files in the folder that no recipe
// makes any more are removed, so a renamed sound leaves nothing behind.

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct SoundKindReport {
    const char* kind = "";
    size_t sounds = 0;   // files the recipes make
    size_t encoded = 0;  // of them made again now
    uint64_t bytes = 0;  // of all the kind's files
    double seconds = 0;  // spent rendering and encoding, summed over the jobs
};

[[nodiscard]] bool buildSounds(const std::vector<std::string>& sources, const std::string& output,
                               std::vector<SoundKindReport>& reports, std::string& error);

}  // namespace assets
