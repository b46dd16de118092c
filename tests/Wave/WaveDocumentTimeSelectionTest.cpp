// What a waveform document adds to the time selection: a selection needs a selected channel, a
// finished selection may rebuild an effect preview that depends on it, edges go to zero crossings,
// and positions go through a preview whose timing differs.
#include <vector>

#include <gtest/gtest.h>

#include "WaveDocumentTestAccess.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AudioHvComp.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

using namespace wavedoctest;
using app::WaveDocumentTestAccess;
using FilterPtr = boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>;

// Components are registered before the factory is asked, since a lookup by identifier needs them
// to be known. Callers check the result or pass it straight on.
FilterPtr Make(const zvcore::UTF16String& id)
{
    hvc::components::RegisterComponents();
    return zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(id);
}

// Parameter 0 is the stretch in percent: 200 makes a region twice as long, 150 half as long again.
// EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns one.
FilterPtr Stretch(float percent)
{
    FilterPtr stretch = Make(hvc::components::kStretchComponentID);
    EXPECT_TRUE(stretch && stretch->SetParameter(0, percent));
    return stretch;
}

class WaveDocumentTimeSelection : public WaveDocumentTest {
protected:
    /// A document of a second of stereo audio whose asset has a preview sequence.
    static WaveDocumentPtr WithPreview()
    {
        // The preview sequence is a plain copy of the main audio, not the result of a build. It
        // makes the asset report a preview while no region has been rendered, so tests that need a
        // region set it through WaveDocumentTestAccess.
        WaveDocumentPtr document = NewDocument(48000);
        app::WaveAsset& asset = *document->GetWaveAsset();
        asset.SetAudioPreviewSequence(
            hbe::AudioSourceSequence::CreateByCopy(asset.GetAudioSourceSequence(false), u"", false, false));
        return document;
    }
    static void MakeActive(const WaveDocumentPtr& document)
    {
        // The document joins the manager's list before it is made active. The assertion matters
        // because an inactive document never rebuilds its preview, which would look like a wrong
        // result in the test; a failure here ends only this helper, not the calling test.
        app::DocumentManager::Get().AddDocuments({document});
        app::DocumentManager::Get().SetActiveDocument(document);
        ASSERT_TRUE(document->IsActive());
    }
};

