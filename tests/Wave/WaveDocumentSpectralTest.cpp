// Edits of a waveform document inside its frequency selection: the spectral edit command over a
// band or the mask the sequence holds, and the spectral forms of the edit commands: silence and
// delete are one edit under two names, and a cut's copy of the band stays on the clipboard whether
// or not its removal goes through.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "AsyncTestOperations.h"
#include "Undo/HistoryActionTypes.h"
#include "Wave/FrequencyPointSelection.h"
#include "WaveSpectralTestSupport.h"
#include "hbe/CopyRenderOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/SpecEditRenderOperation.h"

namespace {

using namespace wavedoctest;
using AudioClipboard = app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>;

// Adds to the base fixture what the edits below share: a selection restricted by a mask, a way to
// run a completion of the document without its command, cues, and a tone measurement for audio
// that has moved. Tests change `document_`, read the result back through its channels and compare
// it with `original_`, the audio from before the edit.
class WaveDocumentSpectral : public SpectralDocumentTest {
protected:
    /// A frequency selection that restricts by its point selection alone (the whole band), so the
    /// mask decides which frequencies an edit reaches.
    void SelectByMask(const boost::intrusive_ptr<hbe::spectral::BitMask>& mask)
    {
        app::FrequencyPointSelection point;
        point.kind = 2;
        point.points.emplace_back(0, 0.2f);
        document_->EnableFrequencySelection(true);
        // The band itself is full, from 0 to 1, so only the point selection set next keeps the
        // frequency selection from counting as full. The ASSERT below makes sure of that, as the
        // mask tests depend on it.
        document_->SetFrequencySelection(0.0f, 1.0f, false);
        document_->SetFrequencyPointSelections({point});
        ASSERT_FALSE(document_->IsFullFrequencySelection());
        document_->SetSpectralBitMask(mask);
        // Compares pointers: the sequence has to hold this very mask, since the edit takes its
        // mask from there.
        ASSERT_EQ(sequence_->GetSpecEditBitMask(), mask);
    }
    /// Starts `operation` as the document's job and hands it to `completion` when it ends.
    void RunJob(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                void (app::WaveDocument::*completion)(boost::intrusive_ptr<hbe::AsyncOperation>))
    {
        // The lambda holds a plain pointer and doesn't keep the document alive. That is enough
        // because the fixture's `document_` outlives the Run call in which the job ends.
        app::WaveDocument* document = document_.get();
        Run([&] {
            document_->StartAsyncOperation(
                operation, [document, completion](boost::intrusive_ptr<hbe::AsyncOperation> op) {
                    (document->*completion)(std::move(op));
                }, 50);
        });
    }
    void AddCue(int64_t position)
    {
        document_->GetMarkerContainer()->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"cue", position)});
    }
    std::vector<int64_t> MarkerPositions() const
    {
        // Positions come in the container's order, and the tests compare them with lists written
        // in ascending order.
        std::vector<int64_t> positions;
        for (const auto& marker : document_->GetMarkerContainer()->GetAllMarkers())
            positions.push_back(marker->GetStart());
        return positions;
    }
    /// As ToneChange, for audio that now lies `shift` samples earlier than it did.
    double MovedToneChange(int channel, int64_t start, int64_t length, int64_t shift, double frequency) const
    {
        // Measures 4800 samples in the middle of the range, away from its edges. For start 24000
        // and length 48000 the window begins at 45600 in the original; with a shift of 24000 it is
        // read at 21600 in the edited audio.
        const int64_t count = 4800;
        const int64_t from = start + (length - count) / 2;
        // A ratio in dB: 0 means the tone is unchanged, -60 that a thousandth of its amplitude is
        // left.
        return Decibels(ToneAmplitude(Channel(channel), from - shift, count, frequency) /
                        ToneAmplitude(original_[size_t(channel)], from, count, frequency));
    }
};

