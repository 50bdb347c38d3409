#include "SoundFixture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/CapturedLog.h"
#include "base/Kit.h"
#include "fmod/FmodStandIn.h"
#include "platform/GXFileUtils.h"

namespace soundtest {

// Name, channels, rate, seconds and pitch. A pitch of 0 gives pure silence, and the last flag
// leaves the right channel empty so that the sides can be told apart.
const std::vector<Tone> kTones = {
    {"Step.ogg", 1, 44100, 0.5, 440.0},
    {"Thud.ogg", 1, 22050, 1.0, 110.0},
    {"Stereo.ogg", 2, 44100, 1.0, 330.0},
    {"Wind.ogg", 1, 44100, 2.0, 220.0},
    {"SilenceStereo.ogg", 2, 44100, 1.0, 0.0},
    {"Song.ogg", 2, 44100, 3.0, 261.63},
    {"Sides.ogg", 2, 44100, 1.0, 440.0, true},
};

namespace {

// Raw 16-bit little-endian samples of a sine at half scale.
std::string pcm(const Tone& tone)
{
    // Half a second at 44100 Hz is 22050 frames, which in mono makes 44100 bytes.
    const auto frames = static_cast<int64_t>(tone.seconds * tone.rate);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(frames * tone.channels * 2));
    for (int64_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * tone.hertz * static_cast<double>(i) / tone.rate);
        const auto sample = static_cast<int16_t>(std::lround(v * 32767.0));
        for (int c = 0; c < tone.channels; ++c) {
            const int16_t value = tone.leftOnly && c > 0 ? 0 : sample;
            // Low byte first, the order oggenc takes for raw input: -2 is 0xfffe and goes out as
            // fe, ff.
            bytes.push_back(static_cast<char>(value & 0xff));
            bytes.push_back(static_cast<char>((value >> 8) & 0xff));
        }
    }
    return bytes;
}

void make(const std::string& folder)
{
    const std::string sounds = folder + "/Assets/Sounds/";
    for (const Tone& tone : kTones) {
        // Kept outside Assets, so that a raw file can't end up in the archive.
        const std::string raw = folder + "/" + tone.name + ".raw";
        testsupport::writeFile(raw, pcm(tone));
        // Raw samples have no header, so width, channels and rate must be told here and match what
        // pcm wrote.
        const std::string command = "oggenc -Q -r -B 16 -C " + std::to_string(tone.channels) + " -R " +
                                    std::to_string(tone.rate) + " -o '" + sounds + tone.name + "' '" + raw + "'";
        if (testsupport::runCommand(command) != 0) {
            ADD_FAILURE() << command;
        }
        std::remove(raw.c_str());
    }
    // Has a sound's name but no sound in it, for tests of a load that fails.
    testsupport::writeFile(sounds + "Noise.ogg", "this is not a sound file\n");
    testsupport::writeFile(sounds + "Master.bank",
                           "halvaron-bank 1\n"
                           "event:/Music/Boss 60000\n"
                           "event:/Ambience/Cave 0\n");
    testsupport::writeFile(sounds + "Master.strings.bank", "halvaron-bank 1\n# names only\n");
    // Windows line ends and a blank line, which a bank reader has to cope with.
    testsupport::writeFile(sounds + "Forest.bank",
                           "halvaron-bank 1\r\n"
                           "\r\n"
                           "event:/Ambience/Forest 30000\r\n"
                           "event:/Music/Forest 90000\r\n");
    // The length has letters after its digits, so it isn't a plain number.
    testsupport::writeFile(sounds + "Broken.bank", "halvaron-bank 1\nevent:/Music/Odd 12ms\n");
    testsupport::writeFile(sounds + "Bosses.bank", "halvaron-bank 1\nevent:/Boss 60000\nevent:/Miniboss 60000\n");
    testsupport::writeFile(sounds + "Music.bank",
                           "halvaron-bank 1\nevent:/WorldC 120000\nevent:/World 120000\nevent:/WorldB 120000\n"
                           "event:/Level8 60000\nevent:/Theme 60000\nevent:/ThemeC 60000\n");
    testsupport::writeFile(sounds + "Title.bank", "halvaron-bank 1\nevent:/TitleTheme 26122\n");
    testsupport::writeFile(sounds + "Overworld.bank", "halvaron-bank 1\nevent:/Overworld1 174704\n"
                                                      "event:/Overworld2 124000\nevent:/Overworld1a 174704\n");
    for (const char* zone : {"ZoneA", "ZoneB", "ZoneC"}) {
        testsupport::writeFile(sounds + zone + ".bank",
                               std::string("halvaron-bank 1\nevent:/Music/") + zone + " 60000\n");
    }
    // Stored, so the callbacks can seek in them.
    const std::string zip = "cd '" + folder + "' && zip -q -r -n .bank:.ogg Assets.zp Assets";
    if (testsupport::runCommand(zip) != 0) {
        ADD_FAILURE() << zip;
    }
}