// Each row sets up one kind of preview, finalizes a selection and checks whether a new preview
// player appeared. A generator is rebuilt even when the selection did not change, a real-time
// effect or a rack only when it did, and a rack only if it has an effect, is not bypassed and
// processes the selection alone.
TEST_F(WaveDocumentTimeSelection, AFinishedSelectionRebuildsOnlyAPreviewThatDependsOnIt)
{
    enum class Preview { Generator, RealTime, Rack, RackWholeFile, RackBypassed, EmptyRack };
    struct Case {
        const char* name;
        Preview preview;
        // When true, a preview is first built through the rack. The generator is still set on the
        // main sequence, but the empty rack then decides, so nothing is rebuilt.
        bool throughRack;
        // Passed as the second argument of FinalizeSelection, which is told whether the selection
        // changed rather than working it out from the earlier SetTimeSelection call.
        bool changed;
        bool hasPreviewSequence;
        bool active;
        bool rebuilds;
        // Whether the generator is given the new selection, read back as its left edge of 3000. It
        // is kept apart from rebuilds because a real-time effect or a rack can be rebuilt without
        // the generator being involved.
        bool generatorTold;
    };
    const Case cases[] = {
        {"generator, unchanged", Preview::Generator, false, false, true, true, true, true},
        {"generator, changed", Preview::Generator, false, true, true, true, true, true},
        {"generator through the empty rack", Preview::Generator, true, true, true, true, false, false},
        {"generator without a preview sequence", Preview::Generator, false, true, false, true, false, false},
        {"generator of an inactive document", Preview::Generator, false, true, true, false, false, false},
        {"real-time effect, unchanged", Preview::RealTime, false, false, true, true, false, false},
        {"real-time effect, changed", Preview::RealTime, false, true, true, true, true, false},
        {"rack on the selection, unchanged", Preview::Rack, false, false, true, true, false, false},
        {"rack on the selection, changed", Preview::Rack, false, true, true, true, true, false},
        {"rack on the whole file", Preview::RackWholeFile, false, true, true, true, false, false},
        {"rack bypassed", Preview::RackBypassed, false, true, true, true, false, false},
        {"empty rack", Preview::EmptyRack, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveDocumentPtr document = c.hasPreviewSequence ? WithPreview() : NewDocument(48000);
        const auto main = document->GetWaveAsset()->GetAudioSourceSequence(false);
        // A generator is made for every row, even where it is not attached. In those rows its left
        // edge must stay 0, so the same check at the end serves the whole table.
        const FilterPtr generator = Make(hvc::components::kTonesComponentID);
        ASSERT_TRUE(generator && generator->IsGenerator());
        const auto rack = main->GetAudioHvCompRack();
        // The rack cases fall through on purpose. RackBypassed sets the bypass, then
        // selection-only processing, then fills the slot, so it differs from a rebuilding rack by
        // the bypass alone. RackWholeFile enters one step later and turns selection-only off; Rack
        // only fills the slot and keeps the mode the rack starts with.
        switch (c.preview) {
        case Preview::Generator:
            main->SetHvPreviewComponent(generator);
            break;
        case Preview::RealTime:
            main->SetHvPreviewComponent(Make(u"hv.AnalogDelay"));
            break;
        case Preview::RackBypassed:
            rack->SetBypass(true);
            [[fallthrough]];
        case Preview::RackWholeFile:
            rack->SetProcessingSelectionOnly(c.preview != Preview::RackWholeFile);
            [[fallthrough]];
        case Preview::Rack:
            ASSERT_TRUE(rack->SetSlotInfo(2, {hbe::AudioHvComp::Create(Make(hvc::components::kAmplifyComponentID))}));
            break;
        case Preview::EmptyRack:
            break;
        }
        if (c.active)
            MakeActive(document);
        document->SetTimeSelection(3000, 600, app::kCTISync_Always, false);
        if (c.throughRack) {
            document->CreatePreviewSequence(nullptr, true);
            ASSERT_TRUE(document->GetWaveAsset()->HasAudioPreviewSequence());
        }
        // The player is read after any build through the rack, so only a player made by
        // FinalizeSelection counts as a rebuild. Holding the reference also keeps the old player
        // alive, so a new one cannot reuse its address and pass for the same.
        const auto playerBefore = WaveDocumentTestAccess::GetPreviewPlayer(*document);

        document->FinalizeSelection(false, c.changed);
        EXPECT_EQ(WaveDocumentTestAccess::GetPreviewPlayer(*document) != playerBefore, c.rebuilds);
        EXPECT_EQ(generator->GetSelectionLeft(), c.generatorTold ? 3000.0 : 0.0);
        EXPECT_EQ(document->GetWaveAsset()->HasAudioPreviewSequence(), c.hasPreviewSequence || c.throughRack)
            << "finalizing never makes a preview sequence";
        // Each document is closed and taken out of the manager before the next row, so the row for
        // an inactive document does not inherit an active one.
        document->SetDocumentReadyForClose();
        app::DocumentManager::Get().RemoveDocument(document);
    }
}

// The region covers 1000 to 1500 and becomes 1000 samples long at 200 percent. Position 1200 is
// 200 into it and maps to 1000 + 200 * 2 = 1400; position 1600 lies past the end and moves by the
// added 500 to 2100. Each pair is checked in both directions.
TEST_F(WaveDocumentTimeSelection, PositionsMapThroughAStretchedPreviewRegion)
{
    WaveDocumentPtr document = WithPreview();
    document->GetWaveAsset()->GetAudioSourceSequence(false)->SetHvPreviewProcessComponent(Stretch(200.0f));
    WaveDocumentTestAccess::SetPreviewRegion(*document, 1000, 500);
    struct Case {
        double original, preview;
    };
    // Before and at the start nothing moves; inside the region positions stretch; from its end on
    // they move by the added length.
    for (const Case& c : {Case{900, 900}, Case{1000, 1000}, Case{1200, 1400}, Case{1500, 2000}, Case{1600, 2100}}) {
        SCOPED_TRACE(c.original);
        EXPECT_EQ(document->OriginalToPreviewPosition(c.original), c.preview);
        EXPECT_EQ(document->PreviewToOriginalPosition(c.preview), c.original);
        // The whole-sample overloads are separate functions, so they are checked with the same
        // pairs. These values map exactly, which leaves rounding to a test of its own.
        EXPECT_EQ(document->OriginalToPreviewPosition(int64_t(c.original)), int64_t(c.preview));
        EXPECT_EQ(document->PreviewToOriginalPosition(int64_t(c.preview)), int64_t(c.original));
    }

    // The play position is read and set on the main audio's timeline.
    document->SetPlayPosition(1600, true);
    // The qualified call bypasses the override and shows what the base holds: a position on the
    // preview's timeline. Setting 1600 stores 2100, and the document's own getters turn that back
    // into 1600.
    EXPECT_EQ(document->app::Document::GetPlayPosition(), 2100);
    EXPECT_EQ(document->GetPlayPosition(), 1600);
    EXPECT_EQ(document->GetStartPosition(), 1600);
    document->SetDocumentReadyForClose();
}

TEST_F(WaveDocumentTimeSelection, PositionsStayWhileThePreviewHoldsNoFinishedStretch)
{
    // Each value names one condition that alone turns the mapping off: a preview job still
    // running, a frequency selection over part of the band, no preview sequence, a component that
    // does not change the timing, or no component at all.
    enum class Why { PreviewJob, PartialBand, NoPreviewSequence, RealTimeComponent, NoComponent };
    for (Why why : {Why::PreviewJob, Why::PartialBand, Why::NoPreviewSequence, Why::RealTimeComponent, Why::NoComponent}) {
        SCOPED_TRACE(int(why));
        WaveDocumentPtr document = why == Why::NoPreviewSequence ? NewDocument(48000) : WithPreview();
        app::WaveAsset& asset = *document->GetWaveAsset();
        if (why != Why::NoComponent)
            asset.GetAudioSourceSequence(false)->SetHvPreviewProcessComponent(
                why == Why::RealTimeComponent ? Make(hvc::components::kAmplifyComponentID) : Stretch(200.0f));
        // The region is set for every reason, so a stored region is not enough by itself to move
        // positions.
        WaveDocumentTestAccess::SetPreviewRegion(*document, 1000, 500);
        assettest::JobPtr job(new assettest::GatedJob("Preview"));
        if (why == Why::PreviewJob) {
            asset.AddNewExternalJob(job, true);
            ASSERT_TRUE(hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Preview));
        }
        if (why == Why::PartialBand) {
            // Frequency selection is enabled before the range is set. The range from 0.1 to 0.5
            // leaves part of the band out, and the stretch set above then no longer shifts any
            // position.
            document->EnableFrequencySelection(true);
            document->SetFrequencySelection(0.1f, 0.5f, false);
        }
        // With the mapping on, these would give 2100, 1600 and 1400. The chosen positions lie both
        // past the region and inside it, so unchanged values show that neither branch ran.
        EXPECT_EQ(document->OriginalToPreviewPosition(1600.0), 1600.0);
        EXPECT_EQ(document->PreviewToOriginalPosition(2100.0), 2100.0);
        EXPECT_EQ(document->OriginalToPreviewPosition(int64_t(1200)), 1200);
        if (why == Why::PreviewJob) {
            // Opening the gate lets the job finish, and pumping delivers its end. The same
            // position then maps to 2100 with nothing else changed, which proves that the running
            // job was the only thing holding the mapping back.
            job->Open();
            ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered.load(); }));
            EXPECT_EQ(document->OriginalToPreviewPosition(1600.0), 2100.0) << "the job ended";
        }
        document->SetDocumentReadyForClose();
    }
}

