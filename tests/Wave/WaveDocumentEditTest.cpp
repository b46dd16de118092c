// The edit commands of the waveform document over a generated stereo 48 kHz file with markers, a
// playlist, an XMP packet and a broadcast-wave time reference: what each does to the audio, the
// selection, the markers and the history, the clipboard item of a copy, and multi-delete.
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Undo/MultiUndoer.h"
#include "WaveAnalysisTestSupport.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "hbe/SilenceRenderOperation.h"
#include "zvaudiodsp/nosilence/SilenceParam.h"
#include "zvundo/Action.h"

namespace {

using namespace wavedoctest;
using AudioClipboard = app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>;
using MarkerPtr = boost::intrusive_ptr<hbe::Marker>;

// One second at 48 kHz. Positions and durations in the tests are counted in samples.
constexpr int64_t kFrames = 48000;
// Not zero, so that an offset which should be this value plus a range start differs from either of
// the two alone.
constexpr int64_t kTimeReference = 1000;

/// The generated audio: what AppendAudio wrote.
float Original(int channel, int64_t i) { return float((i + channel * 7) % 200) / 400.0f; }

// Gives each test a fresh document, an active audio clipboard and known preferences. The helpers
// read the document's present state, so the same checks serve after an edit, an undo and a redo.
class WaveEdits : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        app::ClipboardManager::Get().Initialize();
        // Copies go to the active clipboard and ClipboardItem() reads from it, so one has to be
        // chosen before a test copies.
        app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
        document_ = NewDocument(kFrames);
        metadata_ = document_->GetWaveAsset()->GetMetadata();
        // A fatal failure here makes the framework skip the test body, so the tests can use
        // metadata_ without checking it again.
        ASSERT_TRUE(metadata_ && metadata_->GetMarkerContainer() && metadata_->GetXmpMetadata());
        ASSERT_TRUE(metadata_->GetXmpMetadata()->SetBwfTimeOffset(kTimeReference));
        // Without edit crossfades every sample can be checked exactly.
        SetBool(app::kPref_Data_CrossfadeEdits, false);
        SetBool(app::kPref_Data_CrossfadeDeletesAndCuts, false);
        // The settings the tests change start at their defaults, whatever ran before in the process.
        SetBool(app::kPref_Data_LockMarkersToTimeLine, false);
        SetBool(app::kPref_Data_IncludeMarkersInCutCopy, true);
        SetBool(app::kPref_Data_UsePartialDataWhenEffectCanceled, false);
        // Taken last. A new document's history is not empty, and HistorySize() subtracts this
        // number to count a test's own entries.
        entriesAtStart_ = document_->GetUndoer()->size();
    }
    void TearDown() override
    {
        // Work still in the queue refers to the document's audio, so the queue has to run empty
        // before the document is closed and released.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        document_->SetDocumentReadyForClose();
        document_.reset();
        metadata_.reset();
        app::ClipboardManager::Get().Terminate();
        WaveDocumentTest::TearDown();
    }

    // Length 0 makes a cue point, any other length a subclip. The marker goes straight into the
    // container and makes no history entry. The returned pointer is the object the document holds,
    // so a later move shows through it.
    MarkerPtr AddMarker(int64_t start, int64_t length = 0)
    {
        MarkerPtr marker(new hbe::Marker(length ? hbe::kMarkerType_Subclip : hbe::kMarkerType_Cue, u"m", start, length));
        metadata_->GetMarkerContainer()->AddMarkers({marker});
        return marker;
    }
    // Compares pointers, not positions. After an undo it is true only if the very same marker
    // object has come back.
    bool Holds(const MarkerPtr& marker) const
    {
        const hbe::MarkerList all = metadata_->GetMarkerContainer()->GetAllMarkers();
        return std::find(all.begin(), all.end(), marker) != all.end();
    }
    static void SetBool(const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, key, value, nullptr, kFile);
    }

    /// Runs the command and waits until its job, if any, has ended and been handled.
    void Run(const std::function<void()>& command)
    {
        command();
        // An idle queue is not enough, as the document may not have handled the job's end yet, so
        // the asset must have no current job either. A fatal failure here leaves just this helper;
        // the test that called it goes on.
        ASSERT_TRUE(assettest::PumpUntil([this] {
            return hbe::AsyncQueueManager::IsIdle() && !document_->GetWaveAsset()->GetCurrentProcessingJob(true);
        }));
    }
    std::vector<float> Channel(int channel) const
    {
        // Reads the whole sequence at its present duration, so the size of the result changes with
        // the edits. Both channels are read and one is returned.
        const auto sequence = document_->GetWaveAsset()->GetAudioSourceSequence(false);
        std::vector<std::vector<float>> audio(2, std::vector<float>(size_t(sequence->GetDuration())));
        float* buffers[2] = {audio[0].data(), audio[1].data()};
        EXPECT_TRUE(sequence->GetAudioData(0, sequence->GetDuration(), 2, buffers, false));
        return audio[size_t(channel)];
    }
    /// Entries made since the set-up.
    size_t HistorySize() const { return document_->GetUndoer()->size() - entriesAtStart_; }
    zvcore::UTF16String NewestEntry() const
    {
        // With nothing left to undo there is no action, and the name is empty.
        const auto action = document_->GetUndoer()->CouldUndoAction();
        return action ? action->GetActionString() : u"";
    }
    void Select(int64_t left, int64_t length) { document_->SetTimeSelection(left, length, app::kCTISync_Always, true); }
    void ExpectSelection(int64_t left, int64_t length) const
    {
        EXPECT_EQ(document_->GetSelectionLeft(), left);
        EXPECT_EQ(document_->GetSelectionLength(), length);
    }
    app::AudioAndMetadataClipboardInfo ClipboardItem() const
    {
        // A missing active clipboard, or one of another kind, gives an empty item instead of a
        // null access, so a test can simply look at `audio`.
        auto* clipboard = dynamic_cast<AudioClipboard*>(app::ClipboardManager::Get().GetActiveAudioClipboard().get());
        return clipboard ? clipboard->GetItem() : app::AudioAndMetadataClipboardInfo();
    }

    WaveDocumentPtr document_;
    boost::intrusive_ptr<app::Metadata> metadata_;
    size_t entriesAtStart_ = 0;
};

