// The host's edit verbs run in-process on a waveform document: what each prints after it ran, the
// file it writes, and the lines it refuses.

#include <sndfile.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "DocumentEdits.h"
#include "HostEditTest.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "SaveInProgress.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"

namespace {

using hosttest::RunHost;

class HostDocumentEdits : public hosttest::HostEditTest<hvhost::RunEdit> {
protected:
    void SetUp() override
    {
        HostEditTest::SetUp();
        UseClipboards();
        app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
        for (const zvcore::UTF16String& key : {app::kPref_Data_CrossfadeEdits, app::kPref_Data_CrossfadeDeletesAndCuts})
            app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, key, false, nullptr, kFile);
        document = NewDocument(48000);
    }
};

TEST_F(HostDocumentEdits, EachVerbPrintsTheDurationSelectionAndNewestEntry)
{
    hvtest::TempDir files;
    const std::string written = (files / "out.wav").string();
    struct Step {
        std::string line;
        std::string printed;
    };
    const Step steps[] = {
        {"select 1000 500", "  duration 48000, selection (1000, 500), newest entry \"Open\"\n"},
        {"copy", "  duration 48000, selection (1000, 500), newest entry \"Open\"\n"},
        {"delete", "  duration 47500, selection (1000, 0), newest entry \"Delete Audio\"\n"},
        {"undo", "  duration 48000, selection (1000, 500), newest entry \"Open\"\n"},
        {"redo", "  duration 47500, selection (1000, 0), newest entry \"Delete Audio\"\n"},
        {"insert-silence 100", "  duration 47600, selection (1000, 100), newest entry \"Insert Silence\"\n"},
        {"silence", "  duration 47600, selection (1000, 100), newest entry \"Silence\"\n"},
        // The union of the ranges goes: 150 samples.
        {"multi-delete 0:100,50:100", "  duration 47450, selection (0, 47450), newest entry \"Delete Ranges\"\n"},
        {"select 0 0", "  duration 47450, selection (0, 0), newest entry \"Delete Ranges\"\n"},
        {"invert", "  duration 47450, selection (0, 47450), newest entry \"Invert\"\n"},
        {"select 100 1000", "  duration 47450, selection (100, 1000), newest entry \"Invert\"\n"},
        {"cut", "  duration 46450, selection (100, 0), newest entry \"Cut Audio\"\n"},
        {"select 100 1000", "  duration 46450, selection (100, 1000), newest entry \"Cut Audio\"\n"},
        {"crop", "  duration 1000, selection (0, 1000), newest entry \"Crop Audio\"\n"},
        {"write " + written, "  wrote " + written + ": WAV, 32-bit float, 48000 Hz, stereo\n"
                             "  duration 1000, selection (0, 1000), newest entry \"Crop Audio\"\n"},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(Run(step.line)) << step.line << ": " << printed;
        EXPECT_EQ(printed, step.printed) << step.line;
    }
    // The copy and the cut went to the active audio clipboard.
    auto* clipboard = dynamic_cast<app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>*>(
        app::ClipboardManager::Get().GetActiveAudioClipboard().get());
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(hbe::GetSelectionLength(clipboard->GetItem().audio), 1000);

    SF_INFO info{};
    SNDFILE* file = sf_open(written.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    sf_close(file);
    EXPECT_EQ(info.frames, 1000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

TEST_F(HostDocumentEdits, BadLinesAndEditsThatChangeNothingFail)
{
    const std::string state = "  duration 48000, selection (0, 0), newest entry \"Open\"\n";
    struct Case {
        std::string line;
        std::string said;
    } cases[] = {
        {"frobnicate", "Edit \"frobnicate\": unknown verb\n"},
        {"select x 1", "Edit \"select x 1\": expected select LEFT LENGTH\n"},
        {"insert-silence 0", "Edit \"insert-silence 0\": expected insert-silence LENGTH\n"},
        {"multi-delete 5", "Edit \"multi-delete 5\": expected multi-delete START:LENGTH[,START:LENGTH...]\n"},
        {"invert now", "Edit \"invert now\": expected invert\n"},
        // Nothing selected: these start nothing.
        {"delete", "Edit \"delete\": changed nothing\n"},
        {"crop", "Edit \"crop\": changed nothing\n"},
        {"redo", "Edit \"redo\": nothing to redo\n"},
        {"write /nonexistent-folder/out.wav", ""},
        // Only WAV files, and never a file named "-" or one whose name says another format.
        {"write -", "Edit \"write -\": cannot write \"-\": the host writes WAV files, named NAME.wav\n"},
        {"write out.mp3", "Edit \"write out.mp3\": cannot write \"out.mp3\": the host writes WAV files, named NAME.wav\n"},
        {"write .wav 16", "Edit \"write .wav 16\": cannot write \".wav\": the host writes WAV files, named NAME.wav\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Run(c.line)) << c.line;
        // The failure goes to the error output, the state after it to the results.
        EXPECT_EQ(printed, state) << c.line;
        if (!c.said.empty())
            EXPECT_EQ(failed, c.said) << c.line;
        else
            EXPECT_TRUE(failed.starts_with("Edit \"" + c.line + "\": ")) << failed;
    }
    EXPECT_FALSE(std::filesystem::exists("-"));
    EXPECT_FALSE(std::filesystem::exists("out.mp3"));
    EXPECT_EQ(document->GetDuration(), 48000);
}

TEST_F(HostDocumentEdits, EffectVerbsGoToTheEffectEdits)
{
    EXPECT_FALSE(Run("gain loud"));
    EXPECT_EQ(failed, "Edit \"gain loud\": expected gain DB\n");
    EXPECT_EQ(printed, "  duration 48000, selection (0, 0), newest entry \"Open\"\n");
}

// hvhost run as a person runs it: the edits work on the document --open opened, and need one.
class HostEditOption : public hvtest::IsolatedFolders {};

TEST_F(HostEditOption, EditsTheOpenedFileAndWritesIt)
{
    hvtest::TempDir files;
    const std::string wav = (files / "tone.wav").string();
    const std::string written = (files / "out.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));
    int status = 0;
    EXPECT_EQ(RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + wav +
                          "' --edit 'select 1000 500' --edit delete --edit 'write " + written + "' --edit undo",
                      status),
              "Opened \"tone.wav\": waveform document, 48000 samples\n"
              "select 1000 500\n"
              "  duration 48000, selection (1000, 500), newest entry \"Open\"\n"
              "delete\n"
              "  duration 47500, selection (1000, 0), newest entry \"Delete Audio\"\n"
              "write " + written + "\n"
              "  wrote " + written + ": WAV, 16-bit, 48000 Hz, stereo\n"
              "  duration 47500, selection (1000, 0), newest entry \"Delete Audio\"\n"
              "undo\n"
              "  duration 48000, selection (1000, 500), newest entry \"Open\"\n");
    EXPECT_EQ(status, 0);
    SF_INFO info{};
    SNDFILE* file = sf_open(written.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    sf_close(file);
    EXPECT_EQ(info.frames, 47500);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << "the document's own sample type";
}

// The host shows no waveform: its edits leave the source unscanned (no display peaks, so no peak
// file of the source), unless the debug settings name the rescan flag themselves. A scan they ask
// for runs beside the write and may be cut short by the run's end, so only its absence is counted.
TEST_F(HostEditOption, EditsScanPeaksForADisplayOnlyWhereTheDebugSettingsAsk)
{
    struct Case {
        const char* debug; // HV_DEBUG_DB, nullptr for none
        bool scanned;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"RescanPeaksWhenUndoStackChanges=true", true},
                          Case{"RescanPeaksWhenUndoStackChanges=false", false}}) {
        SCOPED_TRACE(c.debug ? c.debug : "(none)");
        hvtest::TempDir files;
        const std::string wav = (files / "tone.wav").string();
        ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));
        std::optional<hvtest::ScopedEnvironment> debug;
        if (c.debug)
            debug.emplace("HV_DEBUG_DB", std::string(c.debug));
        else
            debug.emplace("HV_DEBUG_DB", std::nullopt);
        int status = 0;
        RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + wav + "' --edit 'gain 6' --edit 'write " +
                    (files / "out.wav").string() + "'",
                status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(std::filesystem::exists(files / "out.wav"));
        size_t peakFiles = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(TempFolder()))
            peakFiles += entry.path().extension() == ".hvpk";
        if (c.scanned)
            EXPECT_LE(peakFiles, 1u);
        else
            EXPECT_EQ(peakFiles, 0u);
        std::filesystem::remove_all(TempFolder());
        std::filesystem::create_directories(TempFolder());
    }
}

