// hvhost's write in each format the back end writes: the files read back through --open, with the
// source's rate and channels, and a refusal carries the writer's reason.

#include <sndfile.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Each test gives the host program a command line through RunHost and judges the run by its exit
// status, its printed text and the files left on disk.
class HostWriteFormats : public hvtest::IsolatedFolders {};

// The length --open reports of the file, -1 when it did not open.
int64_t OpenedLength(const std::string& output)
{
    // The match points into output, which outlives it here. The quoted name is matched up to its
    // closing quote, so a path with digits in it cannot be taken for the length.
    std::smatch match;
    static const std::regex opened("Opened \"[^\"]*\": waveform document, ([0-9]+) samples");
    return std::regex_search(output, match, opened) ? std::stoll(match[1]) : -1;
}

} // namespace

TEST_F(HostWriteFormats, EachFormatReadsBackThroughOpen)
{
    hvtest::TempDir files;
    const std::string prefs = " --prefs '" + (files / "prefs").string() + "'";
    const std::string tone = (files / "tone.wav").string();
    const int64_t frames = 44100;
    // Channel 1 runs at twice the frequency of channel 0 (about 421 Hz against 211 Hz at 44100),
    // so swapped channels would not compare equal.
    auto value = [](int64_t i, int c) { return float(0.5 * std::sin(0.03 * double(i) * (c + 1))); };
    ASSERT_TRUE(mediatest::WriteSoundFile(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, frames, value));
    // The expected samples are read back from the file and not taken from value, so they already
    // carry the 24-bit rounding that a 24-bit FLAC has to reproduce exactly.
    const std::vector<std::vector<float>> source = mediatest::ReadSoundFile(tone).Planes();
    const struct {
        const char* name;
        const char* words;
        const char* summary;
        // How many frames the read-back length may differ from the source's, used for the rows
        // that are neither FLAC nor AIFF: 2304 for the MP3, 2048 for the M4A.
        int64_t priming; // 0: sample for sample
    } rows[] = {
        {"out.mp3", "format=mp3 bitrate=192", "MP3, 192 kbit/s, 44100 Hz, stereo", 2 * 1152},
        {"out.m4a", "format=m4a", "M4A (AAC), 192 kbit/s, 44100 Hz, stereo", 2 * 1024},
        {"out.ogg", "format=ogg quality=0.4", "Ogg Vorbis, quality 0.4, 44100 Hz, stereo", 0},
        {"out.flac", "24 format=flac", "FLAC, 24-bit, 44100 Hz, stereo", 0},
        {"out.aif", "16 format=aiff", "AIFF, 16-bit, 44100 Hz, stereo", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string out = (files / r.name).string();
        int status = 0;
        const std::string said = hosttest::RunHost(prefs + " --open '" + tone + "' --edit 'write " + out + " " + r.words + "'", status);
        ASSERT_EQ(status, 0) << said;
        EXPECT_NE(said.find("  wrote " + out + ": " + r.summary), std::string::npos) << said;

        // Opened, then written back as float WAV: the source's rate and channels.
        const std::string back = (files / (std::string(r.name) + ".wav")).string();
        // A second run opens the written file, so nothing the first run held in memory can stand
        // in for what is on disk.
        const std::string opened =
            hosttest::RunHost(prefs + " --open '" + out + "' --edit 'write " + back + " float'", status);
        ASSERT_EQ(status, 0) << opened;
        const mediatest::SoundFile read = mediatest::ReadSoundFile(back);
        EXPECT_EQ(read.rate, 44100);
        EXPECT_EQ(read.channels, 2);
        // The length printed on opening and the frames written back have to agree, whatever
        // padding the codec added.
        EXPECT_EQ(OpenedLength(opened), read.frames);
        // The FLAC is compared from the written file itself and not from the float copy.
        if (std::string(r.name) == "out.flac") {
            EXPECT_EQ(mediatest::SamplesDiffer(out, 2, frames,
                                               [&](int64_t i, int c) { return source[size_t(c)][size_t(i)]; }),
                      "");
        } else if (std::string(r.name) == "out.aif") {
            // 16 bits cannot hold the 24-bit source exactly, so the AIFF is held to its frame
            // count alone.
            EXPECT_EQ(read.frames, frames);
        } else {
            // A priming of 0 becomes a tolerance of one frame, which is what the Ogg row gets.
            EXPECT_LE(std::llabs(read.frames - frames), std::max<int64_t>(r.priming, 1)) << read.frames;
        }
    }
}

TEST_F(HostWriteFormats, AFormatThatCannotHoldTheAudioFailsWithTheWritersReason)
{
    hvtest::TempDir files;
    const std::string prefs = " --prefs '" + (files / "prefs").string() + "'";
    const std::string seven = (files / "seven.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(seven, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 7, 48000, 4800));
    const std::string out = (files / "seven.mp3").string();
    int status = 0;
    std::string errors;
    const std::string said =
        hosttest::RunHost(prefs + " --open '" + seven + "' --edit 'write " + out + " format=mp3'", status, errors);
    // WEXITSTATUS has a meaning only for a process that exited by itself, so this is asserted
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The reason may be on either output stream, so the two are searched together.
    EXPECT_NE((said + errors).find("An MP3 file holds one or two channels, not 7."), std::string::npos) << said << errors;
    EXPECT_FALSE(std::filesystem::exists(out));

    // Words the verb does not take are a usage error of the line.
    for (const char* words : {"format=wma", "bitrate=fast", "quality=2", "16 format=mp3", "16 24"}) {
        hosttest::RunHost(prefs + " --open '" + seven + "' --edit 'write " + out + " " + words + "'", status);
        EXPECT_NE(status, 0) << words;
    }
    // None of the five refused lines may have created the target before its words were checked.
    EXPECT_FALSE(std::filesystem::exists(out));
}