TEST_F(WaveEdits, WithoutSelectionInvertAndCopyTakeTheWholeFileAndTheOthersStartNothing)
{
    // The four commands need a selection. They run one after the other on the same document, so a
    // change made by one of them would also show in the checks of the next.
    for (auto command : {&app::WaveDocument::Silence, &app::WaveDocument::Delete, &app::WaveDocument::Cut,
                         &app::WaveDocument::Crop}) {
        Run([&] { ((*document_).*command)(); });
        EXPECT_EQ(HistorySize(), 0u);
        EXPECT_EQ(document_->GetDuration(), kFrames);
        ExpectSelection(0, 0);
    }
    EXPECT_TRUE(ClipboardItem().audio.empty()) << "a cut without selection copies nothing";

    Run([&] { document_->Copy(); });
    // Copy selects what it copied, here the whole file.
    ExpectSelection(0, kFrames);
    EXPECT_EQ(HistorySize(), 0u) << "a copy makes no history entry";
    EXPECT_EQ(hbe::GetSelectionLength(ClipboardItem().audio), kFrames);

    // Copy left the whole file selected. Without clearing that, Invert would not be tested without
    // a selection.
    document_->RemoveTimeSelection(false);
    Run([&] { document_->Invert(); });
    ExpectSelection(0, kFrames);
    EXPECT_EQ(NewestEntry(), u"Invert");
    const std::vector<float> left = Channel(0), right = Channel(1);
    EXPECT_FLOAT_EQ(left[123], -Original(0, 123));
    EXPECT_FLOAT_EQ(right[kFrames - 1], -Original(1, kFrames - 1));
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_FLOAT_EQ(Channel(0)[123], Original(0, 123));
}

TEST_F(WaveEdits, SilenceOfTheSelectedChannelKeepsTheOtherAndTheSelection)
{
    Select(1000, 500);
    // Takes channel 1 out of the selection, which leaves channel 0 as the one to be silenced.
    ASSERT_TRUE(document_->SelectChannel(1, false));
    Run([&] { document_->Silence(); });
    EXPECT_EQ(NewestEntry(), u"Silence");
    ExpectSelection(1000, 500);
    const std::vector<float> left = Channel(0), right = Channel(1);
    EXPECT_EQ(left[1000], 0.0f);
    // The selection ends before sample 1500: 1499 is the last silent sample and 1500 the first
    // that is kept.
    EXPECT_EQ(left[1499], 0.0f);
    EXPECT_FLOAT_EQ(left[1500], Original(0, 1500));
    EXPECT_FLOAT_EQ(right[1200], Original(1, 1200));
    EXPECT_EQ(document_->GetDuration(), kFrames);
}

