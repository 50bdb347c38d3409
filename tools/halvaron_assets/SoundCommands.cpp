/*
 * Runs the "sounds" and "banks" commands: checks the argument count, calls buildSounds or
 * buildBanks, and prints a line for each report they fill, then a total. Results go to standard
 * output and errors to standard error.
 */
#include "halvaron_assets/SoundCommands.h"

#include <chrono>
#include <cstdio>

#include "halvaron_assets/SoundBanks.h"
#include "halvaron_assets/SoundBuild.h"

namespace assets {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the exit status 1, so a caller can report and leave in one statement.
int failed(const std::string& error)
{
    std::fprintf(stderr, "halvaron_assets: %s\n", error.c_str());
    return 1;
}

}  // namespace

int runSoundCommand(const std::string& command, const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (command == "sounds") {
        // The output folder comes first and at least one source must follow: "sounds out a b"
        // builds a and b into out.
        if (args.size() < 2) {
            return 2;
        }
        std::vector<SoundKindReport> reports;
        if (!buildSounds({args.begin() + 1, args.end()}, args[0], reports, error)) {
            return failed(error);
        }
        for (const SoundKindReport& kind : reports) {
            std::printf("  %-8s %4zu files %4zu encoded %9llu bytes %7.2f s of work\n", kind.kind, kind.sounds,
                        kind.encoded, static_cast<unsigned long long>(kind.bytes), kind.seconds);
        }
        // This is elapsed time; the work printed above is summed over threads and can be larger.
        std::printf("%s: sounds built in %.2f s\n", args[0].c_str(), secondsSince(start));
        return 0;
    }
    if (command == "banks") {
        if (args.size() != 3) {
            return 2;
        }
        std::vector<BankReport> reports;
        if (!buildBanks(args[0], args[1], args[2], reports, error)) {
            return failed(error);
        }
        for (const BankReport& bank : reports) {
            std::printf("  %-22s %4zu events %4zu stems\n", bank.name.c_str(), bank.events, bank.stems);
        }
        std::printf("%s: %zu banks (%.2f s)\n", args[2].c_str(), reports.size(), secondsSince(start));
        return 0;
    }
    // An unknown command ends with the same status as wrong arguments.
    return 2;
}

}  // namespace assets
