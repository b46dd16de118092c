// The frequency extent of a waveform document's selection: the range and point selections, what
// counts as valid and full, the bit mask and inversion handed to the sequences, playing only the
// selected frequencies, the pitch settings, and undo bringing the frequency selection back.
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Undo/MultiUndoer.h"
#include "Wave/FrequencyPointSelection.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/spectral/BitMask.h"
#include "hvc/KeyframeBase.h"
#include "zvundo/Action.h"

namespace {

using namespace wavedoctest;
using app::FrequencyPoint;
using app::FrequencyPointSelection;
using app::WaveDocumentStateRestorer;
using Selections = std::vector<FrequencyPointSelection>;

// Points lie 100 samples apart and rise by 0.1 from 0.25, so three points are (0, 0.25), (100,
// 0.35) and (200, 0.45). The tests below rely on these values when they shift or compare points.
FrequencyPointSelection Shape(uint32_t kind, size_t points)
{
    FrequencyPointSelection selection;
    selection.kind = kind;
    for (size_t i = 0; i < points; ++i)
        selection.points.emplace_back(int64_t(100 * i), 0.25f + 0.1f * float(i));
    return selection;
}

// Each call makes a new mask, so comparing pointers tells which one a document or sequence holds.
boost::intrusive_ptr<hbe::spectral::BitMask> Mask() { return hbe::spectral::BitMask::Create(8, 4); }

/// Counts each of the document's frequency signals.
struct Heard {
    // Signals sent before construction aren't counted, so tests create it after their setup. The
    // handlers hold `this`, which means the object has to stay where it was built.
    explicit Heard(app::WaveDocument& document)
        : changed(document.GetFrequencySelectionChangedSignal().connect([this] { ++changes; })),
          inverted(document.GetFrequencySelectionInvertedSignal().connect([this](bool on) { inversions.push_back(on); })),
          playOnly(document.GetPlayOnlySelectedFrequenciesChangedSignal().connect([this](bool on) { playOnlys.push_back(on); })),
          pitch(document.GetPitchSettingsChangedSignal().connect([this](WaveDocumentPtr) { ++pitches; }))
    {
    }
    int changes = 0;
    std::vector<bool> inversions;
    std::vector<bool> playOnlys;
    int pitches = 0;
    // Declared after the counters on purpose: members are destroyed in reverse order, so the
    // connections end before the vectors their handlers write to.
    boost::signals2::scoped_connection changed, inverted, playOnly, pitch;
};

// Holds one stereo document of 48000 frames at 48 kHz along with its main sequence, so tests can
// compare what the document was told with what reached the sequence.
class WaveDocumentFrequency : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        document_ = NewDocument(48000);
        sequence_ = document_->GetWaveAsset()->GetAudioSourceSequence(false);
    }
    void TearDown() override
    {
        // The check covers a SetUp that failed before the document existed. Both references are
        // dropped before the base fixture is torn down.
        if (document_)
            document_->SetDocumentReadyForClose();
        document_.reset();
        sequence_.reset();
        WaveDocumentTest::TearDown();
    }
    /// Makes the document the active one, as the preview and the spectral range need.
    void MakeActive()
    {
        // The manager has to know the document before it can make it the active one.
        app::DocumentManager::Get().AddDocuments({document_});
        app::DocumentManager::Get().SetActiveDocument(document_);
        ASSERT_TRUE(document_->IsActive());
    }
    // Returns void because ASSERT_TRUE can be used just in such functions. The preference belongs
    // to the application and not to the document, which takes it up at its next update.
    static void SetOnlySelectedFrequencies(bool on)
    {
        ASSERT_TRUE(app::ApplicationSettings::Get().SetValue(app::kSection_RootSpectralPlayback,
                                                             app::kPref_SpectralPlayback_OnlySelectedFrequencies, on,
                                                             nullptr, kFile));
    }

    WaveDocumentPtr document_;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
};