TEST_F(WaveEdits, InsertSilenceSelectsTheSilenceAndMovesLaterMarkersUnlessLocked)
{
    const MarkerPtr atStart = AddMarker(500), later = AddMarker(2000);
    // Without a selection the silence goes in at the play position.
    document_->SetPlayPosition(500, true);
    Run([&] { document_->InsertSilence(1000); });
    EXPECT_EQ(NewestEntry(), u"Insert Silence");
    EXPECT_EQ(document_->GetDuration(), kFrames + 1000);
    ExpectSelection(500, 1000);
    std::vector<float> left = Channel(0);
    EXPECT_TRUE(std::all_of(left.begin() + 500, left.begin() + 1500, [](float v) { return v == 0.0f; }));
    // The sample that was at 500 now follows the 1000 silent ones. The marker at 2000 moves by the
    // same 1000.
    EXPECT_FLOAT_EQ(left[1500], Original(0, 500));
    EXPECT_EQ(atStart->GetStart(), 500) << "a point at the insertion stays before the silence";
    EXPECT_EQ(later->GetStart(), 3000);

    // Over a selection the selected samples are replaced.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(later->GetStart(), 2000);
    Select(500, 200);
    // 200 samples go and 1000 come in, a net gain of 800: the marker at 2000 moves to 2800, and
    // the audio goes on with source sample 700 at position 1500.
    Run([&] { document_->InsertSilence(1000); });
    EXPECT_EQ(document_->GetDuration(), kFrames + 800);
    ExpectSelection(500, 1000);
    EXPECT_FLOAT_EQ(Channel(0)[1500], Original(0, 700));
    EXPECT_EQ(later->GetStart(), 2800);

    // The undo also brings back the selection 500, 200, so the insertion below replaces the same
    // 200 samples and adds 800 again.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    SetBool(app::kPref_Data_LockMarkersToTimeLine, true);
    Run([&] { document_->InsertSilence(1000); });
    EXPECT_EQ(document_->GetDuration(), kFrames + 800);
    EXPECT_EQ(later->GetStart(), 2000) << "locked markers keep their times";
}

