// --edit "batch-save": the open file saved as a batch saves it, with the save words the batch
// verbs share: where and in which format it would go (dry=1), the file written, and a refusal.

#include <sndfile.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a short recording named take.wav and an existing, empty folder to save into. The
// recording is 24-bit, 48000 Hz stereo, so a 16-bit result can come only from the save words and
// not from the source.
class HostBatchSave : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        fs::create_directories(Out());
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs the host
        // on a recording that was not written.
        ASSERT_TRUE(mediatest::WriteSoundFile(Take(), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 4800));
    }
    std::string Take() const { return (TempFolder() / "take.wav").string(); }
    fs::path Out() const { return TempFolder() / "out"; }
};

TEST_F(HostBatchSave, ADryRunTellsTheNameAndFormatAndARunWritesThem)
{
    int status = 0;
    std::string errors;
    // Both runs share these words, so the name and format the dry run tells are the ones the real
    // run has to produce. The parts are joined with underscores: New, take and Final give
    // New_take_Final.wav.
    const std::string words = "out=" + Out().string() + " prefix=New postfix=Final bits=16";
    const std::string dry = hosttest::RunHost("--open " + Take() + " --edit 'batch-save " + words + " dry=1'", status,
                                              errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(dry.find("  would save " + (Out() / "New_take_Final.wav").string() + "\n"), std::string::npos) << dry;
    EXPECT_NE(dry.find("  format WAV, 16-bit, 48000 Hz, stereo\n"), std::string::npos) << dry;
    // Must stay ahead of the real run, which creates this very file.
    EXPECT_FALSE(fs::exists(Out() / "New_take_Final.wav"));

    const std::string run = hosttest::RunHost("--open " + Take() + " --edit 'batch-save " + words + " copy=1'", status,
                                              errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(run.find("  saved " + (Out() / "New_take_Final.wav").string() + "\n"), std::string::npos) << run;
    const mediatest::SoundFile written = mediatest::ReadSoundFile((Out() / "New_take_Final.wav").string());
    EXPECT_EQ(written.frames, 4800);
    // The mask drops the container bits and leaves the sample encoding, here 16-bit in place of
    // the source's 24.
    EXPECT_EQ(written.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
}

TEST_F(HostBatchSave, RefusalsSayTheirReason)
{
    const struct {
        std::string words;
        std::string message;
        int status; // 2: a usage error
    } rows[] = {
        {"out=" + (TempFolder() / "missing").string(),
         "The folder \"" + (TempFolder() / "missing").string() + "\" does not exist; a batch save makes no folders.", 1},
        {"bits=12", "the save word bits does not take 12", 2},
        {"loud=1", "not a save word: loud=1", 2},
    };
    for (const auto& r : rows) {
        int status = 0;
        std::string errors;
        hosttest::RunHost("--open " + Take() + " --edit 'batch-save " + r.words + "'", status, errors);
        // The status is a wait status and not the bare exit code. WIFEXITED comes first because
        // WEXITSTATUS means something only for a process that ended by itself.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == r.status) << r.words << ": " << status;
        EXPECT_NE(errors.find(r.message), std::string::npos) << r.words << ": " << errors;
    }
    EXPECT_FALSE(fs::exists(TempFolder() / "missing"));
}

// A file-name template whose sub-folder does not exist: the real run refuses it, and so does the
// dry run, with the same reason, rather than promise a file there.
TEST_F(HostBatchSave, ADryRunRefusesWhatTheRealRunWouldRefuse)
{
    const std::string words = "out=" + Out().string() + " template=Sub/%N";
    // The dry run goes first, so its refusal cannot be due to anything the real run left behind.
    for (const std::string dry : {" dry=1", ""}) {
        int status = 0;
        std::string errors;
        const std::string printed =
            hosttest::RunHost("--open " + Take() + " --edit 'batch-save " + words + dry + " copy=1'", status, errors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << dry << ": " << errors;
        EXPECT_NE(errors.find("The folder \"" + (Out() / "Sub").string() + "\" does not exist"), std::string::npos)
            << dry << ": " << errors;
        EXPECT_EQ(printed.find("would save"), std::string::npos) << printed;
    }
    // With the folder there, the same words are accepted, which shows that the missing folder was
    // the only reason for the refusal. %N becomes the source's name without its extension, so the
    // file would be Sub/take.wav.
    fs::create_directories(Out() / "Sub");
    int status = 0;
    std::string errors;
    const std::string printed =
        hosttest::RunHost("--open " + Take() + " --edit 'batch-save " + words + " dry=1'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(printed.find("  would save " + (Out() / "Sub" / "take.wav").string()), std::string::npos) << printed;
}

} // namespace