TEST_F(WaveDocumentFrequency, TheRangeIsClampedIntoZeroToOneAndSignalsOnlyAChange)
{
    app::WaveDocument& document = *document_;
    EXPECT_EQ(document.GetFrequencyLow(), 0.0f);
    EXPECT_EQ(document.GetFrequencyHigh(), 1.0f);
    // Starts from a narrow band, so that clamping to 0 and 1 below is a real change; the signal
    // for this first call is not counted.
    document.SetFrequencySelection(0.2f, 0.8f, false);
    Heard heard(document);
    document.SetFrequencySelection(-0.2f, 1.3f, false);
    EXPECT_EQ(document.GetFrequencyLow(), 0.0f);
    EXPECT_EQ(document.GetFrequencyHigh(), 1.0f);
    EXPECT_EQ(heard.changes, 1);
    // The given values differ from the stored 0 and 1 until they are clamped, so the comparison
    // for a change has to use the clamped ones.
    document.SetFrequencySelection(-0.2f, 1.3f, false);
    EXPECT_EQ(heard.changes, 1) << "nothing changed";

    // A low edge above the high one is kept as given.
    document.SetFrequencySelection(0.7f, 0.3f, false);
    EXPECT_EQ(document.GetFrequencyLow(), 0.7f);
    EXPECT_EQ(document.GetFrequencyHigh(), 0.3f);
    EXPECT_EQ(heard.changes, 2);
}

// A selection is valid when its low edge is below its high edge and each shape has enough points:
// three for kind 1, one for kinds 2 and 3, no minimum for kind 7. It counts as full, meaning
// nothing is restricted, when it is disabled, invalid, or the whole band without shapes.
TEST_F(WaveDocumentFrequency, OnlyAnEnabledValidRestrictingSelectionReachesTheSequence)
{
    // The spectral edit range checked at the end of each case is set by the active document.
    MakeActive();
    struct Case {
        const char* name;
        bool enabled;
        float low, high;
        Selections points;
        bool valid;
        bool full;
    };
    // Validity doesn't depend on the switch: the switched off case is valid and full at once. In
    // the last case the band 0.1 to 0.5 and the first shape would do, but a kind 1 shape with one
    // point makes the whole selection invalid.
    const Case cases[] = {
        {"whole band", true, 0.0f, 1.0f, {}, true, true},
        {"narrow band", true, 0.1f, 0.5f, {}, true, false},
        {"no width", true, 0.5f, 0.5f, {}, false, true},
        {"edges crossed", true, 0.7f, 0.3f, {}, false, true},
        {"switched off", false, 0.1f, 0.5f, {}, true, true},
        {"kind 1 with 2 points", true, 0.0f, 1.0f, {Shape(1, 2)}, false, true},
        {"kind 1 with 3 points", true, 0.0f, 1.0f, {Shape(1, 3)}, true, false},
        {"kind 2 without points", true, 0.0f, 1.0f, {Shape(2, 0)}, false, true},
        {"kind 2 with a point", true, 0.0f, 1.0f, {Shape(2, 1)}, true, false},
        {"kind 3 without points", true, 0.0f, 1.0f, {Shape(3, 0)}, false, true},
        {"another kind without points", true, 0.0f, 1.0f, {Shape(7, 0)}, true, false},
        {"one short selection spoils all", true, 0.1f, 0.5f, {Shape(2, 1), Shape(1, 1)}, false, true},
    };
    const auto before = Mask();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a known mask on the sequence, so the check below can tell a mask that was handed on
        // from one that was held back.
        sequence_->SetSpecEditBitMask(before);
        document_->EnableFrequencySelection(c.enabled);
        document_->SetFrequencySelection(c.low, c.high, false);
        document_->SetFrequencyPointSelections(c.points);
        EXPECT_EQ(document_->IsFrequencySelectionEnabled(), c.enabled);
        EXPECT_EQ(document_->IsValidFrequencySelection(), c.valid);
        EXPECT_EQ(document_->IsFullFrequencySelection(), c.full);

        const auto mask = Mask();
        document_->SetSpectralBitMask(mask);
        EXPECT_EQ(document_->GetSpectralBitMask(), mask);
        // The document keeps the new mask in each case, but passes it to the sequence just when
        // the selection restricts something; otherwise the earlier mask stays.
        EXPECT_EQ(sequence_->GetSpecEditBitMask(), c.full ? before : mask);

        // The last argument finalizes the selection, and that is the step that sets or clears the
        // spectral range.
        document_->SetTimeSelection(4800, 9600, app::kCTISync_Always, true);
        int64_t start = -1, length = -1;
        double low = -1.0, high = -1.0;
        EXPECT_EQ(sequence_->GetSpecEditRange(start, length, low, high), !c.full);
        // Empties the time selection, so the next case again makes a real change to 4800 and 9600.
        document_->SetTimeSelection(0, 0, app::kCTISync_Always, true);
    }
}

