// The effects rack, the fade and the live gain rendered into a waveform document.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/PresetManager.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveDocumentTestSupport.h"
#include "WaveEffectsTestSupport.h"
#include "hbe/AudioHvComp.h"
#include "zvaudiodsp/Fade.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/filesupport/File.h"
#include "zvundo/Action.h"

namespace {

using namespace wavedoctest;
using namespace wavefxtest;
using app::WaveDocument;
using RackPtr = boost::intrusive_ptr<hbe::AudioHvCompRack>;

// Rate at which Processed recomputes the expected audio. It has to agree with the rate of the
// documents under test, or a delay would land on other frames than in the rendering.
constexpr int kRate = 48000;

// The slot keeps the very filter passed in, so a test can run the same filter through Processed or
// compare it by pointer with what GetSlotEffect returns.
hbe::AudioHvCompRack::SlotInfo Slot(const FilterPtr& f) { return {hbe::AudioHvComp::Create(f)}; }

// Documents made through Keep are held until TearDown and have their applied signal logged. A test
// sets up the rack, fade or gain, starts the job, calls RunJobs to finish it and then compares the
// main sequence with audio computed separately.
class WaveDocumentRack : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        // An empty store, as after a start with no presets file.
        app::PresetManager::Get().InitializeFromFile(zvcore::filesupport::File(zvcore::UTF8to16(PathOf("none.xml"))),
                                                     true, false, false);
    }
    void TearDown() override
    {
        // Jobs a test left behind finish while their documents are still open. EXPECT rather than
        // ASSERT lets the closing below go on after a failure.
        EXPECT_TRUE(RunJobs());
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        // The fixture gives up its documents before the base class takes its environment down.
        documents_.clear();
        WaveDocumentTest::TearDown();
    }

    // Makes a document of the given length and listens to it from the start, so a signal sent at
    // any later point of the test is counted.
    WaveDocumentPtr Keep(int64_t frames)
    {
        documents_.push_back(NewDocument(frames));
        // The log stores a plain pointer, which keeps no document alive and serves for comparison
        // only. The callback captures the fixture, hence the scoped connection.
        applied_.push_back(documents_.back()->GetEffectsRackAppliedSignal().connect(
            [this](boost::intrusive_ptr<WaveDocument> d, bool alternate) { signals.push_back({d.get(), alternate}); }));
        return documents_.back();
    }
    // Returns a plain reference, so the caller has to hold the document for as long as it uses the
    // sequence.
    static hbe::AudioSourceSequence& Main(const WaveDocumentPtr& document)
    {
        return *document->GetWaveAsset()->GetAudioSourceSequence(false);
    }
    static RackPtr Rack(const WaveDocumentPtr& document) { return document->GetWaveAsset()->GetEffectsRack(); }
    // Finds the settings saved under the name reserved for the last applied rack. Null if the
    // manager has no list for the rack's ID, which is a valid answer that callers test for.
    static boost::intrusive_ptr<zvaudiofilterhost::PresetData> Stored()
    {
        const auto presets = app::PresetManager::Get().GetPresetsForID(hbe::AudioHvCompRack::GetIDForPresets());
        return presets ? presets->GetPreset(hbe::AudioHvCompRack::GetLastAppliedRackPresetName()) : nullptr;
    }
    // Reads the last entry without checking that there is one, so call it only after an edit has
    // been posted.
    static boost::intrusive_ptr<zvundo::Action> Newest(const WaveDocumentPtr& document)
    {
        return *document->GetUndoer()->rbegin();
    }

    // One pair for each signal in order of arrival: the document, and whether alternate settings
    // were applied.
    std::vector<std::pair<WaveDocument*, bool>> signals;

private:
    std::vector<WaveDocumentPtr> documents_;
    // Declared last and so destroyed first: the callbacks are disconnected before the log they
    // write to goes away.
    std::vector<boost::signals2::scoped_connection> applied_;
};