// With no time selection the edit covers the whole file, and afterwards the whole file is
// selected. The frequencies come from the mask, set once before the loop and kept through every
// case and its Undo.
TEST_F(WaveDocumentSpectral, SpecEditWithoutSelectionEditsTheWholeFileOverTheMaskTheSequenceHolds)
{
    struct Case {
        bool invert;  // remove the mask's content, or keep only it
        bool logMode; // handed on as given
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}};
    SelectByMask(HighToneMask());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "invert " << c.invert << " log " << c.logMode);
        // The edit of the case before left the whole file selected, so the selection has to go
        // again or later cases would not test its absence.
        document_->RemoveTimeSelection(false);
        Run([&] {
            document_->SpecEdit(c.invert, c.logMode);
            // Looked up inside Run's function, while the edit is still the current job. A failing
            // ASSERT leaves only the lambda.
            const auto* edit = dynamic_cast<hbe::SpecEditRenderOperation*>(
                document_->GetWaveAsset()->GetCurrentProcessingJob(true).get());
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->GetInvert(), c.invert);
            EXPECT_EQ(edit->GetLogMode(), c.logMode);
        });
        ASSERT_EQ(HistorySize(), 1u);
        EXPECT_EQ(NewestEntry(), u"Silence Frequencies");
        ExpectSelection(0, kToneFrames);
        // For the log mode only the flag, the entry, the selection and the Undo are checked, not
        // the tones.
        if (!c.logMode) {
            // The mask covers the high tone: inverting removes what it covers, and without
            // inverting everything else goes. The kept tone may move by 0.1 dB, about one percent
            // of its amplitude.
            const double removed = c.invert ? kHighTone : kLowTone;
            const double kept = c.invert ? kLowTone : kHighTone;
            for (int channel = 0; channel < 2; ++channel) {
                EXPECT_LE(ToneChange(channel, 0, kToneFrames, removed), -60.0) << channel;
                EXPECT_NEAR(ToneChange(channel, 0, kToneFrames, kept), 0.0, 0.1) << channel;
            }
        }
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Channel(0), original_[0]);
        EXPECT_EQ(Channel(1), original_[1]);
    }
}

// Three things are checked in each channel: the high tone is gone inside the range, the low tone
// is still there, and the samples before 24000 and from 72000 on are untouched.
TEST_F(WaveDocumentSpectral, SpecEditOfABandChangesOnlyTheSelectedRangeAndFrequencies)
{
    const int64_t start = 24000, length = 48000;
    SelectHighToneBand();
    Select(start, length);
    Run([&] { document_->SpecEdit(true, false); });
    ASSERT_EQ(HistorySize(), 1u);
    ExpectSelection(start, length);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_LE(ToneChange(channel, start, length, kHighTone), -60.0) << channel;
        EXPECT_NEAR(ToneChange(channel, start, length, kLowTone), 0.0, 0.1) << channel;
        EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
    }
}

// Runs the crop's copy by hand and gives it to the document's completion. With every channel
// selected the file shrinks to the range and the markers follow; with one channel the length and
// the markers stay, since the other channel still needs them.
TEST_F(WaveDocumentSpectral, ASpectralCropKeepsTheRegionsContentAndMovesTheMarkersOnlyWithEveryChannel)
{
    const int64_t start = 24000, length = 48000;
    struct Case {
        const char* name;
        std::vector<bool> channels;
        bool markers; // a cue before and one inside the range
    };
    const Case cases[] = {
        {"every channel", {true, true}, true},
        {"every channel, no marker to move", {true, true}, false},
        {"the right channel", {false, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cue at 1000 lies before the range and should be dropped by a full crop; the one at
        // 24100 lies inside and should move to 100.
        const std::vector<int64_t> cues = c.markers ? std::vector<int64_t>{1000, start + 100} : std::vector<int64_t>{};
        for (const int64_t cue : cues)
            AddCue(cue);
        document_->SetSelectedChannels(c.channels);
        SelectHighToneBand();
        Select(start, length);
        app::WaveDocument::ChannelGroup group;
        // The group is read after the channels were selected, because it fixes which channels the
        // copy renders.
        document_->GetSelectedChannelGroup(group);
        RunJob(new hbe::CopyRenderOperation(u"Cropping...", u"Crop", sequence_, group, start, length, true),
               &app::WaveDocument::OnSpecCropProcessComplete);

        ASSERT_EQ(HistorySize(), 1u);
        EXPECT_EQ(NewestEntry(), u"Crop Audio");
        EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionType(), app::kHistoryActionType_Crop);
        // Testing channel 0 is enough here, as each case that selects the left channel selects the
        // right one too.
        const bool every = c.channels[0];
        if (every) {
            EXPECT_EQ(document_->GetDuration(), length);
            ExpectSelection(0, length);
            EXPECT_EQ(MarkerPositions(), c.markers ? std::vector<int64_t>{100} : std::vector<int64_t>{});
        } else {
            EXPECT_EQ(document_->GetDuration(), kToneFrames);
            ExpectSelection(start, length);
            EXPECT_EQ(MarkerPositions(), cues) << "a crop of some channels leaves the markers alone";
            EXPECT_EQ(Channel(0), original_[0]);
        }
        // What is left of the range is the region's content alone.
        const int64_t shift = every ? start : 0;
        // The case with the right channel alone starts at 1, since the left one has already been
        // compared with the original above.
        for (int channel = every ? 0 : 1; channel < 2; ++channel) {
            EXPECT_NEAR(MovedToneChange(channel, start, length, shift, kHighTone), 0.0, 0.1) << channel;
            EXPECT_LE(MovedToneChange(channel, start, length, shift, kLowTone), -60.0) << channel;
        }

        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Channel(0), original_[0]);
        EXPECT_EQ(Channel(1), original_[1]);
        // Undo has to bring back the dropped cue as well as the moved one.
        EXPECT_EQ(MarkerPositions(), cues);
        // The document serves all cases, and each adds its own cues, so they are cleared before
        // the next.
        document_->GetMarkerContainer()->RemoveMarkers(document_->GetMarkerContainer()->GetAllMarkers());
    }
}

