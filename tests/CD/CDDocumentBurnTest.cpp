// Burning a CD layout onto the disc-image drive: conversions first when needed, copies with the
// next-disc prompt, and every way a burn ends letting the drive and the burn count go.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Asset/CDAsset.h"
#include "CD/CDDocument.h"
#include "Document/BurningAudio.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/CDSequence.h"
#include "hbe/ImageWritableCDDevice.h"
#include "hbe/pliox/AudioSampleType.h"

namespace {

namespace fs = std::filesystem;
using app::CDDocument;
using wavedoctest::WaveDocumentPtr;

std::string Utf8(const zvcore::UTF16String& s) { return zvcore::UTF16to8(s); }

// A file that cannot be opened gives an empty string, so a later search for a text in it fails
// instead of throwing. The temporary stream lives to the end of the full expression, long enough
// for its buffer to be copied.
std::string ReadAll(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Gives the length from the file's header, or -1 when it cannot be opened, a value no real length
// can equal. sf_open has filled in info by the time the file is closed, so it can still be read
// afterwards.
int64_t Frames(const fs::path& wav)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    if (file)
        sf_close(file);
    return file ? info.frames : -1;
}

// Builds the three parts of a burn: source documents, a layout holding them, and a drive that
// writes its discs as folders on disk.
class CDBurn : public wavedoctest::WaveDocumentTest {
protected:
    // Makes a stereo document and registers it with the document manager. With sixteenBit false
    // the default sample type stays, and such audio has to be converted before a burn.
    WaveDocumentPtr Source(const std::u16string& name, int64_t frames, int rate, bool sixteenBit)
    {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, rate);
        if (sixteenBit)
            format.SetSampleType(pliox::kAudioSampleType_16Bit);
        WaveDocumentPtr document = wavedoctest::AsWave(app::WaveDocument::CreateNew(name, format, false));
        wavedoctest::AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        app::DocumentManager::Get().AddDocuments({document});
        return document;
    }

    // Appends the sources in the given order (-1) and posts no history step (false).
    boost::intrusive_ptr<CDDocument> Layout(const std::vector<CDDocument::DocumentPtr>& sources)
    {
        auto layout = CDDocument::CreateNew();
        app::DocumentManager::Get().AddDocuments({layout});
        layout->AddCDTracksFromDocuments(sources, -1, false);
        return layout;
    }

    // All drives made here share one folder. A disc becomes a "Copy N" folder in it, and the
    // numbering goes on from one drive object to the next.
    boost::intrusive_ptr<hbe::ImageWritableCDDevice> Drive(unsigned copies = 1)
    {
        boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice((dir_ / "drive").string()));
        drive->SetNumberOfCopies(copies);
        return drive;
    }

    // Conversions and burns work on queues and report back through the main thread. This runs the
    // main queue until the asynchronous queues are idle, for 30 seconds at most, and then handles
    // what they posted last; without that second step an alert or a released lock could still be
    // pending.
    static void Settle()
    {
        EXPECT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([] { return hbe::AsyncQueueManager::IsIdle(); },
                                                                     std::chrono::seconds(30)));
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }

    hvtest::TempDir dir_;
};

