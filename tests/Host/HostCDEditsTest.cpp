// The host's audio CD verbs run in-process on a waveform document: a burn onto the image drive and
// a track of a disc of files read in, and the lines they refuse.

#include <sndfile.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "DocumentEdits.h"
#include "HostEditTest.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "WaveDocumentTestSupport.h"

namespace {

// Each test sets the document and passes one edit line at a time to Run, then reads printed after
// a success or failed after a refusal.
class HostCDEdits : public hosttest::HostEditTest<hvhost::RunEdit> {
protected:
    /// A 16-bit 44.1 kHz stereo WAV, as a disc's track.
    std::string Track(const std::string& name, int64_t frames)
    {
        const std::string path = (files / name).string();
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions can be used only in
        // functions that return void.
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames));
        return path;
    }

    hvtest::TempDir files;
};

TEST_F(HostCDEdits, BurnWritesTheDocumentAsADiscImage)
{
    // Five seconds at 48 kHz, long enough to burn; the one-second document of the refusal test is
    // not.
    document = NewDocument(5 * 48000);
    // The test does not make this folder, so the burn has to.
    const std::filesystem::path drive = files / "drive";
    ASSERT_TRUE(Run("burn-cd " + drive.string())) << printed;
    const std::filesystem::path copy = drive / "Copy 1";
    // rfind with position 0 matches only at the very start, so this is a prefix test and more
    // output may follow.
    EXPECT_EQ(printed.rfind("Burned 1 track into \"" + copy.string() + "\"\n", 0), 0u) << printed;
    EXPECT_TRUE(std::filesystem::is_regular_file(copy / "Track 01.wav"));
}

TEST_F(HostCDEdits, ExtractAppendsTheTrackOfTheDiscOfFilesWithItsMarker)
{
    document = NewDocument(500);
    // The two lengths differ so that reading the wrong track shows: 1000 frames would become about
    // 1088 samples and not 3265.
    const std::string one = Track("one.wav", 1000), two = Track("two.wav", 3000);
    ASSERT_TRUE(Run("extract-cd 2 " + one + " " + two)) << printed;
    // The disc's 44.1 kHz becomes the document's 48 kHz: 3000 frames take 3265.
    EXPECT_EQ(printed.rfind("Extracted track 2: 3265 samples\n", 0), 0u) << printed;
    // The 500 samples already there plus the 3265 appended.
    EXPECT_EQ(document->GetDuration(), 3765);
    const auto markers = document->GetMarkerContainer();
    ASSERT_TRUE(markers);
    const auto all = markers->GetAllMarkers();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front()->GetName(), u"Track 2");
    // The marker starts where the document used to end and covers just the appended samples.
    EXPECT_EQ(all.front()->GetStart(), 500);
    EXPECT_EQ(all.front()->GetLength(), 3265);
}

TEST_F(HostCDEdits, RefusesWhatCannotBurnOrRead)
{
    document = NewDocument(48000);
    const std::string one = Track("one.wav", 1000);
    const std::string missing = (files / "missing.wav").string();
    const struct {
        std::string line;
        std::string why;
    } rows[] = {
        {"burn-cd", "expected burn-cd FOLDER"},
        {"burn-cd " + (files / "drive").string(), "too short for an audio CD"},
        {"extract-cd 1", "expected extract-cd TRACK FILE..."},
        {"extract-cd 0 " + one, "expected extract-cd TRACK FILE..."},
        {"extract-cd x " + one, "expected extract-cd TRACK FILE..."},
        {"extract-cd 2 " + one, "the disc has no track 2"},
        {"extract-cd 1 " + missing, ""},
    };
    // The rows share one document, and its length is checked after each, so a refused line that
    // still added samples is caught at its own row.
    for (const auto& row : rows) {
        EXPECT_FALSE(Run(row.line)) << row.line;
        EXPECT_EQ(failed.rfind("Edit \"" + row.line + "\": ", 0), 0u) << failed;
        EXPECT_NE(failed.find(row.why), std::string::npos) << failed;
        EXPECT_EQ(document->GetDuration(), 48000) << row.line;
    }
    // The burn refused as too short must not leave a disc image behind.
    EXPECT_FALSE(std::filesystem::exists(files / "drive" / "Copy 1"));
}

} // namespace