// Runs only the removal, without the copy to the clipboard that comes first in a real cut. The
// audio must change as in a spectral edit, while the history entry bears the cut's name.
TEST_F(WaveDocumentSpectral, TheSecondStepOfASpectralCutIsASpectralEditNamedAsACut)
{
    const int64_t start = 24000, length = 48000;
    AddCue(start + 100);
    SelectHighToneBand();
    Select(start, length);
    app::WaveDocument::ChannelGroup group;
    document_->GetSelectedChannelGroup(group);
    // Both texts are left empty, so the entry name checked below can only come from the completion
    // and not from the operation.
    boost::intrusive_ptr<hbe::SpecEditRenderOperation> remove(
        new hbe::SpecEditRenderOperation(u"", u"", sequence_, group, start, length));
    remove->Initialize(true, false);
    RunJob(remove, &app::WaveDocument::OnSpecCutProcessComplete);

    ASSERT_EQ(HistorySize(), 1u);
    EXPECT_EQ(NewestEntry(), u"Cut Audio");
    // The action type remains that of a spectral edit even though the entry reads as a cut.
    EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionType(), app::kHistoryActionType_SpecEdit);
    ExpectSelection(start, length);
    EXPECT_EQ(document_->GetDuration(), kToneFrames);
    // Removing a band shortens nothing, so the cue stays at 24100.
    EXPECT_EQ(MarkerPositions(), std::vector<int64_t>{start + 100});
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_LE(ToneChange(channel, start, length, kHighTone), -60.0) << channel;
        EXPECT_NEAR(ToneChange(channel, start, length, kLowTone), 0.0, 0.1) << channel;
        EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
    }
}

