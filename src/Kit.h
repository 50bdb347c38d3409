#pragma once
// The game's toolkit: the log file, text formatting, the game root and the
// plain file functions, the way out of the program, the seeded random table
// and the small text and number helpers that every other part leans on; the
// wall clock (Kit_display.h) and the sound (Kit_sound.h) come with it.
//
// Everything runs on the main thread; the formatting buffer and the random
// table are shared and unguarded.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kit_display.h"
#include "Kit_sound.h"

namespace gx {
class Node;
class Rect;
class Vec2;
class Vec3;
struct Color3B;
struct Color4B;
}  // namespace gx
struct V3f;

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

// Hours:minutes:seconds ("1:00:00", or "00:59" under an hour), in the
// shared buffer; a NaN counts as 0, anything negative as 00:00 and anything
// over 99 hours as 99:00:00. formatTimef adds hundredths, cut not rounded.
const char* formatTime(double seconds);
const char* formatTimef(double seconds);
// 1234567 with " " gives "1 234 567".
std::string formatThousands(int64_t value, const char* separator);
// An optional leading '-', then digits with at most one '.': "-.5", "3." and
// "007" are numeric; "", "+1", "1e5" and " 1" are not.
bool isNumeric(const std::string& text);
using WordTable = std::map<std::string, int64_t>;
// The word's value, 0 when the table lacks it.
int64_t parseWord(const std::string& word, const WordTable& table);

// ---- game root and files ----------------------------------------------------
// Records the asset archive's file name ("Assets.zp"); after autoSetGameRoot
// getArchiveFilename is the full path of the archive found, or empty when the
// game runs from the "Assets" folder.
void setArchiveFilename(const std::string& name);
const std::string& getArchiveFilename();
// Walks up from the executable (argv[0], links resolved) at most five
// folders to the nearest one holding the archive or an "Assets" folder (the
// archive wins at the same level) and makes it the game root; with neither,
// the executable's own folder.
void autoSetGameRoot(int argc, char** argv);
// The folder that holds the assets, always ending in "/" once set (empty
// before). The first call that finds an archive switches the engine's file
// access to it.
void setGameRoot(const std::string& path);
const std::string& getGameRoot();
const std::string& getExecutablePath();
char getTrailingSlash();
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

// ---- platform ---------------------------------------------------------------
const char* getProductName();
const char* getProductVersion();
const char* getOSVersion();

// ---- waves ------------------------------------------------------------------
// t a time, p a period in the same unit.
float triangleWave(float t, float p);  // 0 at the start of a period, 1 at its middle
float sineWave(float t, float p);      // the same, smoothly
float squareWave(float t, float p);    // 0 in the first half, 1 in the second

// ---- shapes -------------------------------------------------------------------
// A w by h area shrunk by the fraction inset on every side.
gx::Rect rect(float w, float h, float inset);
// Even-odd crossing test; an empty polygon contains nothing.
bool isInsidePolygon(const gx::Vec2& point, const std::vector<gx::Vec2>& polygon);
// The node's anchor point moved by an offset in points (y pointing down);
// unchanged for a node without width or height.
gx::Vec2 anchorOffset(const gx::Node* node, const gx::Vec2& offset);

// ---- choice without repetition ----------------------------------------------
// A value in 0..count-1 not yet in used, appended to it; once all are used,
// any value in 0..count-1 and used stays as it is. Draws once from the
// seeded table either way.
int randomUnique(int count, std::vector<int>& used);

// ---- seeded live generator --------------------------------------------------
// Seeds the generator state that the random table is filled from, without
// filling the table.
void seedDeterministicRand(unsigned seed);
// One step of that generator: the raw value, or value % n for n > 0.
unsigned deterministicRand(unsigned n);
// Logs seeding at 1 and above, index changes at 2, every draw at 3.
void setDeterministicRandVerbosity(int level);

}  // namespace Kit

// ---- the seeded random table ------------------------------------------------
// 1024 numbers filled from a seed; everything that must come out the same for
// the same world draws from it through one wrapping index. Each draw first
// moves the index on by one, so the first draw after seeding reads entry 1.
void seedDrands(unsigned seed);
unsigned getDrandIndex();
void setDrandIndex(unsigned index);  // taken modulo 1024
unsigned long drandu(unsigned long n);  // entry % n, or the entry for n = 0
long drand(unsigned long n);            // the same as a signed 32-bit value
long drand(long a, long b);             // a + entry % (|b - a| + 1)
float drandf01();                        // 0..1, both ends possible
double drandd01();                       // [0, 1)
float drandf();                          // -1..1
unsigned getDrandMax();
unsigned drandAt(int i);  // entry i & 1023; the index does not move

