// The program itself, started in a prepared game root.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "linux/KitServices.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

struct Started {
    pid_t pid = -1;
};

// Starts argv0 from the folder cwd with HOME set to home (unset when empty).
Started start(const std::string& argv0, const std::string& cwd, const std::string& home)
{
    std::fflush(stdout);
    std::fflush(stderr);
    Started started;
    started.pid = fork();
    if (started.pid == 0) {
        if (chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        if (home.empty()) {
            unsetenv("HOME");
        } else {
            setenv("HOME", home.c_str(), 1);
        }
        execl(argv0.c_str(), argv0.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return started;
}

// A sanitized game on a busy machine can take many seconds to start or to
// exit; a minute is still far from a hang.
bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Exit status after SIGTERM, or -1 when it did not end in time.
int terminate(const Started& started)
{
    kill(started.pid, SIGTERM);
    int status = 0;
    if (!waitFor([&] { return waitpid(started.pid, &status, WNOHANG) == started.pid; })) {
        kill(started.pid, SIGKILL);
        waitpid(started.pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A game root with a blank in its name, the program two folders down.
struct GameRoot {
    TempDir dir;
    std::string root = fs::canonical(dir.path()).string() + "/game root/";
    std::string program = root + "bin/linux/halvaron";
    std::string home = fs::canonical(dir.path()).string() + "/home/";

    GameRoot()
    {
        const char* built = std::getenv("HALVARON_PROGRAM");
        if (built == nullptr) {
            return;
        }
        fs::create_directories(root + "bin/linux");
        fs::copy_file(built, program);
        // The archive built beside the program: the game refuses to start
        // without assets, and reports changed ones.
        fs::copy_file(fs::path(built).parent_path() / "Assets.zp", root + "Assets.zp");
        // No sound: the sound server's client keeps files of its own in HOME.
        writeFile(root + "Saves.txt", "settings-linux\n\tnoSound  1\n\tnoMusic  1\n");
        fs::create_directories(home);
    }

    // Runs the program until it logged its first line, then ends it.
    int run(const std::string& argv0, const std::string& cwd, const std::string& homeVariable)
    {
        std::error_code ignored;
        fs::remove(root + "Log.txt", ignored);
        Started started = start(argv0, cwd, homeVariable);
        bool running = waitFor([&] { return !readFile(root + "Log.txt").empty(); });
        int status = terminate(started);
        return running ? status : -2;
    }
};

TEST(Program, FindsItsRootLogsAndEndsCleanlyOnSigterm)
{
    if (std::getenv("HALVARON_PROGRAM") == nullptr) {
        GTEST_SKIP() << "HALVARON_PROGRAM is set by ctest";
    }
    GameRoot game;
    fs::create_directories(game.home + ".local/share/applications");
    fs::create_directories(game.home + ".local/applications");
    writeFile(game.root + "Log.txt", "a log from the previous run\n");

    // Started from an unrelated folder, by its full path.
    ASSERT_EQ(game.run(game.program, "/", game.home), 0);
    std::string log = readFile(game.root + "Log.txt");
    EXPECT_EQ(log.find("a log from the previous run"), std::string::npos) << "emptied at launch";
    EXPECT_EQ(log.rfind("Halvaron v1.0.0 r", 0), 0u) << log;
    EXPECT_NE(log.find("Game root " + game.root + "\n"), std::string::npos) << log;
    ASSERT_GE(log.size(), 21u);
    EXPECT_EQ(log.substr(log.size() - 21), "Game exiting cleanly\n") << log;

    const std::string entryPath = game.home + ".local/share/applications/halvaron.desktop";
    const std::string entry = readFile(entryPath);
    EXPECT_EQ(entry, Kit::desktopEntryText(game.program, game.root, game.root + "bin/linux/icon.png"));
    EXPECT_NE(entry.find("\nExec=\"" + game.program + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nPath=" + game.root + "\n"), std::string::npos) << entry;
    struct stat info;
    ASSERT_EQ(stat(entryPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_FALSE(fs::exists(game.home + ".local/applications/halvaron.desktop")) << "only the first folder";

    // Started again by a relative path from inside the root: an edited entry
    // stays as the user left it.
    writeFile(entryPath, "[Desktop Entry]\nName=Mine\n");
    ASSERT_EQ(game.run("./linux/halvaron", game.root + "bin", game.home), 0);
    EXPECT_EQ(readFile(entryPath), "[Desktop Entry]\nName=Mine\n");
    log = readFile(game.root + "Log.txt");
    EXPECT_EQ(log.substr(log.size() - 21), "Game exiting cleanly\n") << log;
}

TEST(Program, DesktopEntryGoesToTheSecondFolderOrNowhere)
{
    if (std::getenv("HALVARON_PROGRAM") == nullptr) {
        GTEST_SKIP() << "HALVARON_PROGRAM is set by ctest";
    }
    GameRoot game;
    ASSERT_EQ(game.run(game.program, "/", game.home), 0);
    EXPECT_TRUE(fs::is_empty(game.home)) << "no applications folder, no entry";

    fs::create_directories(game.home + ".local/applications");
    // HOME without its trailing slash.
    ASSERT_EQ(game.run(game.program, "/", game.home.substr(0, game.home.size() - 1)), 0);
    EXPECT_TRUE(fs::exists(game.home + ".local/applications/halvaron.desktop"));
}

TEST(Program, DesktopEntryValuesAreEscaped)
{
    const std::string entry = Kit::desktopEntryText("/opt/my \"odd\" $game\\100%/halvaron", "/plain/root/",
                                                    "/opt/icon.png");
    EXPECT_NE(entry.find("\nExec=\"/opt/my \\\\\"odd\\\\\" \\\\$game\\\\\\\\100%%/halvaron\"\n"), std::string::npos)
        << entry;
    EXPECT_NE(Kit::desktopEntryText("/usr/games/halvaron", "/r/", "/i.png").find("\nExec=/usr/games/halvaron\n"),
              std::string::npos);
    EXPECT_NE(Kit::desktopEntryText("/a\nb/halvaron", "/r/", "/i.png").find("\nExec=\"/a\\nb/halvaron\"\n"),
              std::string::npos);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nVersion=1.0.0\nName=Halvaron\nStartupWMClass=Halvaron\n", 0), 0u);
}

}  // namespace