// Calls the commands themselves. A narrow frequency selection alone has to turn each of them into
// its spectral form: three take the band out of the range and leave the length alone, while the
// crop keeps only the band and only the range.
TEST_F(WaveDocumentSpectral, SilenceDeleteCutAndCropOfANarrowBandTakeTheirSpectralForms)
{
    const int64_t start = 24000, length = 48000;
    struct Case {
        const char* name;
        void (app::WaveDocument::*command)();
        const char16_t* entry;
        bool crop; // keeps the band's content of the range, else removes it
    };
    const Case cases[] = {
        {"silence", &app::WaveDocument::Silence, u"Silence Frequencies", false},
        {"delete", &app::WaveDocument::Delete, u"Silence Frequencies", false},
        {"cut", &app::WaveDocument::Cut, u"Cut Audio", false},
        {"crop", &app::WaveDocument::Crop, u"Crop Audio", true},
    };
    // Added once for all cases, so each Undo has to return it to 24100 before the next command
    // runs.
    AddCue(start + 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Band and range are selected anew in each pass, so no case relies on what the previous
        // Undo left selected.
        SelectHighToneBand();
        Select(start, length);
        Run([&] { ((*document_).*c.command)(); });
        // ASSERT stops here if the command made no entry, before the entry's name is read and Undo
        // is called.
        ASSERT_TRUE(document_->GetUndoer()->CouldUndoAction());
        EXPECT_EQ(NewestEntry(), c.entry);
        // The crop moves the range to the start of the file: the cue goes from 24100 to 100, and
        // the tones are measured with a shift of 24000.
        if (c.crop) {
            EXPECT_EQ(document_->GetDuration(), length);
            ExpectSelection(0, length);
            EXPECT_EQ(MarkerPositions(), std::vector<int64_t>{100});
            for (int channel = 0; channel < 2; ++channel) {
                EXPECT_NEAR(MovedToneChange(channel, start, length, start, kHighTone), 0.0, 0.1) << channel;
                EXPECT_LE(MovedToneChange(channel, start, length, start, kLowTone), -60.0) << channel;
            }
        } else {
            EXPECT_EQ(document_->GetDuration(), kToneFrames) << "only the band goes: nothing moves";
            ExpectSelection(start, length);
            EXPECT_EQ(MarkerPositions(), std::vector<int64_t>{start + 100});
            for (int channel = 0; channel < 2; ++channel) {
                EXPECT_LE(ToneChange(channel, start, length, kHighTone), -60.0) << channel;
                EXPECT_NEAR(ToneChange(channel, start, length, kLowTone), 0.0, 0.1) << channel;
                EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
            }
        }
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Channel(0), original_[0]);
        EXPECT_EQ(MarkerPositions(), std::vector<int64_t>{start + 100});
    }
}

/// A narrow band over the middle second, two cues, and an audio clipboard to cut to.
class WaveDocumentSpectralCut : public WaveDocumentSpectral {
protected:
    // The range reaches from 24000 up to 72000. The cue at 24100 lies inside it and the one at
    // 72100 behind it, so a cut that removed time would disturb both.
    static constexpr int64_t kStart = 24000;
    static constexpr int64_t kLength = 48000;

    void SetUp() override
    {
        WaveDocumentSpectral::SetUp();
        // The clipboard manager is one object shared by the whole process, so it is set up for
        // each test and ended in TearDown, after the base class is done with the document.
        app::ClipboardManager::Get().Initialize();
        app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
        AddCue(kStart + 100);
        AddCue(kStart + kLength + 100);
        SelectHighToneBand();
        Select(kStart, kLength);
    }
    void TearDown() override
    {
        WaveDocumentSpectral::TearDown();
        app::ClipboardManager::Get().Terminate();
    }

    // Returns an empty item when the active clipboard holds another kind of content, so a test
    // fails on its size or flags and not on a null pointer.
    static app::AudioAndMetadataClipboardInfo ClipboardItem()
    {
        auto* clipboard = dynamic_cast<AudioClipboard*>(app::ClipboardManager::Get().GetActiveAudioClipboard().get());
        return clipboard ? clipboard->GetItem() : app::AudioAndMetadataClipboardInfo();
    }
    /// The first channel of an audio selection, read whole.
    static std::vector<float> FirstChannelOf(const hbe::AudioSelection& audio)
    {
        // An empty selection has no first entry to read.
        if (audio.empty())
            return {};
        const hbe::AudioSourceChannelSelectionInfo& entry = audio.begin()->second;
        std::vector<float> samples(size_t(entry.GetLength()));
        // The read position counts from the start of the entry, so 0 is the first copied sample
        // and not the first of the file.
        entry.ReadSamples(0, entry.GetLength(), samples.data());
        return samples;
    }
    /// The progress text of the job the command started.
    zvcore::UTF16String CurrentProgressText() const
    {
        // Empty once no job is current, so the text has to be read between the start of the
        // command and the end of its job.
        const auto job = document_->GetWaveAsset()->GetCurrentProcessingJob(true);
        return job ? job->GetProgressDescription() : u"";
    }
};

