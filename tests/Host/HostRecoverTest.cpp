// What `hvhost --recover` does, in-process: the records a run left in the recovery folder give
// their documents back, edits included, and the run says what came of each.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "DocumentEdits.h"
#include "FileOpener.h"
#include "OpenTestSupport.h"
#include "Recovery/CrashRecoveryManager.h"
#include "Session/CrashRecoveryOpen.h"
#include "WaveAssetTestSupport.h"
#include "Wave/WaveDocument.h"
#include "zvcore/filesupport/Dir.h"

namespace {

using namespace opentest;

// The fixture points the process-wide recovery manager at a temporary folder, so a test can lay
// out the state a crash leaves and then run recovery in the same process. The first test edits a
// document, sets its record aside, closes the document, puts the record back and recovers,
// comparing samples taken before the close with those that return. The second gives recovery a
// file that holds no record. SamplesOf supplies the samples for the comparison; a null or
// non-waveform document yields an empty vector, so a size check fails instead of a null pointer
// being followed.
std::vector<float> SamplesOf(const DocumentPtr& document, int channel)
{
    auto* wave = dynamic_cast<app::WaveDocument*>(document.get());
    return wave ? wavetest::Samples(*wave->GetWaveAsset()->GetAudioSourceSequence(false), channel) : std::vector<float>();
}

class HostRecover : public OpenTest {
protected:
    // The manager is a singleton, so the folder set here would outlast the fixture if TearDown did
    // not replace it.
    void SetUp() override
    {
        OpenTest::SetUp();
        app::CrashRecoveryManager::GetInstance().Initialize(
            zvcore::filesupport::Dir(zvcore::UTF8to16(recovery_.Path().string())));
        app::session::RegisterCrashRecoveryFunctions();
    }
    // The base class tears down first, while the manager still has this folder; the empty Dir then
    // keeps later tests in the process from using it.
    void TearDown() override
    {
        OpenTest::TearDown();
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
    }

    // The iterator does not descend, so a record moved into a subfolder such as "unrecoverable" is
    // not counted. The order of the result is unspecified.
    std::vector<std::filesystem::path> Records() const
    {
        std::vector<std::filesystem::path> records;
        for (const auto& entry : std::filesystem::directory_iterator(recovery_.Path()))
            if (entry.path().extension() == ".hvrecovery")
                records.push_back(entry.path());
        return records;
    }

    /// What the run printed, with the line ends the program prints.
    bool Recover(std::string& printed)
    {
        zvcore::UTF16String text;
        zvcore::UTF16OutputStream out([&text](const zvcore::UTF16String& more) { text += more; });
        const bool recovered = hvhost::RecoverDocuments(out);
        // Flush before reading text, or output still held by the stream could be missing from the
        // comparison.
        out.Flush();
        printed += hosttest::PlainLineEnds(zvcore::UTF16to8(text));
        return recovered;
    }

    hvtest::TempDir recovery_;
    hvtest::TempDir aside_;
};

TEST_F(HostRecover, AnEditedDocumentThatDidNotCloseComesBackWithItsEdits)
{
    const std::string wav = Wav("tone.wav", 2, 4800);
    std::string printed;
    zvcore::UTF16OutputStream out([&printed](const zvcore::UTF16String& text) { printed += zvcore::UTF16to8(text); });
    ASSERT_TRUE(hvhost::OpenFiles({wav}, out)) << printed;
    auto* wave = dynamic_cast<app::WaveDocument*>(manager.GetActiveDocument().get());
    ASSERT_TRUE(wave);
    // The delete takes 500 of the 4800 samples, leaving 4300 in each channel. The invert alters
    // values but not the length, so only comparing samples shows whether it came back.
    for (const char* line : {"select 1000 500", "delete", "select 0 200", "invert"})
        ASSERT_TRUE(hvhost::RunEdit(*wave, line, out)) << line << ": " << printed;
    wave->FlushForCrashRecovery();
    const std::vector<float> edited = SamplesOf(manager.GetActiveDocument(), 1);
    ASSERT_EQ(edited.size(), 4300u);

    // The record as a crash leaves it: a clean close would take it along, and the audio the edits
    // wrote, which a crash leaves on disk.
    const auto audio = wave->GetWaveAsset()->GetAudioSourceSequence(false);
    const std::vector<std::filesystem::path> records = Records();
    ASSERT_EQ(records.size(), 1u);
    std::filesystem::copy_file(records[0], aside_ / "record");
    hvhost::CloseAllDocuments();
    ASSERT_FALSE(manager.HasDocuments());
    // Without an overwrite option copy_file throws if the target exists, so this step also proves
    // that the close removed the record.
    std::filesystem::copy_file(aside_ / "record", records[0]);

    // Recover appends to printed, so what the edits wrote has to go first.
    printed.clear();
    EXPECT_TRUE(Recover(printed)) << printed;
    EXPECT_EQ(printed, "Recovery record \"" + records[0].string() + "\"\n"
                       "Recovered \"tone.wav\": waveform document, 4300 samples\n"
                       "Recovered 1 document from 1 recovery record\n");
    ASSERT_TRUE(manager.HasDocuments());
    EXPECT_EQ(SamplesOf(*manager.DocumentBegin(), 1), edited);
    // The recovered document keeps a record of its own; the old one is gone.
    const std::vector<std::filesystem::path> now = Records();
    EXPECT_EQ(std::count(now.begin(), now.end(), records[0]), 0);
}

TEST_F(HostRecover, ARecordThatGivesNothingFailsTheRunOnceAndIsMovedAside)
{
    std::string printed;
    // An empty folder counts as success: false is for a record that gave nothing back.
    EXPECT_TRUE(Recover(printed));
    EXPECT_EQ(printed, "Recovered 0 documents from 0 recovery records\n");

    const std::filesystem::path damaged = hvtest::WriteFile(recovery_ / "damaged.hvrecovery", "not a record");
    // Only the extension makes a file a record; this one must not raise the count of 1 expected
    // below.
    hvtest::WriteFile(recovery_ / "notes.txt", "not a record either");
    printed.clear();
    EXPECT_FALSE(Recover(printed));
    EXPECT_EQ(printed, "Recovery record \"" + damaged.string() + "\"\nRecovered 0 documents from 1 recovery record\n");
    EXPECT_FALSE(manager.HasDocuments());
    EXPECT_FALSE(std::filesystem::exists(damaged));
    EXPECT_TRUE(std::filesystem::exists(recovery_ / "unrecoverable" / "damaged.hvrecovery"));
    // The next recovery meets nothing.
    printed.clear();
    EXPECT_TRUE(Recover(printed));
    EXPECT_EQ(printed, "Recovered 0 documents from 0 recovery records\n");
}

} // namespace
