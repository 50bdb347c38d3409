#pragma once
// The game's toolkit: the log file, text formatting, the game root and the
// plain file functions, the way out of the program, the seeded random table
// and the small text and number helpers that every other part leans on.
//
// Everything runs on the main thread; the formatting buffer and the random
// table are shared and unguarded.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define KIT_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

namespace Kit {

// ---- log file -------------------------------------------------------------
// "Log.txt" in the game root: emptied by the first logOpen of the process,
// then one flushed line per log call; standard output and error land in it
// too. Lines logged while the log is closed are dropped.
void logOpen();
void logClose();
// One line of at most 4094 characters (longer text is cut) plus a line feed.
// The line is formatted in a buffer of its own, so a text that format()
// returned may be passed as an argument.
void log(const char* format, ...) KIT_PRINTF(1, 2);

// ---- text formatting ------------------------------------------------------
// printf into the toolkit's one shared buffer (at most 4094 characters); the
// result stays valid until the next format, formatTime or formatTimef call.
// Copy it to keep it longer. An empty format gives "" and leaves the buffer.
const char* format(const char* format, ...) KIT_PRINTF(1, 2);

// ---- game root and files ----------------------------------------------------
// The folder that holds the asset archive or the "Assets" folder, always
// ending in "/" once set (empty before).
void setGameRoot(const std::string& path);
const std::string& getGameRoot();

}  // namespace Kit