// Edges are fractions of half the sample rate, here 24000 Hz: 0.1 gives 2400 Hz, 0.25 gives 6000
// Hz and 0.5 gives 12000 Hz.
TEST_F(WaveDocumentFrequency, AFinishedSelectionIsTheSpectralEditRangeInHertz)
{
    MakeActive();
    document_->EnableFrequencySelection(true);
    int finalized = 0;
    boost::signals2::scoped_connection heard =
        document_->GetSelectionFinalizedSignal().connect([&] { ++finalized; });

    // Passing false stores the band without finalizing, so the time selection on the next line
    // accounts for the single signal.
    document_->SetFrequencySelection(0.1f, 0.5f, false);
    document_->SetTimeSelection(4800, 9600, app::kCTISync_Always, true);
    int64_t start = 0, length = 0;
    double low = 0.0, high = 0.0;
    ASSERT_TRUE(sequence_->GetSpecEditRange(start, length, low, high));
    EXPECT_EQ(start, 4800);
    EXPECT_EQ(length, 9600);
    // Computed in float and then widened, since 0.1f is not exactly 0.1 and an exact comparison
    // needs the same rounding. The edges 0.5 and 0.25 are exact in binary and can be compared with
    // plain numbers.
    EXPECT_EQ(low, double(48000.0f * 0.5f * 0.1f));
    EXPECT_NEAR(low, 2400.0, 1e-3);
    EXPECT_EQ(high, 12000.0);
    EXPECT_EQ(finalized, 1);

    // Finalized by the range itself: the whole band without point selections clears it.
    document_->SetFrequencySelection(0.0f, 1.0f, true);
    EXPECT_FALSE(sequence_->GetSpecEditRange(start, length, low, high));
    EXPECT_EQ(finalized, 2);
    document_->SetFrequencySelection(0.25f, 0.5f, true);
    ASSERT_TRUE(sequence_->GetSpecEditRange(start, length, low, high));
    EXPECT_EQ(low, 6000.0);

    // An inactive document finalizes and updates playing only the selected frequencies, but
    // leaves the spectral range alone.
    document_->Deactivate();
    ASSERT_FALSE(document_->IsActive());
    // Cleared by hand, so the true found below must come from finalizing the inactive document.
    sequence_->SetPlayOnlySelectedFrequencies(false);
    document_->SetFrequencySelection(0.0f, 1.0f, false);
    document_->SetFrequencySelection(0.1f, 0.2f, false);
    document_->SetTimeSelection(100, 200, app::kCTISync_Always, true);
    EXPECT_EQ(finalized, 4);
    EXPECT_TRUE(sequence_->GetPlayOnlySelectedFrequencies());
    // Had the inactive document written its range, the start would be 100 and the low edge 2400
    // Hz.
    ASSERT_TRUE(sequence_->GetSpecEditRange(start, length, low, high));
    EXPECT_EQ(start, 4800) << "the range the active document set";
    EXPECT_EQ(low, 6000.0);
}

