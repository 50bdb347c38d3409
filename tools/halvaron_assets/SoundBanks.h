#pragma once
// The "banks" command: each "NAME.txt" of the banks folder becomes the
// sound layer's "NAME.bank", and "Master.strings.bank" lists the event
// paths of all of them.
//
// A bank source names its events and, under each, the sound files (stems)
// that play it; a word that begins with "#" starts a comment:
//
//   event event:/TitleTheme loop        loop: the whole length, or the first
//     stem TitleTheme.ogg Muffle          stem's LOOPSTART/LOOPLENGTH tags
//     stem TitleTheme_Lead.ogg Note1=0 Intensity
//   event event:/Ping length 500 loop 0 250
//
// "length MS" is needed only by an event without stems (otherwise it is the
// longest stem's); "loop START END" gives the region in milliseconds. A
// stem's parameters: Note1..Note4=K and DrumNote=K play it only while the
// parameter, rounded, is K (unset parameters read 0); Intensity scales it
// by the parameter (unset: 1); Muffle closes a low-pass over it as the
// parameter goes from 0 to 1.
//
// The bank written (format version 2) has every value spelt out:
//
//   halvaron-bank 2
//   event:/TitleTheme 8000 loop 0 8000
//   stem TitleTheme.ogg Muffle
//
// A bank holds at most 128 events; a stem must be a Vorbis file of the
// sounds folder, which is what goes into the archive.

#include <string>
#include <vector>

namespace assets {

struct BankReport {
    std::string name;  // "Title.bank"
    size_t events = 0;
    size_t stems = 0;
};

constexpr size_t kMostEventsABank = 128;

[[nodiscard]] bool buildBanks(const std::string& banksFolder, const std::string& soundsFolder,
                              const std::string& output, std::vector<BankReport>& reports, std::string& error);

}  // namespace assets