// Delete, cut and crop of (10000, 1000) over both channels or the first, with markers locked to
// the time line or not.
TEST_F(WaveEdits, DeleteCutAndCropFollowTheChannelsAndTheLock)
{
    enum class Edit { Delete, Cut, Crop };
    struct Case {
        Edit edit;
        bool allChannels;
        bool locked;
        // Only an edit over both channels can change the length: 48000 - 1000 for delete and cut,
        // 1000 for crop. With one channel left out, the other one keeps the duration at 48000.
        int64_t duration;
        // After a delete or cut over both channels the selection is empty at 10000. Over one
        // channel, delete keeps the range selected while cut still empties it.
        int64_t selectionLeft, selectionLength;
        // Where the markers at 10500 (inside), 20000 (after) and 47500 (in the last 1000) end up;
        // -1 when deleted.
        int64_t inside, after, nearEnd;
        const char16_t* entry;
    };
    // Unlocked markers move with the audio: after a delete 20000 becomes 19000 and 47500 becomes
    // 46500, and after a crop 10500 becomes 500. Locked ones keep their time and are deleted when
    // the audio no longer reaches them: 47500 lies beyond 47000, and after a crop even 10500 lies
    // beyond 1000. With one channel the length stays, so the markers do too.
    const Case cases[] = {
        {Edit::Delete, true, false, 47000, 10000, 0, -1, 19000, 46500, u"Delete Audio"},
        {Edit::Delete, true, true, 47000, 10000, 0, 10500, 20000, -1, u"Delete Audio"},
        {Edit::Delete, false, false, 48000, 10000, 1000, 10500, 20000, 47500, u"Delete Audio"},
        {Edit::Delete, false, true, 48000, 10000, 1000, 10500, 20000, 47500, u"Delete Audio"},
        {Edit::Cut, true, false, 47000, 10000, 0, -1, 19000, 46500, u"Cut Audio"},
        {Edit::Cut, true, true, 47000, 10000, 0, 10500, 20000, -1, u"Cut Audio"},
        {Edit::Cut, false, false, 48000, 10000, 0, 10500, 20000, 47500, u"Cut Audio"},
        {Edit::Cut, false, true, 48000, 10000, 0, 10500, 20000, 47500, u"Cut Audio"},
        {Edit::Crop, true, false, 1000, 0, 1000, 500, -1, -1, u"Crop Audio"},
        {Edit::Crop, true, true, 1000, 0, 1000, -1, -1, -1, u"Crop Audio"},
        {Edit::Crop, false, false, 48000, 10000, 1000, 10500, 20000, 47500, u"Crop Audio"},
        {Edit::Crop, false, true, 48000, 10000, 1000, 10500, 20000, 47500, u"Crop Audio"},
    };
    // Added once for all rows. Each row therefore depends on the undo of the row before having
    // brought back these same three objects at their old positions.
    const MarkerPtr inside = AddMarker(10500), after = AddMarker(20000), nearEnd = AddMarker(47500);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edit " << int(c.edit) << ", all channels " << c.allChannels
                                        << ", locked " << c.locked);
        SetBool(app::kPref_Data_LockMarkersToTimeLine, c.locked);
        // The row before may have left a channel out, and undoing its edit is not relied on to
        // select it again.
        ASSERT_TRUE(document_->SelectAllChannels(true));
        if (!c.allChannels) {
            ASSERT_TRUE(document_->SelectChannel(1, false));
        }
        Select(10000, 1000);
        // The row before left its entry undone, which this edit drops: one new entry in effect.
        const auto before = document_->GetUndoer()->CouldUndoAction();
        Run([&] {
            switch (c.edit) {
            case Edit::Delete: document_->Delete(); break;
            case Edit::Cut: document_->Cut(); break;
            case Edit::Crop: document_->Crop(); break;
            }
        });
        ASSERT_TRUE(document_->GetUndoer()->CouldUndoAction());
        // The number of entries cannot show the edit, because the new entry takes the place of the
        // undone one. Comparing the actions themselves does.
        ASSERT_NE(document_->GetUndoer()->CouldUndoAction(), before);
        EXPECT_EQ(NewestEntry(), c.entry);
        EXPECT_EQ(document_->GetDuration(), c.duration);
        ExpectSelection(c.selectionLeft, c.selectionLength);
        const std::vector<float> left = Channel(0), right = Channel(1);
        // A crop to 10000 puts that sample first. A delete or cut joins sample 11000 at position
        // 10000. With one channel edited, the other must still have its own audio inside the
        // range.
        if (c.edit == Edit::Crop && c.allChannels)
            EXPECT_FLOAT_EQ(left[0], Original(0, 10000));
        else if (c.allChannels)
            EXPECT_FLOAT_EQ(left[10000], Original(0, 11000));
        else
            EXPECT_FLOAT_EQ(right[10500], Original(1, 10500)) << "the unselected channel is untouched";
        for (auto [marker, expected] : {std::pair{inside, c.inside}, {after, c.after}, {nearEnd, c.nearEnd}}) {
            EXPECT_EQ(Holds(marker), expected != -1);
            if (expected != -1) {
                EXPECT_EQ(marker->GetStart(), expected);
            }
        }

        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(document_->GetDuration(), kFrames);
        ExpectSelection(10000, 1000);
        EXPECT_FLOAT_EQ(Channel(0)[10500], Original(0, 10500));
        EXPECT_TRUE(Holds(inside) && Holds(after) && Holds(nearEnd));
        EXPECT_EQ(inside->GetStart(), 10500);
        EXPECT_EQ(after->GetStart(), 20000);
        EXPECT_EQ(nearEnd->GetStart(), 47500);
        // Redo must arrive at the same result as the edit did. The undo after it gives the next
        // row the untouched file.
        ASSERT_TRUE(document_->GetUndoer()->Redo());
        EXPECT_EQ(document_->GetDuration(), c.duration);
        ExpectSelection(c.selectionLeft, c.selectionLength);
        EXPECT_EQ(Holds(after), c.after != -1);
        ASSERT_TRUE(document_->GetUndoer()->Undo());
    }
}