TEST_F(HostEditOption, WritesEachSampleTypeAsOtherToolsReadIt)
{
    hvtest::TempDir files;
    const std::string wav = (files / "tone.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 4800));
    const struct {
        const char* type;
        int format;
        const char* encoding; // as the sound tools' info program names it
    } rows[] = {
        {"16", SF_FORMAT_PCM_16, "16-bit Signed Integer PCM"},
        {"24", SF_FORMAT_PCM_24, "24-bit Signed Integer PCM"},
        {"float", SF_FORMAT_FLOAT, "32-bit Floating Point PCM"},
    };
    std::string edits;
    for (const auto& row : rows)
        edits += " --edit 'write " + (files / (std::string(row.type) + ".wav")).string() + " " + row.type + "'";
    int status = 0;
    RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + wav + "'" + edits, status);
    ASSERT_EQ(status, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const std::string written = (files / (std::string(row.type) + ".wav")).string();
        SF_INFO info{};
        SNDFILE* file = sf_open(written.c_str(), SFM_READ, &info);
        ASSERT_TRUE(file);
        sf_close(file);
        EXPECT_EQ(info.frames, 4800);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | row.format);
        // The sound tools read it without a word of warning.
        std::string said;
        FILE* pipe = ::popen(("soxi '" + written + "' 2>&1").c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            said.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << said;
        EXPECT_EQ(said.find("WARN"), std::string::npos) << said;
        EXPECT_NE(said.find(row.encoding), std::string::npos) << said;
    }
    RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + wav + "' --edit 'write " +
                (files / "x.wav").string() + " 32'",
            status);
    EXPECT_NE(status, 0) << "an unknown sample type is a usage error of the line";

    // Converted to 16 bits, the document writes 16-bit samples of its own.
    const std::string converted = (files / "converted.wav").string();
    RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + wav + "' --edit 'convert-type 16' --edit 'write " +
                converted + "'",
            status);
    EXPECT_EQ(status, 0);
    SF_INFO info{};
    SNDFILE* file = sf_open(converted.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    sf_close(file);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// A write killed midway left its temporary file beside the target; the next write of the file
// removes it.
TEST_F(HostEditOption, AWriteRemovesWhatAKilledWriteOfTheFileLeft)
{
    hvtest::TempDir files;
    const std::string wav = (files / "tone.wav").string();
    const std::string written = (files / "out.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800));
    hvtest::SaveInProgress killed(written);
    ASSERT_TRUE(killed.Started());
    killed.Kill();
    int status = 0;
    RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + wav + "' --edit 'write " + written + "'",
            status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(killed.TempFile()));
    EXPECT_TRUE(std::filesystem::exists(written));
}

// Where no temporary file can be made (the temporary folder would lie inside a plain file), the
// edits keep their new audio in memory, read it back to front as a reverse does, or say why they
// did not run (a reverse of some frequencies, which renders into a file); the file written holds
// every edit that ran, as the same edits write it with a temporary folder.
TEST_F(HostEditOption, WithoutATemporaryFolderEditsApplyInMemoryOrSayWhy)
{
    hvtest::TempDir files;
    const std::string wav = (files / "tone.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 800));
    hvtest::WriteFile(files / "plain", "not a folder");
    const std::string temp = (files / "plain" / "temp").string();
    const std::string edits = " --prefs '" + (files / "prefs").string() + "' --open '" + wav +
                              "' --edit 'select 0 400' --edit invert --edit 'gain 6' --edit reverse" +
                              " --edit 'fade in 600 +100' --edit 'select 600 200' --edit reverse --edit 'select 0 400'";
    int status = 0;
    // The write runs on after the failed reverse (--keep-going); the failure is read with the output.
    const std::string out =
        RunHost("{ HV_TEMP_DIR='" + temp + "' '" + HVHOST_PATH + "' --keep-going" + edits +
                    " --edit 'band 1000 3000' --edit reverse --edit 'band off' --edit 'write " +
                    (files / "out.wav").string() + "' 2>&1; }",
                status, false);
    EXPECT_NE(out.find("invert\n  duration 800, selection (0, 400), newest entry \"Invert\""), std::string::npos) << out;
    EXPECT_NE(out.find("gain 6\n  duration 800, selection (0, 400), newest entry \"Amplify\""), std::string::npos) << out;
    EXPECT_NE(out.find("reverse\n  duration 800, selection (0, 400), newest entry \"Reverse\""), std::string::npos)
        << out;
    EXPECT_NE(out.find("Edit \"reverse\": The temporary folder \"" + temp + "/Orvane/Halvern/"), std::string::npos) << out;
    EXPECT_NE(out.find("is full or not writable"), std::string::npos) << out;
    EXPECT_EQ(out.find("changed nothing"), std::string::npos) << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status; // the reverse of a band failed
    RunHost(edits + " --edit 'write " + (files / "reference.wav").string() + "'", status);
    EXPECT_EQ(status, 0);

    const std::vector<float> written = mediatest::ReadSoundFile((files / "out.wav").string()).samples,
                             reference = mediatest::ReadSoundFile((files / "reference.wav").string()).samples;
    ASSERT_EQ(written.size(), 800u);
    EXPECT_EQ(written, reference);
    EXPECT_NEAR(written[100], -mediatest::Signal(0, 299, 8000) * std::pow(10.0f, 6.0f / 20.0f), 1e-4);
    EXPECT_NEAR(written[500], mediatest::Signal(0, 500, 8000), 1e-6);
    // The fade rendered (into memory, or a file with a temporary folder), then its reverse: past
    // the fade's end, and away from the edits' crossfades at the range's edges, the audio as it was,
    // back to front.
    EXPECT_NEAR(written[650], mediatest::Signal(0, 749, 8000), 1e-6);
}

TEST_F(HostEditOption, WithoutAWaveformDocumentTheEditsFailTheRun)
{
    hvtest::TempDir scratch;
    int status = 0;
    std::string errors;
    EXPECT_EQ(RunHost("--prefs '" + (scratch / "prefs").string() + "' --edit invert", status, errors), "");
    EXPECT_EQ(errors, "Edit \"invert\": no waveform document is open (use --open FILE)\n");
    EXPECT_NE(status, 0);
}

// What hvhost writes beside what the sound tools write for the same edit of a file with 10 dB of
// headroom (their integer path clips at full scale, ours is float): reverse exactly, gain and
// normalize within 1e-6.
TEST_F(HostEditOption, EditsAgreeWithTheSoundToolsOnAFileWithHeadroom)
{
    hvtest::TempDir files;
    const std::string wav = (files / "source.wav").string();
    ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 24 '" + wav +
                           "' synth 2 pinknoise sine 440 gain -n -10 2>/dev/null").c_str()),
              0);
    const struct {
        const char* edit;
        const char* soxEffect;
        float tolerance;
    } rows[] = {
        {"reverse", "reverse", 0.0f},
        {"gain 6", "gain 6", 1e-6f},
        {"normalize 100", "gain -n", 1e-6f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.edit);
        const std::string ours = (files / "ours.wav").string(), theirs = (files / "theirs.wav").string();
        int status = 0;
        RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + wav + "' --edit '" + row.edit +
                    "' --edit 'write " + ours + " float'",
                status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(std::system(("sox -D '" + wav + "' -e floating-point -b 32 '" + theirs + "' " + row.soxEffect).c_str()),
                  0);
        const mediatest::SoundFile a = mediatest::ReadSoundFile(ours), b = mediatest::ReadSoundFile(theirs);
        const std::vector<float>&x = a.samples, &y = b.samples;
        ASSERT_EQ(a.frames, 96000);
        ASSERT_EQ(x.size(), y.size());
        float worst = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(x[i] - y[i]));
        EXPECT_LE(worst, row.tolerance);
    }
}

} // namespace