// The flag is true when the selection restricts the band and the preference is on. It is worked
// out on activation, on finalizing and on an explicit update, not when the band or the preference
// is set.
TEST_F(WaveDocumentFrequency, PlayingOnlyTheSelectedFrequenciesFollowsTheSelectionAndThePreference)
{
    app::WaveDocument& document = *document_;
    Heard heard(document);
    document.EnableFrequencySelection(true);
    document.SetFrequencySelection(0.1f, 0.4f, false);
    EXPECT_FALSE(document.GetPlayOnlySelectedFrequencies()) << "only updated when asked";
    document.Activate();
    EXPECT_TRUE(document.GetPlayOnlySelectedFrequencies()) << "activation updates it";
    document.UpdatePlayOnlySelectedFrequencies();
    EXPECT_EQ(heard.playOnlys, std::vector<bool>{true}) << "a second update changes nothing";

    // Changing the preference leaves the document as it was; finalizing makes it read the new
    // value.
    SetOnlySelectedFrequencies(false);
    document.FinalizeSelection(false, false);
    EXPECT_FALSE(document.GetPlayOnlySelectedFrequencies()) << "the preference switches it off";
    SetOnlySelectedFrequencies(true);
    document.FinalizeSelection(false, false);
    EXPECT_TRUE(sequence_->GetPlayOnlySelectedFrequencies());
    // The edges 0.1 and 0.4 are still stored, but a disabled selection counts as full.
    document.EnableFrequencySelection(false);
    document.FinalizeSelection(false, false);
    EXPECT_FALSE(sequence_->GetPlayOnlySelectedFrequencies()) << "a full selection plays everything";
    // One entry for each real change: activation, preference off, preference on, selection
    // disabled. The update that changed nothing left no entry.
    EXPECT_EQ(heard.playOnlys, (std::vector<bool>{true, false, true, false}));

    // A document without an asset has no sequence to tell, so the update has to cope with that and
    // leave the flag false. The fixture doesn't know this document, so the test closes it.
    WaveDocumentPtr empty = AsWave(app::WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    empty->UpdatePlayOnlySelectedFrequencies();
    EXPECT_FALSE(empty->GetPlayOnlySelectedFrequencies());
    empty->SetDocumentReadyForClose();
}

// Three things are kept apart: the shapes shown while drawing, the one new shape being drawn, and
// the committed list. Ending the creation resets the first two and leaves the third.
TEST_F(WaveDocumentFrequency, PointSelectionsAreCommittedWithASignalAndDrawnWithout)
{
    app::WaveDocument& document = *document_;
    Heard heard(document);
    document.BeginFrequencySelectionCreation();
    EXPECT_TRUE(document.IsCreatingFrequencySelection());
    document.SetInteractiveFrequencyPointSelections({Shape(2, 1), Shape(1, 3)});
    FrequencyPointSelection drawn = Shape(1, 4);
    drawn.factor = 2.5f;
    drawn.flag = false;
    // The last argument decides whether a change is signalled: drawing passes false and stays
    // silent, while the next call passes true and is heard.
    document.SetNewFrequencySelection(drawn, false);
    EXPECT_EQ(heard.changes, 0);
    document.SetNewFrequencySelection(drawn, true);
    EXPECT_EQ(heard.changes, 1);
    document.SetFrequencyPointSelections({drawn});
    EXPECT_EQ(heard.changes, 2);
    document.EndFrequencySelectionCreation();
    EXPECT_EQ(heard.changes, 2);

    EXPECT_FALSE(document.IsCreatingFrequencySelection());
    Selections selections;
    document.GetInteractiveFrequencyPointSelections(selections);
    EXPECT_TRUE(selections.empty());
    // Starts as a copy of the drawn shape with values unlike the reset ones, so each field checked
    // below must have been overwritten by the getter.
    FrequencyPointSelection fresh = drawn;
    document.GetNewFrequencySelection(fresh);
    EXPECT_TRUE(fresh.points.empty());
    EXPECT_EQ(fresh.kind, 0u);
    EXPECT_EQ(fresh.factor, 1.0f);
    EXPECT_TRUE(fresh.flag);
    document.GetFrequencyPointSelections(selections);
    // The committed list survives the end of drawing, including the factor and flag that the reset
    // took out of the new shape.
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].points.size(), 4u);
    EXPECT_EQ(selections[0].factor, 2.5f) << "carried unchanged";
    EXPECT_FALSE(selections[0].flag);
}