// Runs both commands on the same audio, with an Undo in between, and compares the recorded
// outcomes. Only the progress text may differ.
TEST_F(WaveDocumentSpectralCut, SilenceAndDeleteOfABandChangeTheSameSamplesAndMakeTheSameEntry)
{
    struct Outcome {
        std::vector<float> left, right;
        zvcore::UTF16String entry, type, progress;
        std::vector<int64_t> markers;
        int64_t selectionLeft = 0, selectionLength = 0;
    };
    const std::vector<int64_t> cues = MarkerPositions();
    // Takes one command through selection, run, record and Undo, so that the second starts from
    // the state the first one had. The values are copied into the outcome before the Undo changes
    // them. As the lambda returns a value, its checks have to be EXPECT.
    auto run = [&](void (app::WaveDocument::*command)()) {
        Outcome outcome;
        Select(kStart, kLength);
        Run([&] {
            (document_.get()->*command)();
            outcome.progress = CurrentProgressText();
        });
        EXPECT_EQ(HistorySize(), 1u);
        outcome.left = Channel(0);
        outcome.right = Channel(1);
        outcome.entry = NewestEntry();
        outcome.type = document_->GetUndoer()->CouldUndoAction()->GetActionType();
        outcome.markers = MarkerPositions();
        outcome.selectionLeft = document_->GetSelectionLeft();
        outcome.selectionLength = document_->GetSelectionLength();
        EXPECT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Channel(0), original_[0]);
        return outcome;
    };
    const Outcome silence = run(&app::WaveDocument::Silence);
    const Outcome removal = run(&app::WaveDocument::Delete);

    EXPECT_EQ(silence.progress, u"Silencing...");
    EXPECT_EQ(removal.progress, u"Deleting Spectral Selection...");
    // Comparing inside EXPECT_TRUE keeps gtest from printing two whole channels when they differ.
    EXPECT_TRUE(silence.left == removal.left && silence.right == removal.right);
    EXPECT_EQ(silence.entry, removal.entry);
    EXPECT_EQ(silence.type, app::kHistoryActionType_SpecEdit);
    EXPECT_EQ(removal.type, silence.type);
    for (const Outcome* outcome : {&silence, &removal}) {
        EXPECT_EQ(outcome->markers, cues) << "no marker action";
        EXPECT_EQ(outcome->selectionLeft, kStart);
        EXPECT_EQ(outcome->selectionLength, kLength);
    }
    // What both do is remove the band inside the range alone.
    const int64_t from = kStart + (kLength - 4800) / 2;
    // Measuring the left channel of one outcome is enough, since both outcomes were found equal
    // above. The window starts at 45600, in the middle of the range.
    EXPECT_LE(Decibels(ToneAmplitude(silence.left, from, 4800, kHighTone) /
                       ToneAmplitude(original_[0], from, 4800, kHighTone)),
              -60.0);
    EXPECT_NEAR(Decibels(ToneAmplitude(silence.left, from, 4800, kLowTone) /
                         ToneAmplitude(original_[0], from, 4800, kLowTone)),
                0.0, 0.1);
}

TEST_F(WaveDocumentSpectralCut, ASpectralCutPutsTheBandsContentOnTheClipboard)
{
    // Cut is called outside Run so that the first step's text can be read while that step is
    // current. The empty Run that follows waits for the copy and for the removal it starts.
    document_->Cut();
    EXPECT_EQ(CurrentProgressText(), u"Cutting...");
    Run([] {});

    const app::AudioAndMetadataClipboardInfo item = ClipboardItem();
    ASSERT_EQ(item.audio.size(), 2u);
    EXPECT_TRUE(item.spectral);
    EXPECT_TRUE(item.markers.empty()) << "a spectral copy leaves the markers out";
    const std::vector<float> copied = FirstChannelOf(item.audio);
    ASSERT_EQ(int64_t(copied.size()), kLength);
    // The clipboard holds the band's content, the document keeps the rest.
    const int64_t middle = (kLength - 4800) / 2;
    // The copied samples start at 0, not at 24000, so the original range is cut out too and the
    // same window, from 21600 on, fits both.
    std::vector<float> originalRange(original_[0].begin() + kStart, original_[0].begin() + kStart + kLength);
    EXPECT_NEAR(Decibels(ToneAmplitude(copied, middle, 4800, kHighTone) /
                         ToneAmplitude(originalRange, middle, 4800, kHighTone)),
                0.0, 0.1);
    EXPECT_LE(Decibels(ToneAmplitude(copied, middle, 4800, kLowTone) /
                       ToneAmplitude(originalRange, middle, 4800, kLowTone)),
              -60.0);

    EXPECT_EQ(NewestEntry(), u"Cut Audio");
}

