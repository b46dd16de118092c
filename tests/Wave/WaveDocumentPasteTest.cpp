// Paste from the active audio clipboard: the audio converted to the document's rate and selected
// channels first, then put in at the selection with its markers and playlist items; paste into a
// new document.
#include <gtest/gtest.h>

#include "PasteTestSupport.h"
#include "hbe/MixPasteRenderOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "Transport/Transport.h"
#include "hbe/iXMLTrack.h"
#include "zvplayer/Player.h"

namespace {

using namespace pastetest;

// A paste from an empty clipboard has to be a complete no-op. Duration, samples, history and
// selection are each compared, because a paste that pushed an empty undo entry or collapsed the
// selection would still leave the audio looking right.
TEST_F(PasteTest, AnEmptyClipboardOffersNothingAndPastesNothing)
{
    WaveDocumentPtr document = Document(2, 48000, 1000);
    Select(document, 100, 50);
    const std::vector<float> before = Channel(document, 0);

    EXPECT_FALSE(document->CanPaste());
    EXPECT_FALSE(app::WaveDocument::CanPasteToNew());
    Run(document, [&] { document->Paste(); });

    EXPECT_EQ(document->GetDuration(), 1000);
    EXPECT_EQ(Channel(document, 0), before);
    EXPECT_EQ(HistorySize(document), 0u);
    ExpectSelection(document, 100, 50);

    // Another clipboard holding audio does not make the active one pastable.
    Fill(1, Item(ConstantAudio(2, 10, 48000)));
    EXPECT_FALSE(document->CanPaste());
    // The same kind of item, now in clipboard 0, the active one, is enough to turn both queries
    // true; neither a selection change nor a new document is needed in between.
    Fill(0, Item(ConstantAudio(2, 10, 48000)));
    EXPECT_TRUE(document->CanPaste());
    EXPECT_TRUE(app::WaveDocument::CanPasteToNew());
}

// One row of the table: the document and its selection, the clipboard audio, two preferences, then
// the outcome. The last three fields are written out as literals and not worked out from the
// inputs, so the table states the rules for rate, shift and locking on its own.
struct PasteCase {
    // Becomes part of the test's name through the lambda at the end of the table, so gtest needs
    // it to be unique and made of letters, digits and underscores.
    const char* name;
    int channels;           // of the document
    int32_t rate;           // of the document
    int64_t frames;         // in the document
    // A zero-based index. With one channel selected the paste may not change the document's
    // length, since the other channels have to stay aligned with it.
    int onlyChannel;        // the one channel selected, or -1 for all
    int64_t left, length;   // the time selection
    int clipChannels;
    // When this differs from the document's rate, the test also moves the second clipboard marker,
    // loosens the sample tolerance and skips the edges of the pasted audio.
    int32_t clipRate;
    int64_t clipFrames;
    bool includeMarkers;    // "IncludeMarkersInCutCopy"
    bool locked;            // "LockMarkersToTimeLine"
    // Counted at the document's rate, after conversion: 96000 clipboard frames at 48000 become
    // 88200 in a document at 44100.
    int64_t pasted;         // length of the audio put in
    // Compared as a whole vector, so order and count matter as well as the positions.
    std::vector<int64_t> markers; // marker starts afterwards
    // Either 0 or 1. The clipboard holds two items, but the second refers to a marker outside the
    // copied ones and must be dropped in each case.
    size_t items;           // playlist items afterwards
};

// The document holds a marker at 800 (when it has audio); the clipboard markers at 10 and at
// 150 (at 48000 for the rate case), the first played three times by an item, and an item of a
// marker that was not copied.
class Paste : public PasteTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Paste, PutsTheAudioMarkersAndItemsInAndUndoTakesThemOut)
{
    const PasteCase& c = GetParam();
    // The clipboard is filled directly below, without a copy, and holds its markers whatever this
    // preference says. A row with it off therefore shows that the paste itself leaves them out.
    SetBool(app::kPref_Data_IncludeMarkersInCutCopy, c.includeMarkers);
    SetBool(app::kPref_Data_LockMarkersToTimeLine, c.locked);
    WaveDocumentPtr document = Document(c.channels, c.rate, c.frames);
    if (c.frames > 0)
        Markers(document)->AddMarkers({NewMarker(800)});
    if (c.onlyChannel >= 0) {
        // Deselecting all channels first leaves exactly one selected afterwards; selecting a
        // channel alone would add it to those already selected.
        ASSERT_TRUE(document->SelectAllChannels(false));
        ASSERT_TRUE(document->SelectChannel(c.onlyChannel, true));
    }
    Select(document, c.left, c.length);