// The offset is added to each point of the copies: (100, 0.35) moved by 1000 and 0.1 becomes
// (1100, 0.45). Kind and factor are carried over, and the stored shapes keep their positions.
TEST_F(WaveDocumentFrequency, OffsetSelectionsAreCopiesTheDocumentKeepsItsOwn)
{
    FrequencyPointSelection shape = Shape(3, 2);
    shape.factor = 0.5f;
    document_->SetFrequencyPointSelections({shape, Shape(2, 1)});
    Selections moved;
    document_->OffsetFrequencySelections(moved, 1000, 0.1f);
    ASSERT_EQ(moved.size(), 2u);
    ASSERT_EQ(moved[0].points.size(), 2u);
    EXPECT_EQ(moved[0].points[1].time, 1100);
    EXPECT_FLOAT_EQ(moved[0].points[1].frequency, 0.45f);
    EXPECT_EQ(moved[0].kind, 3u);
    EXPECT_EQ(moved[0].factor, 0.5f);
    EXPECT_EQ(moved[1].points[0].time, 1000);

    Selections own;
    document_->GetFrequencyPointSelections(own);
    EXPECT_EQ(own[0].points[1].time, 100);
    EXPECT_FLOAT_EQ(own[0].points[1].frequency, 0.35f);
}

TEST_F(WaveDocumentFrequency, ClearingDropsTheMaskButHandsNullOnlyForARestrictingRange)
{
    const auto kept = Mask();
    for (bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow range" : "whole band");
        document_->EnableFrequencySelection(true);
        document_->SetFrequencySelection(narrow ? 0.2f : 0.0f, narrow ? 0.6f : 1.0f, false);
        // The shape makes even the whole band a restricting selection, so the mask reaches the
        // sequence in both rounds before clearing.
        document_->SetFrequencyPointSelections({Shape(2, 1)});
        document_->SetSpectralBitMask(kept);
        ASSERT_EQ(sequence_->GetSpecEditBitMask(), kept);
        Heard heard(*document_);
        document_->ClearFrequencySelections();
        EXPECT_FALSE(document_->GetSpectralBitMask());
        Selections selections;
        document_->GetFrequencyPointSelections(selections);
        EXPECT_TRUE(selections.empty());
        // The shapes are gone by the time the null mask would be passed on. With 0.2 to 0.6 the
        // selection still restricts and the sequence gets null; with the whole band it is full, so
        // the sequence keeps the mask it had.
        EXPECT_EQ(sequence_->GetSpecEditBitMask(), narrow ? nullptr : kept);
        EXPECT_EQ(heard.changes, 0);
    }
}