// The user changes the band while the copy is still running. Clipboard, removal and entry must
// follow the band and the mask from the moment of the command, and the new band must still be in
// force afterwards.
TEST_F(WaveDocumentSpectralCut, ACopyOrCutFollowsTheBandItStartedWithWhateverTheBandBecameMeanwhile)
{
    // Band limits are fractions of 24000 Hz, half the sample rate: 2000 Hz gives about 0.083 and
    // 10000 Hz about 0.417.
    const float high[2] = {2000.0f / 24000.0f, 10000.0f / 24000.0f};
    const float low[2] = {0.0f, 2000.0f / 24000.0f};
    // Two separate masks, so that the comparison of pointers below tells which of them reached the
    // clipboard.
    const boost::intrusive_ptr<hbe::spectral::BitMask> startMask = HighToneMask(),
                                                       laterMask = hbe::spectral::BitMask::Create(8, 8);
    struct Case {
        const char* name;
        void (app::WaveDocument::*command)();
        bool narrow;                                        // the high tone's band at the start, else full
        boost::intrusive_ptr<hbe::spectral::BitMask> mask; // at the start
        std::function<void()> change;                       // while the job runs
    };
    const Case cases[] = {
        {"copy: band and mask change", &app::WaveDocument::Copy, true, startMask,
         [&] {
             SelectBand(low[0], low[1]);
             document_->SetSpectralBitMask(laterMask);
         }},
        {"copy: full becomes a band", &app::WaveDocument::Copy, false, nullptr, [&] { SelectHighToneBand(); }},
        {"cut: a band becomes full", &app::WaveDocument::Cut, true, nullptr, [&] { SelectBand(0.0f, 1.0f); }},
        {"cut: a band becomes another", &app::WaveDocument::Cut, true, nullptr, [&] { SelectBand(low[0], low[1]); }},
        {"cut: full becomes a band", &app::WaveDocument::Cut, false, nullptr, [&] { SelectHighToneBand(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the high tone's band and then widens it if asked. Setting the
        // mask, null included, also clears what the case before left in the sequence.
        SelectHighToneBand();
        document_->SetSpectralBitMask(c.mask);
        if (!c.narrow)
            SelectBand(0.0f, 1.0f);
        Select(kStart, kLength);
        (document_.get()->*c.command)();
        // Without a job still running, the change would come after the end and the case would
        // prove nothing.
        ASSERT_TRUE(document_->GetWaveAsset()->GetCurrentProcessingJob(true)) << "the change comes before the end";
        c.change();
        int64_t heldStart = 0, heldLength = 0;
        double heldLow = 0.0, heldHigh = 0.0;
        // Records the range the sequence holds after the user's change but before the job ends. A
        // narrow cut has to remove the band it started with, so this is compared again once the
        // removal is done.
        const bool heldRange = sequence_->GetSpecEditRange(heldStart, heldLength, heldLow, heldHigh);
        Run([] {});

        const app::AudioAndMetadataClipboardInfo item = ClipboardItem();
        ASSERT_EQ(hbe::GetSelectionLength(item.audio), kLength);
        EXPECT_EQ(item.spectral, c.narrow);
        EXPECT_EQ(item.frequencyLow, c.narrow ? high[0] : 0.0f);
        EXPECT_EQ(item.frequencyHigh, c.narrow ? high[1] : 1.0f);
        // Must be the mask from the start, or null where none was set, and never the one set
        // during the job.
        EXPECT_EQ(item.spectralBitMask, c.mask);
        // A full band takes along the one cue inside the range; the cue at 72100 is outside it in
        // any case.
        EXPECT_EQ(item.markers.size(), c.narrow ? 0u : 1u) << "markers only for a full band";
        if (c.command == &app::WaveDocument::Copy) {
            EXPECT_EQ(HistorySize(), 0u);
            // A copy changes no audio and makes no entry, so there is nothing to undo.
            continue;
        }
        ASSERT_EQ(HistorySize(), 1u);
        EXPECT_EQ(NewestEntry(), u"Cut Audio");
        if (c.narrow) {
            // The copied band left the range, the rest of the audio stayed.
            EXPECT_EQ(document_->GetDuration(), kToneFrames);
            for (int channel = 0; channel < 2; ++channel) {
                EXPECT_LE(ToneChange(channel, kStart, kLength, kHighTone), -60.0) << channel;
                EXPECT_NEAR(ToneChange(channel, kStart, kLength, kLowTone), 0.0, 0.1) << channel;
                EXPECT_TRUE(OutsideUnchanged(channel, kStart, kLength)) << channel;
            }
            // The sequence holds the user's new band again.
            int64_t s = 0, l = 0;
            double lowHz = 0.0, highHz = 0.0;
            EXPECT_EQ(sequence_->GetSpecEditRange(s, l, lowHz, highHz), heldRange);
            EXPECT_TRUE(s == heldStart && l == heldLength && lowHz == heldLow && highHz == heldHigh);
        } else {
            // A cut that started with the full band removes time: the file is 48000 samples
            // shorter, and an empty selection remains at 24000, although a band was selected by
            // the time the copy ended.
            EXPECT_EQ(document_->GetDuration(), kToneFrames - kLength);
            ExpectSelection(kStart, 0);
        }
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Channel(0), original_[0]);
    }
}

// Lets the copy succeed and stops the removal. The clipboard must keep what was copied, while the
// history and both channels stay as if nothing had been cut.
TEST_F(WaveDocumentSpectralCut, ASpectralCutWhoseSecondStepFailsLeavesTheClipboardWrittenAndTheAudio)
{
    document_->Cut();
    const boost::intrusive_ptr<hbe::AsyncOperation> copy = document_->GetWaveAsset()->GetCurrentProcessingJob(true);
    ASSERT_TRUE(copy);
    // Before the document's completion starts the removal, every worker is taken, so the removal
    // waits in the queue; right after it, the removal is cancelled there.
    std::vector<asynctest::BlockerPtr> blockers;
    boost::intrusive_ptr<hbe::AsyncOperation> removal;
    // Lower group numbers are called first, so this handler at 40 runs ahead of the document's
    // completion and the one at 60 behind it.
    const boost::signals2::scoped_connection before = copy->ConnectProcessingFinished(
        [&](boost::intrusive_ptr<hbe::AsyncOperation>) {
            // One blocking operation for each worker thread; with fewer, a free worker could take
            // up the removal before it is cancelled. The vector keeps them so that they can be
            // released later.
            for (unsigned i = 0; i < hbe::AsyncQueueManager::GetCurrentThreadCount(); ++i) {
                blockers.emplace_back(new asynctest::BlockingOperation);
                hbe::AsyncQueueManager::Queue(blockers.back(), hbe::AsyncQueueManager::kQueue_Normal);
            }
        },
        40);
    const boost::signals2::scoped_connection after = copy->ConnectProcessingFinished(
        [&](boost::intrusive_ptr<hbe::AsyncOperation>) {
            removal = document_->GetWaveAsset()->GetCurrentProcessingJob(true);
            // The current job is cancelled only if it is a new one, not the finished copy.
            if (removal && removal != copy)
                removal->Cancel();
        },
        60);
    // Waits until the last handler has run. Releasing the workers earlier would let the removal
    // run before it was cancelled.
    ASSERT_TRUE(assettest::PumpUntil([&] { return bool(removal); }));
    asynctest::ReleaseAll(blockers);
    Run([] {});

    // Shows that the job caught was the spectral removal, so the checks below speak of a failed
    // second step and not of a failed copy.
    ASSERT_TRUE(dynamic_cast<hbe::SpecEditRenderOperation*>(removal.get()));
    EXPECT_NE(removal->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    const app::AudioAndMetadataClipboardInfo item = ClipboardItem();
    EXPECT_TRUE(item.spectral);
    EXPECT_EQ(hbe::GetSelectionLength(item.audio), kLength);
    EXPECT_EQ(HistorySize(), 0u);
    EXPECT_EQ(Channel(0), original_[0]);
    EXPECT_EQ(Channel(1), original_[1]);
}

} // namespace