TEST_F(WaveDocumentTimeSelection, WholeSamplePositionsRoundHalvesUp)
{
    // A region of one sample stretched by 1.5 and 1.51: preview 11 maps back to 10.5 and 10.49.
    struct Case {
        float percent;
        int64_t original;
    };
    // Position 11 lies past the one-sample region, so the added length is subtracted: 11 - 0.5 =
    // 10.5 gives 11, and 11 - 0.51 = 10.49 gives 10. The first case rules out truncation, the
    // second rounding up regardless of the fraction.
    for (const Case& c : {Case{150.0f, 11}, Case{151.0f, 10}}) {
        SCOPED_TRACE(c.percent);
        WaveDocumentPtr document = WithPreview();
        document->GetWaveAsset()->GetAudioSourceSequence(false)->SetHvPreviewProcessComponent(Stretch(c.percent));
        WaveDocumentTestAccess::SetPreviewRegion(*document, 0, 1);
        // The base setter stores 11 as a preview position directly. Going through the document's
        // own setter would map it first, and the rounding on the way back would not be tested from
        // a known value.
        document->app::Document::SetPlayPosition(11, true);
        EXPECT_EQ(document->GetPlayPosition(), c.original);
        EXPECT_EQ(document->GetStartPosition(), c.original);
        EXPECT_EQ(document->PreviewToOriginalPosition(int64_t(11)), c.original);
        document->SetDocumentReadyForClose();
    }
}

