// How long a player waits for the game's first picture: the built program is
// started in a game root of its own as a testing release, whose first screen
// is the title, and timed in interleaved rounds next to a bare window, so a
// busy machine slows both alike:
//   bare     - this program again ("--bare"): the engine's window, full screen
//              as the game opens it, and one empty frame swapped; from the
//              start of the process to the line it prints after the swap.
//   launch   - the game, from the start of its process to the log line the
//              title writes once its first frame is swapped.
//   title    - the game's own figure in that line: from the title's first
//              line of construction to that swap.
// The launch includes the title's share, since the title is the first
// screen here; the goal asks launch + title within 0.5 s (it was written for
// a title that comes after other screens), so both and their sum are given.
// Beside each wall time, the processor time its main thread had used by then
// (/proc/PID/task/PID/schedstat): on a machine shared with other work the
// wall times wander by seconds, the processor time far less, so a change is
// judged by both.
// The first launch of each kind runs before the rounds and is shown apart:
// it finds the shader cache and the file cache cold.
// A second program (an older build, say) may be given: it runs in the same
// rounds, in a root of its own, so the two are compared under one load.
//
// Usage (Release build, as ./run.sh makes it):
//   scripts/with-xvfb.sh ./build-release/halvaron_launch_bench \
//       ./build-release/halvaron ./build-release/Assets.zp [ROUNDS [OTHER_PROGRAM]]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "services/Steam.h"

extern char** environ;

