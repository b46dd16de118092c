// hvhost's align verb as a person runs it: a re-recorded take on its own track is aligned to a
// reference take, a clip may be aligned with itself, and a clip that is not there fails the line.

#include <sys/wait.h>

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
        "  renders 0\r\n  analysis completed length " + std::to_string(reference.samples.size()) + "\r\n";
    // Neither clip is stretched: no render, an analysis of the reference's length; with itself too.
    const size_t first = printed.find("align 1:1 2:1\r\n" + expected);
    EXPECT_NE(first, std::string::npos) << printed;
    EXPECT_NE(printed.find("align 1:1 1:1\r\n" + expected), std::string::npos) << printed;

    const std::string failed = hosttest::RunHost(setUp + " --session 'align 1:1 9:9'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("9:9"), std::string::npos) << errors;
    EXPECT_EQ(failed.find("renders"), std::string::npos) << failed;
}