    // Channel ch of this audio holds 0.5 + 0.1 * (ch + 1), that is 0.6 on the left and 0.7 on the
    // right, so swapped, averaged and duplicated channels can be told apart.
    app::AudioAndMetadataClipboardInfo item = Item(ConstantAudio(c.clipChannels, c.clipFrames, c.clipRate, 0.5f));
    const MarkerPtr first = NewMarker(10, 0, u"first");
    // For the rate case the marker sits one second in, where scaling is plain to see: 48000
    // becomes 44100, and with the paste at 300 it lands on 44400. Otherwise 150 keeps it within
    // the 200 pasted frames.
    const MarkerPtr second = NewMarker(c.clipRate != c.rate ? 48000 : 150, 0, u"second");
    item.markers = {first, second};
    // The first item refers to the same marker object as item.markers, so the paste has to
    // redirect it to the marker it adds to the document.
    item.playListItems = {new hbe::PlayListItem(first, 3), new hbe::PlayListItem(NewMarker(20), 1)};
    Fill(0, item);

    // Copies of the samples, taken before the paste, serve twice: for the parts the paste must not
    // touch and for the state after undo.
    std::vector<std::vector<float>> before;
    for (int ch = 0; ch < c.channels; ++ch)
        before.push_back(Channel(document, ch));
    const std::vector<int64_t> markersBefore = MarkerStarts(document);

    Run(document, [&] { document->Paste(); });

    // Audio, markers and playlist change together but must share one history entry, otherwise the
    // single Undo further down could not take all of them out.
    ASSERT_EQ(HistorySize(document), 1u);
    EXPECT_EQ(NewestEntry(document), u"Paste Audio");
    // With all channels selected the pasted audio takes the place of the selection: 1000 - 100 +
    // 200 = 1100 in the replacing case. With one channel selected it overwrites in place and the
    // document keeps its 1000 frames.
    const int64_t duration = c.onlyChannel >= 0 ? c.frames : c.frames - c.length + c.pasted;
    EXPECT_EQ(document->GetDuration(), duration);
    // The selection ends up on the pasted audio, so an empty one at 300 grows to 200 frames.
    ExpectSelection(document, c.left, c.pasted);
    EXPECT_EQ(MarkerStarts(document), c.markers);
    EXPECT_EQ(PlayList(document).Size(), c.items);
    if (c.items) {
        const ItemPtr pasted = *PlayList(document).GetItemsBegin();
        EXPECT_EQ(pasted->GetNumLoops(), 3);
        EXPECT_EQ(pasted->GetMarker()->GetName(), u"first");
        EXPECT_NE(pasted->GetMarker(), first); // a clone, never the clipboard's own
    }
    // The paste at 300 puts this marker at 310 in the document. Were the object shared, it would
    // have moved here too, and a second paste would start from the wrong place.
    EXPECT_EQ(first->GetStart(), 10); // the clipboard's markers stay as copied
    EXPECT_TRUE(ClipboardAt(0)->GetItem().markers[0] == first);