TEST_F(WaveDocumentTimeSelection, WithoutASelectedChannelThereIsNoTimeSelection)
{
    WaveDocumentPtr document = NewDocument(48000);
    // A real selection exists from the start, so the refusals below come from the channels and not
    // from an empty range.
    document->SetTimeSelection(100, 200, app::kCTISync_Always, false);
    EXPECT_TRUE(document->CanTimeSelect());
    EXPECT_TRUE(document->CanTimeDeselect());
    ASSERT_TRUE(document->SelectChannel(0, false));
    EXPECT_TRUE(document->CanTimeSelect()) << "one channel is enough";
    ASSERT_TRUE(document->SelectAllChannels(false));
    ASSERT_FALSE(document->IsAnyChannelSelected());
    EXPECT_FALSE(document->CanTimeSelect());
    EXPECT_FALSE(document->CanTimeDeselect());
    // One channel is selected again to lift the channel condition. The zero-length selection then
    // makes CanTimeDeselect false by itself, which shows that the document adds to the base's rule
    // and does not replace it.
    ASSERT_TRUE(document->SelectChannel(1, true));
    document->SetTimeSelection(100, 0, app::kCTISync_Always, false);
    EXPECT_FALSE(document->CanTimeDeselect()) << "as the base says";
    document->SetDocumentReadyForClose();
}

/// `channels` channels at 48 kHz, 0.5 throughout but for a zero at 1100 and at 2950 on every one.
WaveDocumentPtr WithZeroes(int channels)
{
    WaveDocumentPtr document =
        AsWave(app::WaveDocument::CreateNew(u"Zeroes", hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000), false));
    const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    // A constant 0.5 never changes sign, so the two zeros are the only places an edge can move to.
    // They lie 100 samples after 1000 and 50 before 3000, inside the selection used by the test.
    std::vector<float> samples(48000, 0.5f);
    samples[1100] = 0.0f;
    samples[2950] = 0.0f;
    // Every channel points at the same buffer, so the zeros coincide on all of them and the number
    // of selected channels cannot change where a crossing is found.
    std::vector<const float*> planes(size_t(channels), samples.data());
    EXPECT_TRUE(sequence->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, 48000, channels, planes.data(), 48000), false));
    return document;
}

TEST_F(WaveDocumentTimeSelection, EdgesGoToZeroCrossingsOfOneOrTwoSelectedChannels)
{
    struct Case {
        int channels;
        int selected;
        bool moves;
    };
    // Two of six channels work while three of six do not, so the limit applies to the selected
    // channels and not to how many the document has.
    for (const Case& c : {Case{6, 3, false}, Case{6, 2, true}, Case{2, 2, true}}) {
        SCOPED_TRACE(::testing::Message() << c.selected << " of " << c.channels);
        WaveDocumentPtr document = WithZeroes(c.channels);
        // Deselecting from index c.selected upwards leaves channels 0 to c.selected - 1 selected.
        // With two of two the loop does not run.
        for (int channel = c.selected; channel < c.channels; ++channel)
            ASSERT_TRUE(document->SelectChannel(channel, false));
        document->SetTimeSelection(1000, 2000, app::kCTISync_Always, false);

        // The edges start at the current selection and are passed by reference. When too many
        // channels are selected the call returns false and leaves both as they were; otherwise it
        // writes 1100 and 2950.
        int64_t left = 1000, right = 3000;
        EXPECT_EQ(document->FindZeroCrossingAdjust(false, 0, left, right), c.moves);
        EXPECT_EQ(left, c.moves ? 1100 : 1000);
        EXPECT_EQ(right, c.moves ? 2950 : 3000);
        EXPECT_EQ(document->GetSelectionLeft(), 1000) << "only computed";

        int finalized = 0;
        // The listener is connected after SetTimeSelection, so it counts only what the adjustment
        // sends. A moved selection is finalized once, with length 2950 - 1100 = 1850; a refused
        // adjustment sends nothing.
        boost::signals2::scoped_connection heard = document->GetSelectionFinalizedSignal().connect([&] { ++finalized; });
        document->DoZeroCrossingAdjust(false, 0);
        EXPECT_EQ(document->GetSelectionLeft(), c.moves ? 1100 : 1000);
        EXPECT_EQ(document->GetSelectionLength(), c.moves ? 1850 : 2000);
        EXPECT_EQ(finalized, c.moves ? 1 : 0);
        document->SetDocumentReadyForClose();
    }
}

TEST_F(WaveDocumentTimeSelection, AZeroCrossingOfAnEmptySelectionMovesThePlayPositionOnly)
{
    WaveDocumentPtr document = WithZeroes(2);
    // With no selection the play position stands in for the edge. It moves from 1000 to the zero
    // at 1100, the selection's left edge goes with it, and the length stays 0: the adjustment must
    // not open a selection up to the next crossing.
    document->SetPlayPosition(1000, true);
    ASSERT_EQ(document->GetSelectionLength(), 0);
    document->DoZeroCrossingAdjust(false, 0);
    EXPECT_EQ(document->GetPlayPosition(), 1100);
    EXPECT_EQ(document->GetSelectionLeft(), 1100);
    EXPECT_EQ(document->GetSelectionLength(), 0);
    document->SetDocumentReadyForClose();
}

} // namespace