TEST_F(WaveEdits, EditsAtTheFilesEdgesKeepTheRestExactWithCrossfadesOn)
{
    // With crossfades on, an edge has no audio on one side to join: what is kept stays exact.
    SetBool(app::kPref_Data_CrossfadeEdits, true);
    SetBool(app::kPref_Data_CrossfadeDeletesAndCuts, true);
    enum class Edit { Delete, Cut, Crop };
    struct Case {
        const char* name;
        Edit edit;
        int64_t left, length; // the selection
        // The kept range is half open: deleting the tail keeps samples 0 up to, but not including,
        // 47000.
        int64_t keptFrom, keptTo; // the source range the result must equal
    };
    // A crop makes no join even inside the file, since both neighbours of the range are dropped,
    // so its samples must stay exact as well.
    const Case cases[] = {
        {"delete the head", Edit::Delete, 0, 1000, 1000, kFrames},
        {"delete the tail", Edit::Delete, kFrames - 1000, 1000, 0, kFrames - 1000},
        {"cut the head", Edit::Cut, 0, 1000, 1000, kFrames},
        {"cut the tail", Edit::Cut, kFrames - 1000, 1000, 0, kFrames - 1000},
        {"crop to the head", Edit::Crop, 0, 1000, 0, 1000},
        {"crop to the tail", Edit::Crop, kFrames - 1000, 1000, kFrames - 1000, kFrames},
        {"crop inside", Edit::Crop, 5000, 1000, 5000, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.left, c.length);
        Run([&] {
            switch (c.edit) {
            case Edit::Delete: document_->Delete(); break;
            case Edit::Cut: document_->Cut(); break;
            case Edit::Crop: document_->Crop(); break;
            }
        });
        // Has to hold before the samples are compared, as the loop takes its bounds from the audio
        // and not from the expected range.
        ASSERT_EQ(document_->GetDuration(), c.keptTo - c.keptFrom);
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<float> now = Channel(channel);
            // Compared exactly, without a float tolerance, so that even a slight fade is noticed.
            // The first difference ends the test instead of filling the log with thousands of
            // lines.
            for (int64_t i = 0; i < int64_t(now.size()); ++i)
                ASSERT_EQ(now[size_t(i)], Original(channel, c.keptFrom + i)) << channel << ":" << i;
        }
        ASSERT_TRUE(document_->GetUndoer()->Undo());
    }
}

