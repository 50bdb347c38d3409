// The asset tool's "lint" and "lint-sources" commands.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "halvaron_assets/Lint.h"

namespace assets {

namespace {

// Runs the two lint commands: each checks its argument count, hands the work to a checker that
// fills a list of findings, prints them and turns the outcome into an exit code. Findings and
// counts go to stdout, usage and errors to stderr. The code is 2 for wrong arguments and 1 when a
// checker cannot run; findings give 1 too, except in the open-work report.
const char* const kLintUsage =
    "usage: halvaron_assets lint [--part NAME | --complete] ARCHIVE MANIFEST\n"
    "         checks the built ARCHIVE against the names MANIFEST\n"
    "         (assets/required.txt) and the data ask for; without --part or\n"
    "         --complete prints the open-work report (every gap, counted per\n"
    "         group); --part runs one group (front, world, terrain, hero,\n"
    "         creatures, sound, story, lang), --complete the groups MANIFEST\n"
    "         lists as complete, leaving out what entries marked \"owed\" ask;\n"
    "         both fail on any finding\n"
    "       halvaron_assets lint-sources MANIFEST FOLDER...\n"
    "         fails on every asset name, strings key, profile or template the\n"
    "         sources in FOLDER ask for by literal that MANIFEST does not list\n";

int lintUsage()
{
    std::fputs(kLintUsage, stderr);
    return 2;
}

long long elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

int lintSources(const std::vector<std::string>& args)
{
    // The first argument is the manifest and the rest are folders, so at least two are needed.
    if (args.size() < 2) {
        return lintUsage();
    }
    std::vector<LintFinding> findings;
    std::string error;
    // When a file cannot be read, the findings gathered before it are dropped and only the error
    // is shown.
    if (!scanSources({args.begin() + 1, args.end()}, args[0], findings, error)) {
        std::fprintf(stderr, "halvaron_assets: %s\n", error.c_str());
        return 1;
    }
    for (const LintFinding& finding : findings) {
        std::printf("%s\n", finding.text().c_str());
    }
    std::printf("%zu literal%s missing from %s\n", findings.size(), findings.size() == 1 ? "" : "s",
                args[0].c_str());
    return findings.empty() ? 0 : 1;
}

int lintBuiltArchive(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    std::string part;
    bool complete = false;
    size_t at = 0;
    if (!args.empty() && args[0] == "--part" && args.size() > 1) {
        part = args[1];
        at = 2;
    } else if (!args.empty() && args[0] == "--complete") {
        complete = true;
        at = 1;
    }
    // `at` is the index of ARCHIVE, and exactly two arguments must follow the options. A lone
    // "--part" leaves `at` at 0 with one argument, so it ends here as well.
    if (args.size() != at + 2) {
        return lintUsage();
    }
    LintResult result;
    std::string error;
    if (!lintArchive(args[at], args[at + 1], part, result, error)) {
        std::fprintf(stderr, "halvaron_assets: %s\n", error.c_str());
        return 1;
    }
    const auto isComplete = [&result](const std::string& group) {
        return std::find(result.complete.begin(), result.complete.end(), group) != result.complete.end();
    };
    size_t shown = 0;
    for (const LintFinding& finding : result.findings) {
        // Without --complete every finding the checker returned is printed; with it, only those of
        // complete groups that are not owed.
        if (!complete || (isComplete(finding.group) && !finding.owed)) {
            std::printf("%s\n", finding.text().c_str());
            ++shown;
        }
    }
    // With no complete group nothing was shown above, so --complete then succeeds with 0.
    if (complete && result.complete.empty()) {
        std::printf("no group is complete yet\n");
    } else if (part.empty()) {
        std::printf("gaps per group:\n");
        for (const std::string& group : lintGroups()) {
            if (complete && !isComplete(group)) {
                continue;
            }
            // Counts all of the group's findings, owed ones included, so it can exceed what was
            // printed. Under --complete, a group with 3 findings, 2 of them owed, prints one
            // finding but reads "3  complete  (2 owed)".
            const auto count = std::count_if(result.findings.begin(), result.findings.end(),
                                             [&group](const LintFinding& f) { return f.group == group; });
            const auto owed = std::count_if(result.findings.begin(), result.findings.end(),
                                            [&group](const LintFinding& f) { return f.group == group && f.owed; });
            const std::string owedText = owed == 0 ? std::string() : "  (" + std::to_string(owed) + " owed)";
            std::printf("  %-10s %5ld%s%s\n", group.c_str(), static_cast<long>(count),
                        isComplete(group) ? "  complete" : "", owedText.c_str());
        }
    }
    std::printf("%s: %zu finding%s (%lld ms)\n", args[at].c_str(), shown, shown == 1 ? "" : "s", elapsedMs(start));
    // Open gaps do not fail the plain report; the other two modes fail on any finding shown.
    if (part.empty() && !complete) {
        return 0;  // the open-work report
    }
    return shown == 0 ? 0 : 1;
}

}  // namespace

int lintCommand(const std::string& command, const std::vector<std::string>& args)
{
    // Any command other than "lint-sources" runs the archive check.
    return command == "lint-sources" ? lintSources(args) : lintBuiltArchive(args);
}

}  // namespace assets