TEST_F(CDBurn, DiscAudioBurnsAtOnceAndOtherAudioIsConvertedFirst)
{
    // The busy text shows which path was taken: 16-bit audio at 44100 Hz goes straight to the
    // burn, the other row is conformed first.
    const struct {
        const char* what;
        int rate;
        bool sixteenBit;
        const char* busyWith;
    } rows[] = {
        {"disc audio", 44100, true, "Burning Audio CD..."},
        {"48 kHz", 48000, false, "Conforming to Audio CD Format..."},
    };
    // Counts on across the rows because the second drive writes into the same folder, where its
    // disc is "Copy 2".
    int copy = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Five seconds at the row's own rate, 220500 or 240000 frames, so both rows end up with
        // the same length on the disc.
        auto source = Source(u"src", 5 * row.rate, row.rate, row.sixteenBit);
        // One source used by three tracks.
        auto layout = Layout({source, source, source});
        auto drive = Drive();
        ASSERT_TRUE(layout->CanBurnAudioToCD());
        layout->BurnAudioToCD(drive);
        // BurnAudioToCD returns while the work is still going on, so the busy state must be read
        // before Settle finishes it.
        EXPECT_TRUE(app::DocumentUtils::IsBurningAudio());
        EXPECT_EQ(Utf8(layout->GetBusyDescription()), row.busyWith);
        Settle();
        EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
        EXPECT_EQ(Utf8(layout->GetAlertMessage()), "The audio CD was burned successfully.");
        layout->ClearAlert(false);
        const fs::path folder = dir_ / "drive" / ("Copy " + std::to_string(++copy));
        const std::string toc = ReadAll(folder / "toc.txt");
        EXPECT_NE(toc.find("STATUS finished"), std::string::npos) << toc;
        // No title: the layout's name, kept in the layout.
        const std::string title = Utf8(layout->GetCDAsset()->GetDisplayName(false));
        EXPECT_NE(toc.find("DISC TITLE \"" + title + "\""), std::string::npos) << toc;
        EXPECT_EQ(Utf8(layout->GetCDAsset()->GetCDSequence()->GetDiscProperty(hbe::kCDTextID_Title)), title);
        // Two seconds of pause are written into the track file: 88200 + 220500 = 308700 frames.
        // The 48 kHz row reaches the same number once its 240000 frames are converted.
        for (const char* file : {"Track 01.wav", "Track 02.wav", "Track 03.wav"})
            EXPECT_EQ(Frames(folder / file), 88200 + 5 * 44100) << file; // the pause, then five seconds
        EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked((dir_ / "drive").string()));
        // Converted audio is held for the burn only; afterwards no track refers to it, in either
        // row.
        for (const auto& t : layout->GetCDAsset()->GetCDSequence()->GetCDTrackVector())
            EXPECT_EQ(t->GetConformedAudio(), nullptr);
    }
}

TEST_F(CDBurn, WhatCannotBeBurned)
{
    auto source = Source(u"src", 176400, 44100, true);
    // 176400 samples are four seconds, or 300 CD frames of 588 samples. One CD frame less is too
    // short, and a single such track rules out the whole layout.
    auto shortSource = Source(u"short", 176400 - 588, 44100, true);
    EXPECT_TRUE(Layout({source})->CanBurnAudioToCD());
    EXPECT_FALSE(Layout({source, shortSource})->CanBurnAudioToCD());
    EXPECT_FALSE(Layout({})->CanBurnAudioToCD());
    // The list repeats one document, so the number of tracks is what is tested: 100 are refused
    // and 99 accepted.
    std::vector<CDDocument::DocumentPtr> hundred(100, source);
    EXPECT_FALSE(Layout(hundred)->CanBurnAudioToCD());
    std::vector<CDDocument::DocumentPtr> ninetyNine(99, source);
    EXPECT_TRUE(Layout(ninetyNine)->CanBurnAudioToCD());

    // A drive holding no blank disc: nothing starts.
    auto layout = Layout({source});
    auto drive = Drive();
    drive->Reset();
    layout->BurnAudioToCD(drive);
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_FALSE(layout->IsBusy());
}

