#pragma once
// The sound commands of halvaron_assets ("sounds" and "banks"), kept apart
// from the tool's other commands.

#include <string>
#include <vector>

#define SOUND_COMMANDS_USAGE                                                        \
    "       halvaron_assets sounds OUTPUT SOURCE...\n"                              \
    "         renders the effect recipes (.sfx) and songs (.song) in the SOURCE\n"  \
    "         folders into Ogg Vorbis files in OUTPUT, again only where a\n"        \
    "         recipe changed\n"                                                     \
    "       halvaron_assets banks BANKS SOUNDS OUTPUT\n"                            \
    "         writes a .bank in OUTPUT for each .txt in BANKS, whose stems are\n"   \
    "         the files in SOUNDS, and Master.strings.bank\n"

namespace assets {

// The command's exit status: 0 done, 1 failed (said on standard error),
// 2 the arguments do not fit.
int runSoundCommand(const std::string& command, const std::vector<std::string>& args);

}  // namespace assets