namespace {

constexpr int kDefaultRounds = 10;
constexpr double kGiveUpSeconds = 60;
constexpr double kGoalSeconds = 0.5;
const char* const kTitleLine = "Title: first frame on screen ";
const char* const kBareLine = "swapped";

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of processor time used so far by the process's main thread, which
// does the start's work; the others (the software renderer's, the music's
// decoding) run beside it and take more the longer a loaded machine keeps
// the start waiting.
double cpuSeconds(pid_t pid)
{
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/schedstat");
    double nanoseconds = 0;
    return in >> nanoseconds ? nanoseconds / 1e9 : 0;
}

// The bare window: as the game opens its own, then one empty frame.
int runBare()
{
    gx::GLContextAttrs attrs = {8, 8, 8, 8, 0, 0};
    gx::GLView::setGLContextAttrs(attrs);
    gx::GLViewImpl* view = gx::GLViewImpl::createWithFullScreen("Halvaron bare window");
    if (view == nullptr) {
        std::fprintf(stderr, "no window: is there a display?\n");
        return 1;
    }
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(view);
    director->drawScene();
    std::printf("%s\n", kBareLine);
    std::fflush(stdout);
    return 0;
}

// A started child: its id, and the pipe of its output (bare windows only).
struct Child {
    pid_t pid = -1;
    int output = -1;
};

Child start(const std::vector<std::string>& command, const std::string& folder, const std::vector<std::string>& env,
            bool pipeOutput)
{
    int ends[2] = {-1, -1};
    if (pipeOutput && pipe(ends) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        if (pipeOutput) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
        } else {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (child.pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pipeOutput) {
        close(ends[1]);
        child.output = ends[0];
    }
    return child;
}

void stop(Child& child)
{
    kill(child.pid, SIGTERM);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (child.output >= 0) {
        close(child.output);
    }
}

[[noreturn]] void giveUp(const std::string& what, const std::string& details)
{
    std::fprintf(stderr, "%s\n%s\n", what.c_str(), details.c_str());
    std::exit(1);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Times {
    double wall = 0;
    double cpu = 0;
};

// Seconds from the start of the bare window's process to its line.
Times timeBare(const std::string& self, const std::vector<std::string>& env)
{
    const Clock::time_point begun = Clock::now();
    Child child = start({self, "--bare"}, ".", env, true);
    std::string seen;
    while (seen.find(kBareLine) == std::string::npos) {
        pollfd wait{child.output, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(kGiveUpSeconds * 1000)) <= 0) {
            giveUp("the bare window gave no frame", seen);
        }
        char buffer[256];
        const ssize_t got = read(child.output, buffer, sizeof buffer);
        if (got <= 0) {
            giveUp("the bare window ended without a frame", seen);
        }
        seen.append(buffer, static_cast<size_t>(got));
    }
    Times times;
    times.wall = since(begun);
    times.cpu = cpuSeconds(child.pid);
    stop(child);
    return times;
}

struct GameTimes {
    double launch = 0;  // the process's start to the title's first frame
    double title = 0;   // the title's own figure
    double cpu = 0;     // processor time of the process at that frame
};

// One start of the game in its root, until the title says its first frame
// is on screen; then it is ended.
GameTimes timeGame(const std::string& root, const std::vector<std::string>& env)
{
    const std::string log = root + "/Log.txt";
    std::filesystem::remove(log);
    const Clock::time_point begun = Clock::now();
    Child child = start({root + "/halvaron"}, root, env, false);
    std::string text;
    size_t at = std::string::npos;
    while (at == std::string::npos || text.find('\n', at) == std::string::npos) {
        if (since(begun) > kGiveUpSeconds) {
            stop(child);
            giveUp("the title's first frame was not logged", readFile(log));
        }
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            giveUp("the game ended before its first frame", readFile(log));
        }
        usleep(500);
        text = readFile(log);
        at = text.find(kTitleLine);
    }
    GameTimes times;
    times.launch = since(begun);
    times.cpu = cpuSeconds(child.pid);
    stop(child);
    times.title = std::atof(text.c_str() + at + std::strlen(kTitleLine)) / 1000;
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void row(const char* name, const std::vector<double>& values, double cold)
{
    std::printf("%-34s %8.1f %8.1f %8.1f %10.1f\n", name, median(values) * 1000,
                *std::min_element(values.begin(), values.end()) * 1000,
                *std::max_element(values.begin(), values.end()) * 1000, cold * 1000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) {
        return runBare();
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM ARCHIVE [ROUNDS [OTHER_PROGRAM]]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 3 && std::atoi(argv[3]) > 0 ? std::atoi(argv[3]) : kDefaultRounds;
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no DISPLAY: run under scripts/with-xvfb.sh\n");
        return 2;
    }

    // A game root of its own for each program: the program, its archive, and
    // a save file that makes it a testing release (the title first, no
    // preview). The game's home is its root, so its settings and shader
    // cache stay there.
    namespace fs = std::filesystem;
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "HOME=", 5) != 0) {
            env.emplace_back(*entry);
        }
    }
    struct Entrant {
        std::string root;
        std::vector<std::string> env;
        GameTimes cold;
        std::vector<double> launch;
        std::vector<double> title;
        std::vector<double> sum;
        std::vector<double> cpu;
    };
    std::vector<Entrant> games;
    for (const char* program : {argv[1], argc > 4 ? argv[4] : nullptr}) {
        if (program == nullptr) {
            continue;
        }
        char folder[] = "/tmp/halvaron-launch-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        Entrant game;
        game.root = folder;
        std::error_code error;
        fs::copy_file(program, game.root + "/halvaron", error);
        if (!error) {
            fs::copy_file(argv[2], game.root + "/Assets.zp", error);
        }
        if (error) {
            std::fprintf(stderr, "cannot copy the program and its archive: %s\n", error.message().c_str());
            return 1;
        }
        std::ofstream(game.root + "/Saves.txt") << "testRelease  " << Kit::getProductRevision() << "\n";
        game.env = env;
        game.env.push_back("HOME=" + game.root);
        games.push_back(game);
    }
    const std::string self = fs::canonical("/proc/self/exe").string();

    const Times coldBare = timeBare(self, env);
    for (Entrant& game : games) {
        game.cold = timeGame(game.root, game.env);
    }
    std::vector<double> bare;
    std::vector<double> bareCpu;
    for (int i = 0; i < rounds; ++i) {
        const Times bareTimes = timeBare(self, env);
        bare.push_back(bareTimes.wall);
        bareCpu.push_back(bareTimes.cpu);
        for (Entrant& game : games) {
            const GameTimes times = timeGame(game.root, game.env);
            game.launch.push_back(times.launch);
            game.title.push_back(times.title);
            game.sum.push_back(times.launch + times.title);
            game.cpu.push_back(times.cpu);
        }
    }

    std::printf("%d rounds, interleaved; ms     %8s %8s %8s %10s\n", rounds, "median", "min", "max", "first run");
    row("bare window, start to first swap", bare, coldBare.wall);
    row("  main thread's processor time", bareCpu, coldBare.cpu);
    for (size_t g = 0; g < games.size(); ++g) {
        const Entrant& game = games[g];
        if (games.size() > 1) {
            std::printf("%s\n", g == 0 ? argv[1] : argv[4]);
        }
        row("game, start to title's first frame", game.launch, game.cold.launch);
        row("  main thread's processor time", game.cpu, game.cold.cpu);
        row("title, made to its first frame", game.title, game.cold.title);
        row("launch + title", game.sum, game.cold.launch + game.cold.title);
        const double result = median(game.sum);
        std::printf("goal: launch + title within %.0f ms: %s (median %.1f ms)\n", kGoalSeconds * 1000,
                    result <= kGoalSeconds ? "met" : "NOT met", result * 1000);
        std::error_code error;
        fs::remove_all(game.root, error);
    }
    return 0;
}