TEST_F(CDBurn, CopiesPromptForTheNextDiscUntilDoneOrCancelled)
{
    auto source = Source(u"src", 5 * 44100, 44100, true);
    auto layout = Layout({source});
    layout->SetDiscProperty(hbe::kCDTextID_Title, u"Mine");
    auto drive = Drive(3);
    layout->BurnAudioToCD(drive);
    // Busy burning: a second burn does nothing.
    boost::intrusive_ptr<hbe::ImageWritableCDDevice> other(new hbe::ImageWritableCDDevice((dir_ / "other").string()));
    layout->BurnAudioToCD(other);
    Settle();
    // The refused burn must not have touched the second drive: no disc folder was made for it.
    EXPECT_TRUE(other->GetCopyFolders().empty());
    // rfind with position 0 can match at the start alone, so a result of 0 means the message
    // begins with this text; the rest of the prompt is left open.
    EXPECT_EQ(Utf8(layout->GetAlertMessage()).rfind("1 of 3 copies have been successfully burned.", 0), 0u);
    // Waiting for the next disc still counts as burning.
    EXPECT_TRUE(app::DocumentUtils::IsBurningAudio());
    // OK without a blank disc: asked again.
    layout->ClearAlert(false);
    // The prompt comes back within ClearAlert itself, with no Settle between, and the number of
    // finished copies has not moved.
    EXPECT_EQ(Utf8(layout->GetAlertMessage()).rfind("1 of 3 copies", 0), 0u);
    // The blank disc has to be in the drive before the prompt is answered with OK, because the
    // answer is what makes the drive be checked.
    drive->InsertBlankMedia();
    layout->ClearAlert(false);
    Settle();
    EXPECT_EQ(Utf8(layout->GetAlertMessage()).rfind("2 of 3 copies", 0), 0u);
    drive->InsertBlankMedia();
    layout->ClearAlert(false);
    Settle();
    EXPECT_EQ(Utf8(layout->GetAlertMessage()), "The audio CD was burned successfully.");
    layout->ClearAlert(false);
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_EQ(drive->GetCopyFolders().size(), 3u);
    EXPECT_NE(ReadAll(dir_ / "drive" / "Copy 3" / "toc.txt").find("DISC TITLE \"Mine\""), std::string::npos);

    // Cancel at the prompt ends the burn.
    auto again = Drive(2);
    again->InsertBlankMedia();
    layout->BurnAudioToCD(again);
    Settle();
    // The prompt can be cancelled, and ClearAlert(true) is that answer; false stands for OK.
    ASSERT_TRUE(layout->IsAlertOKCancel());
    layout->ClearAlert(true);
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_FALSE(layout->IsBusy());
    EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked((dir_ / "drive").string()));
}

TEST_F(CDBurn, ALayoutWithoutAnyNameIsBurnedAsAudioCD)
{
    auto source = Source(u"src", 5 * 44100, 44100, true);
    boost::intrusive_ptr<CDDocument> layout = CDDocument::Create(new app::AssetSpecifier(u""));
    app::DocumentManager::Get().AddDocuments({layout});
    layout->AddCDTracksFromDocuments({source}, -1, false);
    // Layouts from CreateNew carry a name, which would become the title. This makes sure the
    // fallback is really reached.
    ASSERT_TRUE(layout->GetCDAsset()->GetDisplayName(false).empty());
    layout->BurnAudioToCD(Drive());
    Settle();
    EXPECT_NE(ReadAll(dir_ / "drive" / "Copy 1" / "toc.txt").find("DISC TITLE \"Audio CD\""), std::string::npos);
    // The fallback is stored as the disc's title too, not just written to the image.
    EXPECT_EQ(Utf8(layout->GetCDAsset()->GetCDSequence()->GetDiscProperty(hbe::kCDTextID_Title)), "Audio CD");
}

TEST_F(CDBurn, ACancelledConversionReleasesTheDriveAndALaterBurnConvertsAnew)
{
    auto source = Source(u"src", 5 * 48000, 48000, false);
    auto layout = Layout({source});
    auto drive = Drive();
    // Audio at 48 kHz needs converting, so the cancel below arrives in that phase, before anything
    // is written.
    layout->BurnAudioToCD(drive);
    ASSERT_TRUE(layout->IsBusy());
    layout->CancelBusy();
    // CancelBusy is followed by a Settle because the work under way has to wind down before the
    // lock and the burn count are read.
    Settle();
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_FALSE(drive->IsLocked());
    EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked((dir_ / "drive").string()));
    EXPECT_TRUE(drive->GetCopyFolders().empty());

    // The same layout and drive are used again, so anything left held by the cancelled burn would
    // stop this one. The busy text shows that the conversion starts over.
    layout->BurnAudioToCD(drive);
    EXPECT_EQ(Utf8(layout->GetBusyDescription()), "Conforming to Audio CD Format...");
    Settle();
    // One folder in all: the cancelled attempt left none behind.
    EXPECT_EQ(drive->GetCopyFolders().size(), 1u);
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
}

} // namespace
