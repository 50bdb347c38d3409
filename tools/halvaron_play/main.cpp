// The play tool: records a plan into a recording file, and replays one.
//
//   halvaron_play record PLAN OUT [--archive FILE] [--end-save FILE]
//   halvaron_play replay FILE [--archive FILE] [--blow-pictures FOLDER] [--steps N] [--draw-every N]
//
// The archive defaults to "Assets.zp" beside the program (the build
// folder). Both runs open the game's window: start them on an X display
// (scripts/with-xvfb.sh). Exit status 0 when the run did what it should,
// 1 when it failed (the reason is printed), 2 for a wrong command line.
// --blow-pictures writes the frames around the hero's first blow into the
// folder (see Session.h); --end-save writes the game saved at the
// recording's end, the start of the plan that follows it. --steps plays
// the recording at N steps a drawn frame (1 to 15) instead of its own: it
// must end the same. --draw-every N draws one frame in N (the others are
// stepped on a hidden scene), for a replay that reads no picture.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "halvaron_play/Plan.h"
#include "halvaron_play/Session.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: halvaron_play record PLAN OUT [--archive FILE] [--end-save FILE]\n"
                 "       halvaron_play replay FILE [--archive FILE] [--blow-pictures FOLDER] [--steps N] "
                 "[--draw-every N]\n");
    return 2;
}

std::string defaultArchive()
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string("Assets.zp") : (self.parent_path() / "Assets.zp").string();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string archive = defaultArchive();
    std::string pictures;
    std::string endSave;
    std::string steps;
    std::string drawEvery;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--archive" || args[i] == "--blow-pictures" || args[i] == "--end-save" || args[i] == "--steps" ||
            args[i] == "--draw-every") {
            if (i + 1 >= args.size()) {
                return usage();
            }
            (args[i] == "--archive"      ? archive
             : args[i] == "--end-save"   ? endSave
             : args[i] == "--steps"      ? steps
             : args[i] == "--draw-every" ? drawEvery
                                         : pictures) = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else {
            ++i;
        }
    }
    if (args.empty() || ((!pictures.empty() || !steps.empty() || !drawEvery.empty()) && args[0] != "replay") ||
        (!endSave.empty() && args[0] != "record")) {
        return usage();
    }
    int stepsPerFrame = 0;
    if (!steps.empty()) {
        char* end = nullptr;
        const long n = std::strtol(steps.c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > 15) {
            return usage();
        }
        stepsPerFrame = static_cast<int>(n);
    }
    int drawnOneIn = 1;
    if (!drawEvery.empty()) {
        char* end = nullptr;
        const long n = std::strtol(drawEvery.c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > 1000) {
            return usage();
        }
        drawnOneIn = static_cast<int>(n);
    }
    // The game sends standard output and error to its log once it starts:
    // the tool's own report goes to the terminal it was started from.
    FILE* report = fdopen(dup(1), "w");
    if (report == nullptr) {
        return 1;
    }
    playtool::Outcome outcome;
    if (args[0] == "record" && args.size() == 3) {
        playtool::Plan plan;
        std::string error;
        if (!playtool::readPlan(args[1], plan, error)) {
            std::fprintf(report, "%s\n", error.c_str());
            std::fclose(report);
            return 1;
        }
        outcome = playtool::record(plan, args[1], args[2], archive, endSave);
    } else if (args[0] == "replay" && args.size() == 2) {
        outcome = playtool::replay(args[1], archive, pictures, stepsPerFrame, drawnOneIn);
    } else {
        std::fclose(report);
        return usage();
    }
    std::fprintf(report, "%s%s\n", outcome.ok ? "" : "failed: ", outcome.message.c_str());
    if (!outcome.folder.empty()) {
        std::fprintf(report, "the game's folder and its log: %s\n", outcome.folder.c_str());
    }
    std::fclose(report);
    return outcome.ok ? 0 : 1;
}
