// hvhost's align verb as a person runs it: a re-recorded take on its own track is aligned to a
// reference take, a clip may be aligned with itself, and a clip that is not there fails the line.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "SpeechPhrase.h"
#include "TempFolders.h"

namespace {

class HostSessionAlign : public hvtest::IsolatedFolders {};

bool WriteTake(const std::string& path, const speechphrase::Take& take)
{
    return mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, int64_t(take.samples.size()),
                                     [&](int64_t i, int) { return take.samples[size_t(i)]; });
}

} // namespace

TEST_F(HostSessionAlign, ATakeIsAlignedToTheReferencesLength)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string guide = (files / "guide.wav").string();
    const std::string take2 = (files / "take2.wav").string();
    const speechphrase::Take reference = speechphrase::MakeTake(48000);
    ASSERT_TRUE(WriteTake(guide, reference));
    ASSERT_TRUE(WriteTake(take2, speechphrase::MakeTake(48000, speechphrase::BurstFactors(), speechphrase::GapFactors())));
    const std::string setUp = prefs + " --session 'new " + session +
                              " 48000 stereo tracks=none' --session 'add-track mono' --session 'add-track mono'"
                              " --session 'add-clip " + guide + " track=1 at=0' --session 'add-clip " + take2 +
                              " track=2 at=0'";
    int status = 0;
    std::string errors;
    const std::string printed =
        hosttest::RunHost(setUp + " --session 'align 1:1 2:1' --session 'align 1:1 1:1'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    const std::string expected =
        "  renders 0\n  analysis completed length " + std::to_string(reference.samples.size()) + "\n";
    // Neither clip is stretched: no render, an analysis of the reference's length; with itself too.
    const size_t first = printed.find("align 1:1 2:1\n" + expected);
    EXPECT_NE(first, std::string::npos) << printed;
    EXPECT_NE(printed.find("align 1:1 1:1\n" + expected), std::string::npos) << printed;

    const std::string failed = hosttest::RunHost(setUp + " --session 'align 1:1 9:9'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("9:9"), std::string::npos) << errors;
    EXPECT_EQ(failed.find("renders"), std::string::npos) << failed;
}

TEST_F(HostSessionAlign, AVoicedTakeIsAlignedIntoANewDocumentAndTrackWithItsPitchKept)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string guide = (files / "guide.wav").string();
    const std::string take2 = (files / "take2.wav").string();
    const std::string aligned = (files / "aligned.wav").string();
    const speechphrase::Take reference = speechphrase::MakeVoicedTake(48000);
    // Every burst moved by up to 300 ms either way, the third and the sixth 1.2 times longer.
    const speechphrase::Take take = speechphrase::MakeVoicedTake(
        48000, {0.10, -0.10, 0.15, 0.30, 0.05, -0.20, -0.30, 0.0}, {1.0, 1.0, 1.2, 1.0, 1.0, 1.2, 1.0, 1.0});
    ASSERT_TRUE(WriteTake(guide, reference));
    ASSERT_TRUE(WriteTake(take2, take));
    const std::string setUp = prefs + " --session 'new " + session +
                              " 48000 stereo tracks=none' --session 'add-track mono' --session 'add-track mono'"
                              " --session 'add-clip " + guide + " track=1 at=24000' --session 'add-clip " + take2 +
                              " track=2 at=0'";
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        setUp + " --session 'align 1:1 2:1' --session 'align 1:1 2:1 add=1 out=" + aligned + "' --session undo",
        status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string length = std::to_string(reference.samples.size());
    // The first alignment only opens its document; the second takes the next free name and puts
    // its track after the selected one (the second, the last one added), its clip where the
    // reference starts.
    EXPECT_NE(printed.find("align 1:1 2:1\n  renders 0\n  analysis completed length " + length +
                           "\n  document \"take2_Aligned\" duration " + length + "\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("  document \"take2_Aligned_1\" duration " + length +
                           "\n  new track 3 \"take2_Aligned_1\" clip 3:1 start 24000 end " +
                           std::to_string(24000 + reference.samples.size()) + "\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("  wrote " + aligned), std::string::npos) << printed;
    // One undo takes the track away again.
    const size_t undo = printed.find("undo\n");
    ASSERT_NE(undo, std::string::npos) << printed;
    EXPECT_NE(printed.find("tracks 4", printed.find("wrote " + aligned)), std::string::npos) << printed;
    EXPECT_NE(printed.find("tracks 3", undo), std::string::npos) << printed.substr(undo);

    const mediatest::SoundFile file = mediatest::ReadSoundFile(aligned);
    ASSERT_EQ(file.channels, 1);
    ASSERT_EQ(file.frames, int64_t(reference.samples.size()));
    const std::vector<float> out = file.Planes()[0];
    const std::vector<int64_t> onsets = speechphrase::Onsets(out, 48000);
    // Each burst of the reference has an onset of the aligned take beside it. (Where the timing
    // changes sharply between two bursts, the smoothed time map can carry a short, quieter tail
    // of a burst into the pause after it: an onset of its own, but no burst's.)
    ASSERT_GE(onsets.size(), reference.onsets.size());
    const std::vector<speechphrase::VoicedBurst> phrase = speechphrase::VoicedPhrase();
    for (size_t b = 0; b < reference.onsets.size(); ++b) {
        SCOPED_TRACE("burst " + std::to_string(b));
        int64_t nearest = onsets.front();
        for (const int64_t onset : onsets)
            if (std::llabs(onset - reference.onsets[b]) < std::llabs(nearest - reference.onsets[b]))
                nearest = onset;
        EXPECT_NEAR(double(nearest), double(reference.onsets[b]), 0.020 * 48000);
        // The middle half of the burst where the reference has it.
        const int64_t quarter = reference.lengths[b] / 4;
        const double f0 = speechphrase::Fundamental(out, 48000, reference.onsets[b] + quarter, 2 * quarter);
        EXPECT_NEAR(f0, phrase[b].f0, 0.01 * phrase[b].f0);
    }
}