    // Kept for the redo check, which has to bring back these exact samples, the converted ones
    // included.
    std::vector<std::vector<float>> after;
    for (int ch = 0; ch < c.channels; ++ch) {
        after.push_back(Channel(document, ch));
        const bool touched = c.onlyChannel < 0 || c.onlyChannel == ch;
        const std::vector<float>& now = after.back();
        // Fatal on purpose: the loops below index up to this length.
        ASSERT_EQ(int64_t(now.size()), duration) << ch;
        if (!touched) {
            EXPECT_EQ(now, before[size_t(ch)]) << ch;
            continue;
        }
        // Mono goes to every channel, stereo into one channel is averaged.
        const float pastedValue = c.clipChannels == 1 ? 0.5f + 0.1f
                                  : c.onlyChannel >= 0 ? (2 * 0.5f + 0.1f + 0.2f) / 2
                                                       : 0.5f + 0.1f * float(ch + 1);
        // Resampling rings at the edges of constant audio; the middle is the constant.
        const int64_t edge = c.clipRate != c.rate ? 200 : 0;
        // The expected value is 0.6 or 0.7 for stereo onto stereo, 0.6 in both channels for mono,
        // and (0.6 + 0.7) / 2 = 0.65 for stereo into one channel. In the rate case the check runs
        // from 200 up to 88000 of the 88200 frames.
        for (int64_t i = edge; i < c.pasted - edge; ++i)
            ASSERT_NEAR(now[size_t(c.left + i)], pastedValue, c.clipRate != c.rate ? 1e-3 : 1e-6) << ch << " " << i;
        // Compared exactly, so a blend reaching ahead of the paste point or a shift by a single
        // frame fails here.
        for (int64_t i = 0; i < c.left; ++i)
            ASSERT_EQ(now[size_t(i)], before[size_t(ch)][size_t(i)]) << ch << " " << i;
        // Frame i of the old tail moves by the difference of the two lengths. Replacing 300 to 400
        // with 200 frames takes frame 400 to 500; in the one-channel case both lengths are 200 and
        // the tail stays put.
        for (int64_t i = c.left + c.length; i < c.frames; ++i)
            ASSERT_EQ(now[size_t(i - c.length + c.pasted)], before[size_t(ch)][size_t(i)]) << ch << " " << i;
    }

    // One undo has to restore samples, markers, playlist and also the selection as it was before
    // the paste, not the one the paste made.
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(document->GetDuration(), c.frames);
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_EQ(Channel(document, ch), before[size_t(ch)]) << ch;
    EXPECT_EQ(MarkerStarts(document), markersBefore);
    EXPECT_EQ(PlayList(document).Size(), 0u);
    EXPECT_EQ(document->GetSelectionLeft(), c.left);
    EXPECT_EQ(document->GetSelectionLength(), c.length);

    // Redo is compared with the state recorded after the paste, so both directions of the entry
    // are covered by each row.
    ASSERT_TRUE(document->GetUndoer()->Redo());
    EXPECT_EQ(document->GetDuration(), duration);
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_EQ(Channel(document, ch), after[size_t(ch)]) << ch;
    EXPECT_EQ(MarkerStarts(document), c.markers);
    EXPECT_EQ(PlayList(document).Size(), c.items);
    ExpectSelection(document, c.left, c.pasted);
}