// The child logs this text and the parent looks for it, so it must not occur in ordinary log
// output.
constexpr const char* kChildFailed = "The sound test failed in its child";

// Seconds, moved only by advanceWallClock. The child gets a copy at the fork, so advances made in
// a body don't reach the parent or later tests.
double _wallClock = 1000.0;

double wallClock()
{
    return _wallClock;
}

}  // namespace

std::string keptFolder(const std::string& name, const std::function<void(const std::string&)>& make)
{
    const std::string kept = std::string(HALVARON_BINARY_DIR) + "/" + name;
    // The archive is the sign of a finished folder: the folder is filled under another name and
    // renamed into place whole.
    if (std::filesystem::exists(kept + "/Assets.zp")) {
        return kept;
    }
    std::string aside = std::string(HALVARON_BINARY_DIR) + "/" + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, giving each process its own folder. It lies beside the
    // final one, so the rename stays within one file system.
    if (mkdtemp(aside.data()) == nullptr) {
        ADD_FAILURE() << "cannot make " << aside;
        return kept;
    }
    make(aside);
    // Renaming onto a folder that has files in it fails, so the first process wins and the others
    // drop their copy and use that one.
    if (std::rename(aside.c_str(), kept.c_str()) != 0) {
        std::filesystem::remove_all(aside);  // another process was first
    }
    return kept;
}

const std::string& assetsFolder()
{
    // Change the number when the files change.
    static const std::string folder = keptFolder("sound-fixtures-5", make);
    return folder;
}

std::string archivePath()
{
    return assetsFolder() + "/Assets.zp";
}

std::string soundPath(const std::string& name)
{
    return assetsFolder() + "/Assets/Sounds/" + name;
}

std::string inGame(const std::function<void()>& body, Files files, const std::string& archive)
{
    // Made before the fork, so that failures while making the files count in the parent and the
    // child finds them ready.
    assetsFolder();
    // Failures of this test before the fork are not the child's.
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    const int before = result->total_part_count();
    const std::string log = gametest::capturedLog([&] {
        // Disk means no archive at all. Otherwise an empty name stands for the fixtures' own
        // archive.
        Kit::setArchiveFilename(files == Files::Disk ? std::string() : archive.empty() ? archivePath() : archive);
        Kit::setGameRoot(Kit::getGameRoot());  // now with the archive
        if (files == Files::Disk) {
            gx::FileUtils::getInstance()->setSearchPaths({assetsFolder() + "/Assets/Sounds"});
        }
        Kit::setTimeSource(wallClock);
        FMOD::StandIn::reset();
        FMOD::StandIn::allowDevice(false);
        FMOD::StandIn::useManualClock(true);
        // A failed ASSERT in the body returns only from the body, so the engine is still ended and
        // the failures still counted.
        body();
        Kit::endSoundEngine();
        // The child's results are lost with its memory, so one log line reports them. With 2 parts
        // recorded before the fork, the search starts at index 2.
        for (int i = before; i < result->total_part_count(); ++i) {
            if (result->GetTestPartResult(i).failed()) {
                Kit::log("%s", kChildFailed);
                break;
            }
        }
    });
    EXPECT_EQ(log.find(kChildFailed), std::string::npos) << log;
    // Catches a child that died before it could log its failures.
    EXPECT_EQ(log.find("child failed with status"), std::string::npos) << log;
    return log;
}

void advanceWallClock(double seconds)
{
    _wallClock += seconds;
}

void advanceSoundClock(double seconds)
{
    FMOD::StandIn::advanceClock(seconds * 1000.0);
}

std::vector<std::string> callsStartingWith(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& call : FMOD::StandIn::calls()) {
        // A call shorter than the prefix compares unequal, and an empty prefix matches every call.
        if (call.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace soundtest