// The first argument is the wanted state and the second asks for a signal, which is sent just when
// the state changes. Toggling asks for the signal itself.
TEST_F(WaveDocumentFrequency, InversionGoesToBothSequencesUnlessAShapeForbidsIt)
{
    app::WaveAsset& asset = *document_->GetWaveAsset();
    // The preview sequence is a copy made before inversion is switched on, so its flag can become
    // true just through the document.
    asset.SetAudioPreviewSequence(hbe::AudioSourceSequence::CreateByCopy(sequence_, u"", false, false));
    const auto preview = asset.GetAudioSourceSequence(true);
    Heard heard(*document_);

    document_->SetInverseFrequency(true, false);
    EXPECT_TRUE(document_->IsInverseFrequency());
    EXPECT_TRUE(sequence_->GetInverseFrequencies());
    EXPECT_TRUE(preview->GetInverseFrequencies());
    EXPECT_TRUE(heard.inversions.empty()) << "not asked to notify";
    document_->SetInverseFrequency(true, true);
    EXPECT_TRUE(heard.inversions.empty()) << "no change";
    document_->ToggleInverseFrequency();
    EXPECT_FALSE(document_->IsInverseFrequency());
    EXPECT_FALSE(preview->GetInverseFrequencies());
    EXPECT_EQ(heard.inversions, std::vector<bool>{false});

    // A shape of kind 1 or 3 forces the inversion to false. It stands second in the list here,
    // which shows that not just the first shape is looked at.
    for (uint32_t kind : {1u, 3u}) {
        SCOPED_TRACE(kind);
        heard.inversions.clear();
        document_->SetFrequencyPointSelections({Shape(2, 1), Shape(kind, 3)});
        document_->SetInverseFrequency(true, true);
        EXPECT_FALSE(document_->IsInverseFrequency());
        EXPECT_TRUE(heard.inversions.empty()) << "false already";
        // The toggle asks for true and is forced back to false, so the state stays the same;
        // unlike a plain set, it still sends the signal.
        document_->ToggleInverseFrequency();
        EXPECT_FALSE(document_->IsInverseFrequency());
        EXPECT_FALSE(sequence_->GetInverseFrequencies());
        EXPECT_EQ(heard.inversions, std::vector<bool>{false}) << "a toggle always says so";
        // Removes the forbidding shape, so the next round starts from an unrestricted document.
        document_->SetFrequencyPointSelections({});
    }
}

// A stereo document accepts channels 0 and 1: 5 becomes 1 and -3 becomes 0. Setting 1 again in
// between changes nothing, so those three calls send two signals.
TEST_F(WaveDocumentFrequency, PitchSettingsSignalTheirChanges)
{
    app::WaveDocument& document = *document_;
    Heard heard(document);
    EXPECT_EQ(document.GetPitchReferenceChannel(), 0);
    document.SetPitchReferenceChannel(5);
    EXPECT_EQ(document.GetPitchReferenceChannel(), 1) << "stereo";
    document.SetPitchReferenceChannel(1);
    document.SetPitchReferenceChannel(-3);
    EXPECT_EQ(document.GetPitchReferenceChannel(), 0);
    EXPECT_EQ(heard.pitches, 2);

    document.SetPitchReferenceChannel(1);
    document.Activate(); // an inactive document ignores a format change
    hbe::AudioSelection audio;
    ASSERT_TRUE(sequence_->CopyAllBlocksInTimeRange(audio, 0, -1));
    // Removes the second channel, so the copied audio fits the one-channel format it is set with.
    audio.erase(1u);
    ASSERT_TRUE(sequence_->SetNewFormat(hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), audio));
    EXPECT_EQ(document.GetPitchReferenceChannel(), 0) << "the change to mono moved it";
    // Two more than before: one for choosing channel 1 and one for the format change that moved
    // the reference back to 0.
    EXPECT_EQ(heard.pitches, 4);

    heard.pitches = 0;
    EXPECT_EQ(document.GetPitchCorrectionDefaultOffset(), 0.5f);
    document.SetPitchCorrectionDefaultOffset(0.5f);
    document.SetPitchCorrectionDefaultOffset(0.75f);
    EXPECT_EQ(document.GetPitchCorrectionDefaultOffset(), 0.75f);
    EXPECT_EQ(heard.pitches, 1);

    // Keyframes signal only between empty and not.
    using Keyframe = hvc::KeyframeBase<float>;
    heard.pitches = 0;
    document.SetPitchCorrectionKeyframes({Keyframe(0.1f, 0)});
    // Replacing one keyframe with two is stored but stays silent, because the list was not empty
    // before or after.
    document.SetPitchCorrectionKeyframes({Keyframe(0.2f, 0), Keyframe(0.3f, 480)});
    app::WaveDocument::PitchKeyframes keyframes;
    document.GetPitchCorrectionKeyframes(keyframes);
    EXPECT_EQ(keyframes.size(), 2u);
    EXPECT_EQ(heard.pitches, 1);
    document.SetPitchCorrectionKeyframes({});
    document.SetPitchCorrectionKeyframes({});
    EXPECT_EQ(heard.pitches, 2);
}