TEST_F(WaveEdits, CopyCarriesTheRangesMarkersPlaylistItemsAndTimeReference)
{
    // The copied range is [1000, 3000).
    const MarkerPtr pointAtEnd = AddMarker(3000), covers = AddMarker(500, 3500), reachesOut = AddMarker(1500, 2000),
                    reachesIn = AddMarker(800, 400), inside = AddMarker(1200, 100), before = AddMarker(999);
    // Two items with different loop counts, of which one refers to a marker that will not be
    // copied; the count shows later which of them survived.
    metadata_->GetPlayList().AddPlayListItems({new hbe::PlayListItem(reachesOut, 2), new hbe::PlayListItem(covers, 1)},
                                              -1);
    Select(1000, 2000);
    Run([&] { document_->Copy(); });
    app::AudioAndMetadataClipboardInfo item = ClipboardItem();
    ASSERT_EQ(item.audio.size(), 2u);
    for (const auto& [channel, audio] : item.audio) {
        EXPECT_EQ(audio.GetSampleRate(), 48000);
        EXPECT_EQ(audio.GetLength(), 2000);
        float first = 0.0f;
        audio.ReadSamples(0, 1, &first);
        EXPECT_FLOAT_EQ(first, Original(int(channel), 1000));
    }
    struct Span {
        int64_t start, length;
        bool operator==(const Span&) const = default;
    };
    // Subclips that reach over an edge are clipped: 800 to 1200 becomes {0, 200}, and 1500 to 3500
    // becomes {500, 1500}. The one at 1200 fits and becomes {200, 100}. A point exactly at the
    // end, 3000, is still taken as {2000, 0}, while the point at 999 and the subclip covering the
    // range on both sides are left out.
    std::vector<Span> spans;
    for (const MarkerPtr& marker : item.markers) {
        EXPECT_FALSE(marker == pointAtEnd || marker == reachesOut || marker == reachesIn || marker == inside)
            << "copies, not the file's markers";
        spans.push_back({marker->GetStart(), marker->GetLength()});
    }
    // In the order the file holds them, relative to the range start.
    EXPECT_EQ(spans, (std::vector<Span>{{0, 200}, {200, 100}, {500, 1500}, {2000, 0}}));
    ASSERT_EQ(item.playListItems.size(), 1u) << "only items whose marker was copied";
    // The item must refer to the copy of the marker, which is the third in the list, and not to
    // the marker in the file.
    EXPECT_EQ(item.playListItems[0]->GetMarker(), item.markers[2]);
    EXPECT_EQ(item.playListItems[0]->GetNumLoops(), 2u);
    EXPECT_FALSE(item.xmp) << "a part of the file carries no XMP";
    EXPECT_TRUE(item.hasBwfOffset);
    // The file's reference moved by the start of the range: 1000 + 1000 = 2000.
    EXPECT_EQ(item.bwfOffset, kTimeReference + 1000);
    EXPECT_FALSE(item.spectral);
    EXPECT_EQ(item.sampleType, pliox::kAudioSampleType_32BitFloat);
    EXPECT_EQ(reachesOut->GetStart(), 1500) << "the file's markers stay";

    // The whole file over all channels carries a copy of the XMP packet.
    Select(0, kFrames);
    Run([&] { document_->Copy(); });
    item = ClipboardItem();
    ASSERT_TRUE(item.xmp);
    // Different pointers, so a later change to the file's packet does not reach the clipboard
    // through a shared object.
    EXPECT_NE(item.xmp, metadata_->GetXmpMetadata());
    int64_t offset = 0;
    EXPECT_TRUE(item.xmp->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, kTimeReference);
    // The whole file contains all six markers, including the subclip that was left out when it
    // covered the smaller range.
    EXPECT_EQ(item.markers.size(), 6u);
    // ... but not with a channel left out.
    ASSERT_TRUE(document_->SelectChannel(0, false));
    Run([&] { document_->Copy(); });
    item = ClipboardItem();
    EXPECT_FALSE(item.xmp);
    EXPECT_EQ(item.audio.size(), 1u);
    // The remaining channel keeps its own number as the key; it is not renumbered to 0.
    EXPECT_EQ(item.audio.count(1), 1u);
    ASSERT_TRUE(document_->SelectAllChannels(true));

    // Without markers in cut and copy: no markers, items or time reference.
    SetBool(app::kPref_Data_IncludeMarkersInCutCopy, false);
    Select(1000, 2000);
    Run([&] { document_->Copy(); });
    item = ClipboardItem();
    EXPECT_EQ(item.audio.size(), 2u);
    EXPECT_TRUE(item.markers.empty() && item.playListItems.empty());
    EXPECT_FALSE(item.hasBwfOffset);
    EXPECT_EQ(item.bwfOffset, 0);
}

TEST_F(WaveEdits, ACopyWithoutAnAudioClipboardLeavesTheClipboardsAlone)
{
    app::ClipboardManager& manager = app::ClipboardManager::Get();
    // No audio clipboard is at this index, so the copy finds no place for its result. The loop
    // below checks indices 0 to 4.
    manager.SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(7));
    Select(1000, 2000);
    Run([&] { document_->Copy(); });
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(manager.GetAudioClipboard(app::ClipboardManager::ClipboardIndex(i))->Empty());
    EXPECT_TRUE(manager.GetMultitrackClipboard()->Empty());

    // A cut still removes the audio.
    Run([&] { document_->Cut(); });
    // The copy kept the selection, so the cut removes those 2000 samples although they cannot be
    // stored.
    EXPECT_EQ(document_->GetDuration(), kFrames - 2000);
    EXPECT_EQ(NewestEntry(), u"Cut Audio");
}