TEST_F(WaveDocumentRack, RendersThePoweredSlotsInOrderAndEmptiesTheRackUndoably)
{
    const WaveDocumentPtr document = Keep(20000);
    const Audio before = Read(Main(document));
    const FilterPtr amplify = Amplify(6.0f), delay = Delay();
    const RackPtr rack = Rack(document);
    ASSERT_TRUE(rack->SetSlotInfo(1, Slot(amplify)));
    ASSERT_TRUE(rack->SetSlotInfo(4, Slot(delay)));
    // The effect stays in its slot when powered off. It is missing from the expected audio below
    // but must still turn up in the stored preset.
    ASSERT_TRUE(rack->SetSlotInfo(6, Slot(Amplify(20.0f))));
    rack->SetSlotPower(6, false); // skipped

    document->ApplyEffectsRack();
    ASSERT_TRUE(RunJobs());

    // Slot 1 feeds slot 4, so the output of the amplify is the input of the delay. The empty slots
    // between them pass the audio on.
    const Audio expected = Processed(Processed(before, amplify, kRate), delay, kRate);
    EXPECT_LT(MaxDifference(Read(Main(document)), expected), 1e-6f);
    // The test selects nothing itself; the rendering leaves the whole 20000 frames selected.
    EXPECT_EQ(document->GetSelectionLeft(), 0);
    EXPECT_EQ(document->GetSelectionLength(), 20000);
    EXPECT_TRUE(rack->Empty());
    EXPECT_EQ(Newest(document)->GetActionString(), u"Apply Effects Rack");
    EXPECT_EQ(Newest(document)->GetActionType(), u"A;Effects");
    ASSERT_TRUE(Stored());
    // Loading the stored preset into a fresh rack shows that it was saved before the rack was
    // emptied, with all three effects.
    const RackPtr reloaded = hbe::AudioHvCompRack::Create();
    ASSERT_TRUE(reloaded->LoadSettings(*Stored()));
    EXPECT_TRUE(reloaded->GetSlotEffect(1) && reloaded->GetSlotEffect(4) && reloaded->GetSlotEffect(6));
    EXPECT_EQ(signals, (std::vector<std::pair<WaveDocument*, bool>>{{document.get(), false}}));

    ASSERT_TRUE(document->GetUndoer()->Undo());
    // Undo has to restore the samples exactly, so there is no tolerance here as there is for the
    // rendering.
    EXPECT_EQ(Read(Main(document)), before);
    // The effects come back from the settings taken when the rack was cleared.
    ASSERT_TRUE(rack->GetSlotEffect(1) && rack->GetSlotEffect(4));
    // ID and parameter are compared instead of pointers because undo builds new effect objects
    // from the saved settings.
    EXPECT_EQ(rack->GetSlotEffect(1)->GetID(), amplify->GetID());
    EXPECT_EQ(rack->GetSlotEffect(1)->GetParameter(0), 6.0f);
    EXPECT_EQ(rack->GetSlotEffect(4)->GetID(), delay->GetID());
}

TEST_F(WaveDocumentRack, ABypassedRackRendersNothingButStillPosts)
{
    const WaveDocumentPtr document = Keep(5000);
    const Audio before = Read(Main(document));
    Rack(document)->SetSlotInfo(0, Slot(Amplify(6.0f)));
    Rack(document)->SetBypass(true);
    // Counted after the slot and the bypass are set, so only what applying the rack adds is
    // measured.
    const size_t entries = document->GetUndoer()->size();
    document->ApplyEffectsRack();
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(Read(Main(document)), before);
    EXPECT_EQ(signals.size(), 1u);
    // The entry empties the rack; undone, the effect is back.
    ASSERT_EQ(document->GetUndoer()->size(), entries + 1);
    EXPECT_EQ(Newest(document)->GetActionString(), u"Apply Effects Rack");
    EXPECT_EQ(Newest(document)->GetActionType(), u"A;Effects");
    EXPECT_TRUE(Rack(document)->Empty());
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(Read(Main(document)), before);
    ASSERT_TRUE(Rack(document)->GetSlotEffect(0));
    EXPECT_EQ(Rack(document)->GetSlotEffect(0)->GetParameter(0), 6.0f);
}

// First settings that fail to load, then settings that load. The document's own rack must come
// through both untouched.
TEST_F(WaveDocumentRack, AlternateSettings)
{
    const WaveDocumentPtr document = Keep(8000);
    const Audio before = Read(Main(document));
    const FilterPtr own = Amplify(-3.0f);
    Rack(document)->SetSlotInfo(2, Slot(own));

    // Unloadable: an alert, no job.
    zvcore::proplist::PropList damaged;
    damaged.SetValue("RackVersion", std::int32_t(999)); // a layout from a later version
    EXPECT_FALSE(document->ApplyEffectsRackWithAlternateSettings(zvaudiofilterhost::PresetData(damaged)));
    EXPECT_EQ(document->GetAlertType(), app::Document::kAlertType_Error);
    EXPECT_EQ(document->GetAlertMessage(),
              u"The effect rack settings could not be loaded and applied to this file");
    // No job was started, so there is nothing to run before the second half.
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false));
    document->ClearAlert(false);

    // Loadable: rendered with them; the asset's rack stays and nothing is stored.
    const FilterPtr other = Amplify(6.0f);
    // This rack exists only to write valid settings; it is not attached to the document.
    const RackPtr source = hbe::AudioHvCompRack::Create();
    source->SetSlotInfo(0, Slot(other));
    zvcore::proplist::PropList settings;
    zvaudiofilterhost::PresetData preset(settings);
    source->SaveSettings(preset);
    EXPECT_TRUE(document->ApplyEffectsRackWithAlternateSettings(preset));
    ASSERT_TRUE(RunJobs());
    EXPECT_LT(MaxDifference(Read(Main(document)), Processed(before, other, kRate)), 1e-6f);
    // Pointer equality: the slot still holds the same object, not a copy reloaded from settings.
    EXPECT_EQ(Rack(document)->GetSlotEffect(2), own);
    EXPECT_FALSE(Stored());
    // A single entry also shows that the failed attempt sent no signal.
    EXPECT_EQ(signals, (std::vector<std::pair<WaveDocument*, bool>>{{document.get(), true}}));
}