// In the replacing row the clipboard markers 10 and 150 land at 310 and 450, and the document's
// marker at 800 goes to 800 - 100 + 200 = 900. When locked, 800 stays and the clipboard's markers
// and items are left out, unless the document is empty and has no timeline to protect.
INSTANTIATE_TEST_SUITE_P(
    Cases, Paste,
    ::testing::Values(
        // Nothing selected: inserted; the document's marker moves behind it.
        PasteCase{"InsertsAtAnEmptySelection", 2, 48000, 1000, -1, 300, 0, 2, 48000, 200, true, false, 200,
                  {310, 450, 1000}, 1},
        PasteCase{"ReplacesTheSelection", 2, 48000, 1000, -1, 300, 100, 2, 48000, 200, true, false, 200,
                  {310, 450, 900}, 1},
        // 48 kHz into 44.1 kHz: 96000 frames become 88200; the markers scale with truncation (10 to 9,
        // 48000 to 44100).
        PasteCase{"ConvertsTheRateFirst", 2, 44100, 1000, -1, 300, 0, 2, 48000, 96000, true, false, 88200,
                  {309, 44400, 800 + 88200}, 1},
        // A stereo clipboard into the left channel: the left alone (the mapping averages), no
        // marker or playlist change.
        PasteCase{"MapsStereoOntoOneSelectedChannel", 2, 48000, 1000, 0, 300, 200, 2, 48000, 200, true, false, 200,
                  {800}, 0},
        PasteCase{"MapsMonoOntoBothChannels", 2, 48000, 1000, -1, 300, 0, 1, 48000, 200, true, false, 200,
                  {310, 450, 1000}, 1},
        // The document's marker still moves with the time edit.
        PasteCase{"LeavesTheMarkersOutWhenCopyTakesNone", 2, 48000, 1000, -1, 300, 0, 2, 48000, 200, false, false, 200,
                  {1000}, 0},
        PasteCase{"KeepsLockedMarkersWhereTheAudioIs", 2, 48000, 1000, -1, 300, 0, 2, 48000, 200, true, true, 200,
                  {800}, 0},
        PasteCase{"AddsMarkersToAnEmptyDocumentEvenWhenLocked", 2, 48000, 0, -1, 0, 0, 2, 48000, 200, true, true, 200,
                  {10, 150}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasteTest, APasteAtTheStartKeepsItsHeadExactWithCrossfadesOn)
{
    SetBool(app::kPref_Data_CrossfadeEdits, true);
    SetBool(app::kPref_Data_CrossfadeDeletesAndCuts, true);
    constexpr int64_t kFrames = 10000, kPasted = 2000;
    // At 48 kHz the edit crossfade is 240 frames: the end of audio put in place of the head still
    // joins the tail, its start joins nothing.
    constexpr int64_t kTrailingFade = 240;
    // With 0 the audio is inserted ahead of everything; with 500 it takes the place of the head.
    // The start of the document is a boundary in both cases, so there is nothing before it to fade
    // from.
    for (const int64_t replaced : {int64_t(0), int64_t(500)}) {
        SCOPED_TRACE(replaced);
        WaveDocumentPtr document = Document(2, 48000, kFrames);
        Select(document, 0, replaced);
        Fill(0, Item(ConstantAudio(2, kPasted, 48000, 0.5f)));
        Run(document, [&] { document->Paste(); });
        ASSERT_EQ(document->GetDuration(), kFrames - replaced + kPasted);
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float> now = Channel(document, ch);
            // Inserting leaves all 2000 pasted frames exact. Replacing 500 frames leaves the first
            // 1760 exact, since the last 240 are blended into the tail.
            const int64_t exactTo = replaced == 0 ? kPasted : kPasted - kTrailingFade;
            for (int64_t i = 0; i < exactTo; ++i)
                ASSERT_EQ(now[size_t(i)], 0.5f + 0.1f * float(ch + 1)) << ch << ":" << i;
            // After an insertion the old audio follows from frame 2000 on, unblended from its
            // first sample. After a replacement its join is faded, so an exact comparison would
            // not hold.
            if (replaced == 0) {
                for (int64_t i = 0; i < kFrames; ++i)
                    ASSERT_EQ(now[size_t(kPasted + i)], Original(ch, i)) << ch << ":" << i;
            }
        }
    }
}

// Each row gives one of the two reasons for a mix: the first a spectral item with the full band
// selected, the second an ordinary item with a partial band.
struct MixCase {
    const char* name;
    bool spectralItem;
    float low, high; // the document's frequency selection
};

class PasteAsMix : public PasteTest, public ::testing::WithParamInterface<MixCase> {};

TEST_P(PasteAsMix, OverwritesInPlaceAtFullVolumeAsOneMixJob)
{
    const MixCase& c = GetParam();
    WaveDocumentPtr document = Document(2, 48000, 2000);
    document->EnableFrequencySelection(true);
    document->SetFrequencySelection(c.low, c.high, false);
    // An empty selection would make an ordinary paste insert 500 frames and end at 2500, which is
    // what the duration check below rules out.
    Select(document, 300, 0);
    app::AudioAndMetadataClipboardInfo item = Item(ConstantAudio(2, 500, 48000, 0.5f));
    item.spectral = c.spectralItem;
    item.frequencyLow = 0.0f;
    item.frequencyHigh = 1.0f;
    Fill(0, item);

    // Called outside Run, so that the job can be examined while it is still the current one.
    document->Paste();
    const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
    const auto* chain = dynamic_cast<hbe::MultiAsyncOperation*>(job.get());
    ASSERT_TRUE(chain);
    // Rate and channel count already match the document's, so no conversion comes first and the
    // mix is the sole operation in the chain.
    ASSERT_EQ(chain->GetOperationCount(), 1u);
    EXPECT_TRUE(dynamic_cast<hbe::MixPasteRenderOperation*>(chain->GetOperation(0).get()));
    EXPECT_EQ(chain->GetGeneralDescription(), u"Mix Paste");
    // Starts nothing new; it lets the job begun above finish before the results are read.
    Run(document, [] {});

    ASSERT_EQ(HistorySize(document), 1u);
    EXPECT_EQ(NewestEntry(document), u"Mix Paste");
    EXPECT_EQ(document->GetDuration(), 2000); // in place, not inserted
    ExpectSelection(document, 300, 500);
    if (c.spectralItem) {
        // The full band of a spectral item: overwritten by the copied audio at volume 1.
        const std::vector<float> left = Channel(document, 0);
        // The pasted audio covers 300 to 800, and this range stays 100 frames clear of both ends.
        // The left channel holds 0.6, and the RMS of a constant is that constant; audio added to
        // the old samples instead of replacing them would miss it.
        EXPECT_NEAR(Rms(left, 400, 700), 0.6, 1e-2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PasteAsMix,
                         ::testing::Values(MixCase{"ASpectralItem", true, 0.0f, 1.0f},
                                           MixCase{"APartialFrequencySelection", false, 0.2f, 0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasteTest, ACancelledChainPastesNothing)
{
    WaveDocumentPtr document = Document(2, 44100, 1000);
    Select(document, 100, 0);
    // Ten seconds at another rate than the document's, so the paste has to start with a conversion
    // and there is a job to cancel.
    Fill(0, Item(ConstantAudio(2, 480000, 48000)));
    const std::vector<float> before = Channel(document, 0);

    Run(document, [&] {
        document->Paste();
        // Without a running job the cancel would have nothing to stop, and the checks below would
        // say nothing about cancelling.
        ASSERT_TRUE(document->GetWaveAsset()->GetCurrentProcessingJob(false));
        document->CancelBusy();
    });

    EXPECT_EQ(document->GetDuration(), 1000);
    EXPECT_EQ(Channel(document, 0), before);
    EXPECT_EQ(HistorySize(document), 0u);
}

TEST_F(PasteTest, ChannelsReselectedDuringTheConversionPasteNothing)
{
    WaveDocumentPtr document = Document(2, 44100, 1000);
    Select(document, 100, 0);
    Fill(0, Item(ConstantAudio(2, 4800, 48000)));

    // The differing rates make the paste asynchronous, which leaves room for a selection change
    // between its start and its end. The converted audio was laid out for two channels and no
    // longer fits, so the paste has to give up entirely.
    Run(document, [&] {
        document->Paste();
        ASSERT_TRUE(document->SelectChannel(1, false)); // one channel for the two converted ones
    });

    EXPECT_EQ(document->GetDuration(), 1000);
    EXPECT_EQ(HistorySize(document), 0u);
}

TEST_F(PasteTest, PasteToNewMakesADocumentOfTheClipboardWithoutAHistoryEntry)
{
    // Locking must not keep the markers out of a new document, just as with a paste into an empty
    // one.
    SetBool(app::kPref_Data_LockMarkersToTimeLine, true);
    // Mono, 32000 Hz and, below, 24 bit: a format unlike that of the other documents here, so the
    // new document can have taken it from nowhere but the clipboard.
    app::AudioAndMetadataClipboardInfo item = Item(ConstantAudio(1, 700, 32000, 0.25f));
    item.sampleType = pliox::kAudioSampleType_24Bit;
    const MarkerPtr marker = NewMarker(40, 10);
    item.markers = {marker};
    item.playListItems = {new hbe::PlayListItem(marker, 2)};
    item.xmp = new hbe::XmpMetadata;
    ASSERT_TRUE(item.xmp->SetArtist(u"From the clipboard"));
    // The offset is held by the item, apart from its XMP, and is expected in both rows, also where
    // the caller gives a packet of its own.
    item.hasBwfOffset = true;
    item.bwfOffset = 123456;
    Fill(0, item);

    boost::intrusive_ptr<hbe::XmpMetadata> given(new hbe::XmpMetadata);
    ASSERT_TRUE(given->SetArtist(u"Given"));
    struct Row {
        const char* name;
        boost::intrusive_ptr<hbe::XmpMetadata> xmp;
        const char16_t* artist;
        bool activate;
    };
    // A given packet takes precedence over the item's. The second row also asks for no activation,
    // so the document active before has to remain so.
    for (const Row& row : {Row{"ItemXmp", nullptr, u"From the clipboard", true}, Row{"GivenXmp", given, u"Given", false}}) {
        SCOPED_TRACE(row.name);
        app::DocumentManager& manager = app::DocumentManager::Get();
        const auto active = manager.GetActiveDocument();
        const size_t open = size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd()));
        app::WaveDocument::PasteToNew(row.activate, row.xmp);
        // The new document is the last in the list, and the count proves that the last one is in
        // fact new before it is read.
        ASSERT_EQ(size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd())), open + 1);
        WaveDocumentPtr made = Keep(AsWave(*(manager.DocumentEnd() - 1)));
        ASSERT_TRUE(made);
        EXPECT_EQ(manager.GetActiveDocument() == made, row.activate);
        if (!row.activate) {
            EXPECT_EQ(manager.GetActiveDocument(), active);
        }

        hbe::AudioFormat format;
        made->GetAudioFormat(format);
        EXPECT_EQ(format.GetSampleRate(), 32000);
        EXPECT_EQ(format.GetChannelCount(), 1);
        EXPECT_EQ(format.GetSampleType(), pliox::kAudioSampleType_24Bit);
        EXPECT_EQ(made->GetDuration(), 700);
        // An exact comparison, as audio taken over in its own format goes through no conversion.
        EXPECT_EQ(Channel(made, 0), std::vector<float>(700, 0.25f + 0.1f));
        EXPECT_EQ(MarkerStarts(made), std::vector<int64_t>{40});
        EXPECT_EQ(PlayList(made).Size(), 1u);
        EXPECT_EQ(HistorySize(made), 0u);
        // Unlike a paste into an existing document, this one leaves nothing selected.
        EXPECT_EQ(made->GetSelectionLeft(), 0);
        EXPECT_EQ(made->GetSelectionLength(), 0);

        const auto xmp = made->GetWaveAsset()->GetMetadata()->GetXmpMetadata();
        zvcore::UTF16String artist;
        xmp->GetArtist(artist);
        EXPECT_EQ(artist, row.artist);
        int64_t offset = 0;
        EXPECT_TRUE(xmp->GetBwfTimeOffset(offset));
        EXPECT_EQ(offset, 123456);
        EXPECT_NE(xmp, row.xmp ? row.xmp : item.xmp); // initialized from it, not shared
    }
    // Two documents were made from the same item by now, and its marker is still where it was
    // copied.
    EXPECT_EQ(marker->GetStart(), 40);
}

TEST_F(PasteTest, CopyToNewOfSomeChannelsRenumbersTheirTracksAndIsActivatedUnlessPlaying)
{
    // Channels 1 and 3 are selected when the copy starts.
    struct Row {
        const char* name;
        bool playing;
        std::vector<int> reselected; // the channels selected while the job runs; empty: none changed
    };
    // The last two rows change the selection while the copy runs. Taking the tracks from the
    // selection at the end would yield those of channels 0 and 2, or all four, in place of 1 and
    // 3.
    const Row rows[] = {
        {"not playing", false, {}},
        {"playing", true, {}},
        {"channels 0 and 2 selected meanwhile", false, {0, 2}},
        {"all channels selected meanwhile", false, {0, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaveDocumentPtr document = Document(4, 48000, 1000);
        const auto xmp = document->GetWaveAsset()->GetMetadata()->GetXmpMetadata();
        ASSERT_TRUE(xmp);
        std::vector<hbe::iXMLTrack> tracks;
        // The first number starts at 10 so that it differs from the channel index. In the copy,
        // track {11, 1} becomes {1, 0} and {13, 3} becomes {3, 1}: the old channel index moves to
        // the front and the new index follows it.
        for (int64_t i = 0; i < 4; ++i)
            tracks.push_back({10 + i, i, u"Track " + zvcore::UTF8to16(std::to_string(i)), u""});
        ASSERT_TRUE(xmp->SetiXMLTrackList(tracks));
        ASSERT_TRUE(document->SelectAllChannels(false));
        ASSERT_TRUE(document->SelectChannel(1, true));
        ASSERT_TRUE(document->SelectChannel(3, true));
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.AddDocuments({document});
        // The source has to be active beforehand, or the playing row could not show that it stays
        // active.
        manager.SetActiveDocument(document);
        if (row.playing) {
            const boost::intrusive_ptr<zvplayer::Player> player = document->GetWaveAsset()->CreatePlayer();
            player->SetState(zvplayer::Player::kState_Playing, false);
            // The document counts as playing through the player held by the transport, so a player
            // in the playing state is installed there.
            app::Transport::Get().SetPlayer(player, nullptr);
            ASSERT_TRUE(document->IsPlaying());
        }

        Run(document, [&] {
            document->CopyToNew();
            if (row.reselected.empty())
                return;
            ASSERT_TRUE(document->GetWaveAsset()->GetCurrentProcessingJob(true)) << "the change comes before the end";
            ASSERT_TRUE(document->SelectAllChannels(false));
            for (const int channel : row.reselected)
                ASSERT_TRUE(document->SelectChannel(channel, true));
        });

        WaveDocumentPtr made = Keep(AsWave(*(manager.DocumentEnd() - 1)));
        ASSERT_TRUE(made);
        // If no document had been made, the last in the list would be the source itself.
        ASSERT_NE(made, document);
        EXPECT_EQ(manager.GetActiveDocument(), row.playing ? document : made);
        EXPECT_EQ(made->GetChannelCount(), 2);
        EXPECT_EQ(made->GetDuration(), 1000);
        EXPECT_EQ(Channel(made, 0), Channel(document, 1));
        EXPECT_EQ(Channel(made, 1), Channel(document, 3));
        // The tracks of the channels copied, whatever is selected when the copy ends.
        std::vector<hbe::iXMLTrack> renumbered;
        ASSERT_TRUE(made->GetWaveAsset()->GetMetadata()->GetXmpMetadata()->GetiXMLTrackList(renumbered));
        EXPECT_EQ(renumbered, (std::vector<hbe::iXMLTrack>{{1, 0, u"Track 1", u""}, {3, 1, u"Track 3", u""}}));
        std::vector<hbe::iXMLTrack> own;
        ASSERT_TRUE(xmp->GetiXMLTrackList(own));
        EXPECT_EQ(own, tracks); // the document's packet is left as it was
        EXPECT_EQ(HistorySize(document), 0u);
        // The transport is shared by all rows; a player left in it would make the rows after the
        // playing one start from the wrong state.
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

} // namespace
