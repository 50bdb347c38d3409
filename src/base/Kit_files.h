#pragma once
// The game root, plain file functions and the way out of the program
// (Kit_files.cpp). Main thread only, except requestExit.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace Kit {

// ---- game root and files ----------------------------------------------------
// Records the asset archive's file name ("Assets.zp"); after autoSetGameRoot
// getArchiveFilename is the full path of the archive found, or empty when the
// game runs from the "Assets" folder.
void setArchiveFilename(const std::string& name);
const std::string& getArchiveFilename();
// Walks up from the executable (argv[0], links resolved) at most five
// folders to the nearest one holding the archive or an "Assets" folder (the
// archive wins at the same level) and makes it the game root; with neither,
// the executable's own folder. On Windows argv[0] is the program's folder
// instead, the search starts in the folder above it and the count is not
// read.
void autoSetGameRoot(int argc, char** argv);
// The search behind the game root, on any platform's paths: the folder
// before the last separator of start first, then up to four folders above
// it, each asked for the archive and then for an "Assets" folder. step
// counts from 1 for the first folder; 0 (not found) leaves folder and
// archive empty. folder is "" for the top of a Unix file system.
struct GameRootSearch {
    int step = 0;
    std::string folder;
    std::string archive;  // the archive's path; empty when an "Assets" folder was found
};
GameRootSearch searchGameRoot(const std::string& start, char separator, const std::string& archiveName,
                              const std::function<bool(const std::string&)>& isFile,
                              const std::function<bool(const std::string&)>& isFolder);
// The folder that holds the assets, always ending in "/" once set (empty
// before). The first call that finds an archive switches the engine's file
// access to it.
void setGameRoot(const std::string& path);
const std::string& getGameRoot();
const std::string& getExecutablePath();
char getTrailingSlash();
// Paths are UTF-8 on every platform; Windows is handed them as UTF-16, so a
// game root under a folder named outside the system's code page still opens.
FILE* openFile(const std::string& path, const char* mode);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// The part after the last '/' (without one, after the last '\\'); false
// when that part is empty ("dir/").
bool basename(const std::string& path, std::string& out);
// Whether the engine's file access (the archive's, once installed) finds
// the name; false for an empty name.
bool hasFile(const std::string& name);
// Reads a file into out: all of it for limit 0, at most limit bytes from the
// start for a positive limit, at most -limit bytes from the end for a
// negative one. False, with out untouched, when the file cannot be opened.
bool read(const std::string& path, std::string& out, int64_t limit);

// ---- leaving --------------------------------------------------------------
// Ends the program through the director's end: now when a scene runs, else
// after the next frame's update. playerChose tells a quit the player asked
// for from one forced by a failure or a signal; both take the same road.
// Main thread only.
void exit(bool playerChose);
// The one part of leaving a signal handler may call: it only records the
// request, which watchForExit turns into exit(false) on the main thread.
void requestExit();
bool exitRequested();
// Checks every frame, before any other update, for a recorded request.
void watchForExit();

}  // namespace Kit