// Clamping to the last channel would give -1 when the count is 0, so the reference channel is left
// as it is instead.
TEST_F(WaveDocumentFrequency, WithoutChannelsTheReferenceChannelStays)
{
    WaveDocumentPtr none = AsWave(app::WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    none->SetPitchReferenceChannel(3);
    EXPECT_EQ(none->GetPitchReferenceChannel(), 0) << "no sequence";
    none->SetDocumentReadyForClose();

    document_->SetPitchReferenceChannel(1);
    // The document has to be active to react to the format change, as otherwise the unchanged
    // channel would prove nothing.
    document_->Activate();
    hbe::AudioSelection nothing;
    ASSERT_TRUE(sequence_->SetNewFormat(hbe::AudioFormat::CreateDefaultAudioFormat(0, 48000), nothing));
    ASSERT_EQ(sequence_->GetChannelCount(), 0);
    EXPECT_EQ(document_->GetPitchReferenceChannel(), 1) << "never -1";
}

// --- undo

/// An edit that changes nothing; what is tested happens around it.
class NothingAction : public zvundo::Action {
public:
    NothingAction() : Action(true, false, u"Edit") {}

protected:
    void RedoSelf() override {}
    void UndoSelf() override {}
};

TEST_F(WaveDocumentFrequency, UndoRestoresTheFrequencySelectionBeforeFinalizingTheTimeSelection)
{
    MakeActive();
    app::WaveDocument& document = *document_;
    const auto mask = Mask();
    document.EnableFrequencySelection(true);
    document.SetFrequencySelection(0.1f, 0.5f, false);
    document.SetFrequencyPointSelections({Shape(2, 1)});
    document.SetSpectralBitMask(mask);
    document.SetTimeSelection(4800, 9600, app::kCTISync_Always, true);
    boost::intrusive_ptr<zvundo::Action> action(new NothingAction);
    // The restorer takes the document's state when it is built, so it has to be made after the
    // selections above and before the edits below.
    action->SetBeforeRestorer(new WaveDocumentStateRestorer(document_));
    ASSERT_TRUE(document.GetUndoer()->PostAction(action));

    // Each part of the saved state is changed and the new time selection finalized, so the
    // sequence holds a different range before the undo.
    document.SetFrequencyPointSelections({});
    document.SetSpectralBitMask(nullptr);
    document.SetFrequencySelection(0.6f, 0.9f, false);
    document.SetTimeSelection(100, 50, app::kCTISync_Always, true);

    ASSERT_TRUE(document.GetUndoer()->Undo());
    EXPECT_EQ(document.GetFrequencyLow(), 0.1f);
    EXPECT_EQ(document.GetFrequencyHigh(), 0.5f);
    Selections selections;
    document.GetFrequencyPointSelections(selections);
    EXPECT_EQ(selections.size(), 1u);
    EXPECT_EQ(document.GetSpectralBitMask(), mask);
    EXPECT_EQ(sequence_->GetSpecEditBitMask(), mask);
    int64_t start = 0, length = 0;
    double low = 0.0, high = 0.0;
    // The order inside the restore matters: finalizing the time selection first would use the band
    // 0.6 to 0.9, which gives a low edge of about 14400 Hz instead of 2400.
    ASSERT_TRUE(sequence_->GetSpecEditRange(start, length, low, high)) << "right after undo";
    EXPECT_EQ(start, 4800);
    EXPECT_EQ(length, 9600);
    EXPECT_EQ(high, 12000.0);
    EXPECT_NEAR(low, 2400.0, 1e-3) << "finalized with the restored band, not the one before undo";

    // A restorer taken without a valid frequency selection leaves the present one alone.
    document.SetFrequencySelection(0.5f, 0.5f, false);
    boost::intrusive_ptr<WaveDocumentStateRestorer> invalid(new WaveDocumentStateRestorer(document_));
    document.SetFrequencySelection(0.3f, 0.4f, false);
    invalid->RestoreState();
    EXPECT_EQ(document.GetFrequencyLow(), 0.3f);
    EXPECT_EQ(document.GetFrequencyHigh(), 0.4f);
}

// Two restorers merge when neither has a valid enabled selection, or when both have the same
// edges, the same number of shapes and the same first point in the first shape.
TEST_F(WaveDocumentFrequency, RestorersMergeOnTheEdgesAndTheFirstPointSelection)
{
    app::WaveDocument& document = *document_;
    // Gives all restorers the same time selection, so that a refused merge can be due to the
    // frequency selection alone.
    document.SetTimeSelection(100, 50, app::kCTISync_Always, false);
    struct State {
        bool enabled;
        float low, high;
        Selections points;
    };
    auto capture = [&](const State& s) {
        document.EnableFrequencySelection(s.enabled);
        document.SetFrequencySelection(s.low, s.high, false);
        document.SetFrequencyPointSelections(s.points);
        return boost::intrusive_ptr<WaveDocumentStateRestorer>(new WaveDocumentStateRestorer(document_));
    };
    // Differs from Shape(2, 2) in the time of its first point, 1 instead of 0, which is enough to
    // refuse the merge.
    FrequencyPointSelection moved = Shape(2, 2);
    moved.points[0].time += 1;
    // Keeps the first point but changes the second from 0.35 to 0.9 and the kind from 2 to 7; none
    // of this is compared, so the merge goes ahead.
    FrequencyPointSelection otherLater = Shape(2, 2);
    otherLater.points[1].frequency = 0.9f;
    otherLater.kind = 7;
    struct Case {
        const char* name;
        State a, b;
        bool merges;
    };
    // In the first case one state is disabled and the other has no width, so both count as having
    // no selection and their edges don't matter. In the last case the shapes are identical, but
    // without a first point to compare they don't merge.
    const Case cases[] = {
        {"neither has one, whatever the edges", {false, 0.1f, 0.5f, {}}, {true, 0.5f, 0.5f, {}}, true},
        {"same band", {true, 0.1f, 0.5f, {}}, {true, 0.1f, 0.5f, {}}, true},
        {"another high edge", {true, 0.1f, 0.5f, {}}, {true, 0.1f, 0.6f, {}}, false},
        {"one without", {true, 0.1f, 0.5f, {}}, {false, 0.1f, 0.5f, {}}, false},
        {"another number of selections", {true, 0.0f, 1.0f, {Shape(2, 2)}}, {true, 0.0f, 1.0f, {Shape(2, 2), Shape(2, 1)}}, false},
        {"first points alike, the rest not compared", {true, 0.0f, 1.0f, {Shape(2, 2)}}, {true, 0.0f, 1.0f, {otherLater}}, true},
        {"first point moved", {true, 0.0f, 1.0f, {Shape(2, 2)}}, {true, 0.0f, 1.0f, {moved}}, false},
        {"first selections without points", {true, 0.0f, 1.0f, {Shape(0, 0)}}, {true, 0.0f, 1.0f, {Shape(0, 0)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both snapshots come from the same document, so the second state is set after the first
        // restorer has taken its own.
        const auto a = capture(c.a);
        const auto b = capture(c.b);
        EXPECT_EQ(a->MergeIn(b), c.merges);
    }
}

} // namespace