TEST_F(WaveEdits, ACutTakesTheRangeItCopiedWhateverTheSelectionBecame)
{
    Select(10000, 1000);
    // Called directly and not through Run(), which would wait for the copy and leave no time to
    // change the selection in between.
    document_->Cut();
    Select(30000, 500); // while the copy runs
    ASSERT_TRUE(assettest::PumpUntil([this] {
        return hbe::AsyncQueueManager::IsIdle() && !document_->GetWaveAsset()->GetCurrentProcessingJob(true);
    }));
    EXPECT_EQ(document_->GetDuration(), kFrames - 1000);
    // The cut puts the selection where its own range began and gives up the one made meanwhile.
    ExpectSelection(10000, 0);
    EXPECT_FLOAT_EQ(Channel(0)[10000], Original(0, 11000));
    // Source sample 30000 has moved down by the 1000 that were cut, which shows that the later
    // selection was not removed.
    EXPECT_FLOAT_EQ(Channel(0)[29000], Original(0, 30000));
    const app::AudioAndMetadataClipboardInfo item = ClipboardItem();
    ASSERT_EQ(item.audio.size(), 2u);
    EXPECT_EQ(item.audio.at(0).GetLength(), 1000);
    float first = 0.0f;
    item.audio.at(0).ReadSamples(0, 1, &first);
    EXPECT_FLOAT_EQ(first, Original(0, 10000));
}

TEST_F(WaveEdits, MultiDeleteRemovesTheUnionOfItsRangesInOneEntry)
{
    dsp::nosilence::SilenceParam ranges;
    ranges.sampleRate = 48000.0f;
    ranges.analysis.push_back({0, kFrames, -60.0});
    ranges.marginMs = 10.0f; // 480 samples
    ranges.leaveMargin = true;
    // With the margin, the range of 480 samples is no longer than what must stay, so it is left
    // whole. From the range of 1000, 240 stay at each end and the 520 from 10240 up to 10760 go.
    ranges.ranges = {{5000, 480}, {10000, 1000}};
    const MarkerPtr later = AddMarker(20000);

    Select(4000, 10000);
    Run([&] { document_->MultiDelete(u"Delete Silence", &ranges, nullptr, 0, -1); });
    ASSERT_EQ(HistorySize(), 1u);
    EXPECT_EQ(NewestEntry(), u"Delete Silence");
    EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionType(), u"A;Delete");
    EXPECT_EQ(document_->GetDuration(), kFrames - 520);
    // The selection shrinks by what was removed inside it, from 10000 to 9480.
    ExpectSelection(4000, 10000 - 520);
    const std::vector<float> left = Channel(0);
    EXPECT_FLOAT_EQ(left[10239], Original(0, 10239));
    EXPECT_FLOAT_EQ(left[10240], Original(0, 10760)) << "520 go, 240 in from the range start";
    EXPECT_EQ(later->GetStart(), 20000 - 520);
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(document_->GetDuration(), kFrames);
    EXPECT_EQ(later->GetStart(), 20000);

    // Ranges from a script: out of order, overlapping, past the end; without a margin.
    ranges.leaveMargin = false;
    // Cut to the file and merged, these give 0 to 100, 1000 to 1700 and 47800 to 48000, so 100 +
    // 700 + 200 = 1000 samples go. The overlap counts once, and the range past the end and the
    // empty one add nothing.
    ranges.ranges = {{47800, 1000}, {1200, 500}, {1000, 500}, {-100, 200}, {60000, 10}, {3000, 0}};
    Run([&] { document_->MultiDelete(u"Script", &ranges, nullptr, 0, kFrames); });
    EXPECT_EQ(document_->GetDuration(), kFrames - 200 - 700 - 100);
    ExpectSelection(0, kFrames - 1000);
    EXPECT_FLOAT_EQ(Channel(0)[0], Original(0, 100));
    // The join after 1000 to 1700 sits at 900, as the 100 samples at the head are gone too.
    EXPECT_FLOAT_EQ(Channel(0)[900], Original(0, 1700));
    // Only the 800 samples removed ahead of the marker move it; the 200 at the end do not.
    EXPECT_EQ(later->GetStart(), 20000 - 800);
    ASSERT_TRUE(document_->GetUndoer()->Undo());

    // With markers locked, the markers in as many samples at the end as go are deleted.
    SetBool(app::kPref_Data_LockMarkersToTimeLine, true);
    const MarkerPtr tail1 = AddMarker(kFrames - 100), tail2 = AddMarker(kFrames - 900), kept = AddMarker(kFrames - 1100);
    // The margin is still off, so 1000 samples go and the audio ends at 47000. The markers at
    // 47900 and 47100 are deleted, and the one at 46900 stays.
    ranges.ranges = {{1000, 500}, {3000, 500}};
    Run([&] { document_->MultiDelete(u"Locked", &ranges, nullptr, 0, kFrames); });
    EXPECT_EQ(document_->GetDuration(), kFrames - 1000);
    EXPECT_FALSE(Holds(tail1));
    EXPECT_FALSE(Holds(tail2));
    EXPECT_TRUE(Holds(kept));
    EXPECT_EQ(later->GetStart(), 20000);
    ASSERT_TRUE(document_->GetUndoer()->Undo());

    // Nothing longer than the margin: no entry. No analysis, or no ranges: nothing at all.
    const size_t entries = HistorySize();
    ranges.leaveMargin = true;
    // Neither range is longer than the 480 samples of the margin, so nothing is left to remove.
    ranges.ranges = {{1000, 480}, {2000, 100}};
    Run([&] { document_->MultiDelete(u"Nothing", &ranges, nullptr, 0, kFrames); });
    ranges.analysis.clear();
    // This range is far longer than the margin, so the missing analysis alone can be what stops
    // the command.
    ranges.ranges = {{1000, 5000}};
    Run([&] { document_->MultiDelete(u"Nothing", &ranges, nullptr, 0, kFrames); });
    Run([&] { document_->MultiDelete(u"Nothing", nullptr, nullptr, 0, kFrames); });
    EXPECT_EQ(HistorySize(), entries);
    EXPECT_EQ(document_->GetDuration(), kFrames);
}