TEST_F(WaveDocumentRack, FadeInFollowsTheCurveKeepsTheSelectionAndClearsTheParameters)
{
    const WaveDocumentPtr document = Keep(60000);
    const Audio before = Read(Main(document));
    // A short selection away from the start, so that a rendering which selected its own range
    // would be noticed.
    document->SetTimeSelection(100, 200, app::kCTISync_Always, true);
    hbe::FadeParams fade;
    fade.fadeIn = true;

    // Start = end: nothing, and the parameters stay.
    fade.beginOffset = fade.endOffset = 4000;
    Main(document).SetFadeParams(fade);
    document->ApplyAudioFade();
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false));
    EXPECT_EQ(Main(document).GetFadeParams(), fade);

    // The fade covers the first 48000 of 60000 frames, leaving 12000 that must come out unchanged.
    fade.beginOffset = 0;
    fade.endOffset = 48000;
    Main(document).SetFadeParams(fade);
    document->ApplyAudioFade();
    ASSERT_TRUE(RunJobs());
    const Audio after = Read(Main(document));
    // A step of 331 checks 182 frames in each channel: 146 inside the fade, the last at 47995, and
    // 36 after it.
    for (size_t c = 0; c < 2; ++c)
        for (int64_t i = 0; i < 60000; i += 331) {
            // The end offset is exclusive: frame 47999 is still on the curve, frame 48000 has a
            // gain of 1.
            const float gain = i < 48000 ? dsp::GetFadeGain(hbe::GetFadeCurve(fade), i) : 1.0f;
            ASSERT_NEAR(after[c][size_t(i)], before[c][size_t(i)] * gain, 1e-6f) << c << ":" << i;
        }
    EXPECT_EQ(Newest(document)->GetActionString(), u"Fade In");
    EXPECT_EQ(Newest(document)->GetActionType(), u"A;FadeIn");
    EXPECT_EQ(document->GetSelectionLeft(), 100);
    EXPECT_EQ(document->GetSelectionLength(), 200);
    // Once rendered, the fade must be reset, or it would be applied a second time to audio that
    // already contains it.
    EXPECT_EQ(Main(document).GetFadeParams(), hbe::FadeParams());
}

TEST_F(WaveDocumentRack, CancelledFadeIsNeverKept)
{
    // Partial results of cancelled effects are switched on, so the missing undo step below shows
    // that a fade disregards this preference.
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData,
                                                   app::kPref_Data_UsePartialDataWhenEffectCanceled, true, nullptr,
                                                   kFile);
    const WaveDocumentPtr document = Keep(400000);
    const size_t entries = document->GetUndoer()->size();
    hbe::FadeParams fade;
    fade.endOffset = 400000;
    Main(document).SetFadeParams(fade);
    document->ApplyAudioFade();
    // Cancelled before RunJobs gets to complete the job.
    document->CancelBusy();
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(document->GetUndoer()->size(), entries);
    // The parameters are reset even though nothing was rendered.
    EXPECT_EQ(Main(document).GetFadeParams(), hbe::FadeParams());
}

TEST_F(WaveDocumentRack, LiveGainIsMadePermanentByTheAmplifyRendering)
{
    const WaveDocumentPtr document = Keep(10000);
    const Audio before = Read(Main(document));
    // Sets the gain on the sequence; the samples change only when the component below is rendered.
    document->SetLiveGain(6.0);
    EXPECT_EQ(Main(document).GetMasterGain(), 6.0);
    document->ApplyAudioComponent(Main(document).GetAmplifyRenderingComponent());
    ASSERT_TRUE(RunJobs());
    EXPECT_LT(MaxDifference(Read(Main(document)), Processed(before, Amplify(6.0f), kRate)), 1e-6f);
    // With the gain now in the samples, the master gain must return to 0, or the audio would be
    // raised twice.
    EXPECT_EQ(Main(document).GetMasterGain(), 0.0);
}

} // namespace