// ---- text helpers (bytewise: only ASCII letters, digits and blanks count) ----
bool contains(const std::string& text, char c);
bool contains(const std::string& text, const char* part);
bool contains(const std::string& text, const std::string& part);
std::string lowercase(const std::string& text);
std::string uppercase(const std::string& text);
bool isUppercase(char c);
bool isLowercase(char c);
bool isVowel(char c);  // a e i o u in either case; not y
bool isWhitespace(char c);  // blank, tab, line feed or carriage return only
bool isWhitespace(char16_t c);
bool isUTF(char c);  // part of a multi-byte UTF-8 sequence
bool isUTF(const std::string& text);
bool hasUppercase(const std::string& text);
bool hasLowercase(const std::string& text);
// Every occurrence replaced in place; text that a replacement produced is
// never searched again, so replacing "a" by "aa" ends.
void replace(std::string& text, const std::string& pattern, const std::string& replacement);
void replace(std::string& text, char c, const std::string& replacement);
void replace(std::string& text, char c, char replacement);
// The C library's readers: leading blanks skipped, reading stops at the
// first byte that does not fit, no number gives 0.
int parseInt(const std::string& text);
int parseHex(const std::string& text);  // "ff" and "0xff" both give 255
float parseFloat(const std::string& text);
double parseDouble(const std::string& text);

// ---- numeric helpers ----------------------------------------------------------
// Clamps: with lo above hi the result is always lo. In the float and double
// forms a NaN counts as 0 and an infinity of either sign as the largest
// finite value, so both infinities give the upper bound.
int clampi(int x, int lo, int hi);
int clampi0(int x);
float clampf(float x, float lo, float hi);
double clampd(double x, double lo, double hi);
float clampf01(float x);   // NaN gives 0, either infinity 1
double clampd01(double x);
float clampf0(float x);    // NaN and -inf give 0, +inf the largest float
double clampd0(double x);
// min(a, b) <= x <= max(a, b); a NaN is never between.
bool betweeni(int a, int b, int x);
bool betweenf(float a, float b, float x);
bool betweend(double a, double b, double x);
int defaulti(int x, int d);           // d when x is 0
float defaultf(float x, float d);     // d when x == 0 (a NaN is kept)
double defaultd(double x, double d);
int x100(float x);          // percent, halves away from zero
int64_t x100(double x);
int ms(double seconds);     // milliseconds, rounded through a float
int withinRange(int a, int b, float t);  // a + round(t * (b - a)), kept within a..b
int squared(int x);
float squared(float x);
double squared(double x);
int manhattanDist(int x1, int y1, int x2, int y2);
float reciprocal(float x);    // 0 for 0
double reciprocal(double x);
float prepRoundf(float x);
float mixf(float a, float b, float t);
double mix(double a, double b, double t);
float mix4f(float s, float t, float a, float b, float c, float d);

// Vectors and colours. Roundings go halves away from zero; mixes work in
// double and store floats; colour channels are truncated towards zero.
void round(gx::Vec2& v);
gx::Vec2 roundVec2(float x, float y);
gx::Vec2 vecScaled(const gx::Vec2& v, float length);  // normalised, times length
gx::Vec2 mix(const gx::Vec2& a, const gx::Vec2& b, double t);
gx::Vec3 mix(const gx::Vec3& a, const gx::Vec3& b, double t);
V3f mix(const V3f& a, const V3f& b, double t);
gx::Color3B mix(const gx::Color3B& a, const gx::Color3B& b, double t);  // low 8 bits of each channel

// Colours in tables are one hexadecimal number 0xRRGGBB. The text form reads
// "#RRGGBB" (any first byte is skipped when there are 7 or more) or "RRGGBB";
// a shorter text is black.
gx::Color3B rgb(const std::string& text);
gx::Color3B rgb(unsigned value);
gx::Color4B rgb4(unsigned value);  // opaque
unsigned hex(const gx::Color3B& color);
// Each channel times tone, kept within 0..255.
gx::Color3B applyTone(const gx::Color3B& color, float tone);