TEST_F(WaveEdits, AnEditThatRenderedNothingMakesNoEntry)
{
    app::WaveDocument::ChannelGroup group;
    document_->GetChannelGroupForAllChannels(group);
    // Start kFrames and length 0: the operation runs to its end with success but has no sample to
    // render.
    boost::intrusive_ptr<hbe::AsyncOperation> operation(new hbe::SilenceRenderOperation(
        u"Silencing...", u"Silence", document_->GetWaveAsset()->GetAudioSourceSequence(false), group, kFrames, 0));
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    ASSERT_TRUE(document_->CheckAsyncOperationResult(operation, true));
    // Called by hand with a result that passed the check above. The handler itself has to notice
    // that there is nothing to put in, or it would add an empty entry to the history.
    document_->OnSilenceProcessComplete(operation);
    EXPECT_EQ(HistorySize(), 0u);
    EXPECT_EQ(document_->GetDuration(), kFrames);
}

TEST_F(WaveEdits, ASilenceOrInsertCancelledWithItsPartialDataKeptPutsInOnlyWhatWasRendered)
{
    SetBool(app::kPref_Data_UsePartialDataWhenEffectCanceled, true);
    const MarkerPtr later = AddMarker(30000);
    struct Case {
        const char* name;
        int64_t left, length; // the selection
        std::function<void()> command;
    };
    const Case cases[] = {
        {"silence", 1000, 20000, [&] { document_->Silence(); }},
        {"insert silence in place of 200 samples", 500, 200, [&] { document_->InsertSilence(1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.left, c.length);
        boost::intrusive_ptr<hbe::AsyncOperation> job;
        {
            // Cancelled while it waits for a worker: the job ends with nothing rendered.
            const waveanalysistest::HeldWorkers held;
            c.command();
            // Fetched while the workers are held, since the asset no longer offers the job as
            // current once it has ended and its outcome is needed below.
            job = document_->GetWaveAsset()->GetCurrentProcessingJob(true);
            ASSERT_TRUE(job);
            document_->CancelBusy();
        }
        // The workers are free again at the end of the block above. The empty command just waits
        // until the cancelled job has been handled.
        Run([] {});
        ASSERT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
        ASSERT_TRUE(document_->CheckAsyncOperationResult(job, true)) << "the partial data is to be kept";
        // Nothing was rendered, so nothing is put in and nothing taken out.
        EXPECT_EQ(HistorySize(), 0u);
        EXPECT_EQ(document_->GetDuration(), kFrames);
        const std::vector<float> left = Channel(0);
        // The first and last samples of the selection and the one after it: a silence, a removal
        // or a shift by the insertion would show at one of them.
        for (const int64_t i : {c.left, c.left + c.length - 1, c.left + c.length})
            EXPECT_FLOAT_EQ(left[size_t(i)], Original(0, i)) << i;
        // Had the insertion gone through, 1000 samples in place of 200 would have moved this
        // marker to 30800.
        EXPECT_EQ(later->GetStart(), 30000);
    }
}

} // namespace
