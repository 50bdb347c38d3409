#pragma once
// The asset checksum (Kit_checksum.cpp): one 32-bit FNV-1 value over a fixed
// list of asset files, with which start-up tells whether the shipped data
// were changed.
//
// A content file (a path of four or more characters ending in ".txt", ".fnt"
// or "list") adds a window of kChecksumBufferSize bytes, its first bytes and
// then zeros, followed by the four bytes of its counted length; any other
// file adds its length alone. Files come from the asset archive while its
// file access is installed, from the disk otherwise; a missing file counts as
// empty and is not reported. The list's order is part of the value.
//
// The list and the value the shipped set gives are not written by hand: the
// asset tool generates them from the built archive into a source that only
// the program links, and that source hands them in before main through
// setChecksumList. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace Kit {

// Bytes of a content file that count, and the size of the window that is
// hashed for every one of them however short it is.
constexpr int kChecksumBufferSize = 262144;

bool isChecksumContentFile(const std::string& path);

// Adds one file to value, which starts from the offset basis when it is 0.
// buffer holds at least size + 1 bytes and is overwritten. Returns the
// length that was counted: the bytes read (at most size) for a content file,
// the file's size for any other.
int checksum(const std::string& path, uint32_t& value, char* buffer, int size);

// The value of a list of files, each named by root followed by its entry
// ("/" becoming the platform's separator), in list order; 0 for no file.
uint32_t checksumFiles(const std::vector<std::string>& files, const std::string& root);

// Start-up's check of the whole list under the game root: logs the value
// against the expected one and answers whether they are equal. The first
// start of each product version records the version in the setting
// "noChecksumFail" and writes the save file; when its data differ it also
// shows the localized "menuCorrupt" box, asks the program to end and clears
// okay. Later starts of the same version say nothing.
bool checksum(bool& okay);

// The list that start-up checks and the value it expects. The program's
// generated list calls setChecksumList during static initialisation; a
// program without one (a test) has an empty list and expects 0.
void setChecksumList(const char* const* paths, int count, uint32_t expected);
const std::vector<std::string>& getChecksumList();
uint32_t getExpectedChecksum();

}  // namespace Kit
