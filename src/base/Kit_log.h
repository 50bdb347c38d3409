#pragma once
// The toolkit's log file and its shared formatting buffer (Kit_log.cpp).
// Main thread only: the buffer is shared and unguarded.

// MinGW checks "printf" against Microsoft's own runtime; its C++ library
// formats as the GNU one does, so that is the rule the compiler must apply.
#if defined(__MINGW32__)
#define KIT_PRINTF(fmtIndex, firstArg) __attribute__((format(gnu_printf, fmtIndex, firstArg)))
#else
#define KIT_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#endif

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

}  // namespace Kit
