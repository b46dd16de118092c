// The effect preview of a waveform document: the region rendered and spliced into a copy of the
// main audio, the player that takes the transport over for an offline process, and what a build
// announces.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveDocumentTestAccess.h"
#include "WaveDocumentTestSupport.h"
#include "WaveEffectsTestSupport.h"
#include "hbe/AudioHvComp.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "zvplayer/Player.h"

namespace {

using namespace wavedoctest;
using namespace wavefxtest;
using app::WaveDocument;
using app::WaveDocumentTestAccess;
using PlayerPtr = boost::intrusive_ptr<zvplayer::Player>;

// Tests get their document from Active, build previews with CreatePreviewSequence and wait with
// RunJobs. The signal slots write to `updated` and `changing`, which start empty for each test
// because gtest makes a new fixture every time.
class WaveDocumentPreview : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        // Jobs are finished first, while the documents they work on are still held. EXPECT lets
        // the rest of the teardown run even if this fails.
        EXPECT_TRUE(RunJobs());
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        // Destroying the scoped connections disconnects the slots, which capture `this`.
        connections_.clear();
        WaveDocumentTest::TearDown();
    }

    /// An active document of `frames` frames, its preview signals counted.
    WaveDocumentPtr Active(int64_t frames)
    {
        WaveDocumentPtr document = NewDocument(frames);
        documents_.push_back(document);
        app::DocumentManager::Get().AddDocuments({document});
        app::DocumentManager::Get().SetActiveDocument(document);
        // Not ASSERT, as gtest's fatal assertions need a function returning void.
        EXPECT_TRUE(document->IsActive());
        connections_.emplace_back(document->GetPreviewSequenceUpdatedSignal().connect(
            [this](boost::intrusive_ptr<WaveDocument>) { ++updated; }));
        connections_.emplace_back(document->GetPreviewSequenceChangingSignal().connect(
            [this](boost::intrusive_ptr<WaveDocument>, bool active, bool offline) { changing.push_back({active, offline}); }));
        return document;
    }
    // The same getter serves both sequences, and its flag picks the main or the preview one. The
    // reference belongs to the asset, so the document must be kept while it is in use.
    static hbe::AudioSourceSequence& Main(const WaveDocumentPtr& document)
    {
        return *document->GetWaveAsset()->GetAudioSourceSequence(false);
    }
    static hbe::AudioSourceSequence& Preview(const WaveDocumentPtr& document)
    {
        return *document->GetWaveAsset()->GetAudioSourceSequence(true);
    }
    static void Set(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(section, key, value, nullptr, kFile);
    }
    // In milliseconds: 5 ms make a fade of 240 frames at 48000 Hz.
    static void SetAmount(double ms)
    {
        app::ApplicationSettings::Get().SetValue<double>(app::kSection_RootPrefsData,
                                                         app::kPref_Data_CrossfadeEdits_Amount, ms, nullptr, kFile);
    }

    int updated = 0;
    // One (active, offline) pair for each announcement, in order of arrival.
    std::vector<std::pair<bool, bool>> changing;

private:
    std::vector<WaveDocumentPtr> documents_;
    std::vector<boost::signals2::scoped_connection> connections_;
};

// Whether channel samples [from, to) of the preview are the main audio times `gain`.
::testing::AssertionResult Scaled(const Audio& preview, const Audio& main, int64_t from, int64_t to, float gain)
{
    // No sizes are checked here. Callers make sure that both sides reach `to` and that the preview
    // has at least the channels of the main audio. The first sample off by more than 1e-6 ends the
    // comparison and is reported.
    for (size_t c = 0; c < main.size(); ++c)
        for (int64_t i = from; i < to; ++i)
            if (std::fabs(preview[c][size_t(i)] - main[c][size_t(i)] * gain) > 1e-6f)
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << preview[c][size_t(i)]
                                                     << " for " << main[c][size_t(i)] << " x " << gain;
    return ::testing::AssertionSuccess();
}

TEST_F(WaveDocumentPreview, RealTimeEffectInsideTheRegionCrossfadedAtItsEdges)
{
    // Six decibels as a linear factor, about 1.995.
    const float gain = std::pow(10.0f, 6.0f / 20.0f);
    struct Case {
        double amountMs;
        int64_t fade;
    };
    // The second row turns the fade off by its length alone, with the crossfade preference still
    // on.
    for (const Case& c : {Case{5.0, 240}, Case{0.0, 0}}) {
        SCOPED_TRACE(c.amountMs);
        Set(app::kSection_RootPrefsData, app::kPref_Data_CrossfadeEdits, true);
        SetAmount(c.amountMs);
        const WaveDocumentPtr document = Active(48000);
        const PlayerPtr player = app::Transport::Get().GetPlayer();
        document->SetTimeSelection(10000, 10000, app::kCTISync_Always, true);
        document->CreatePreviewSequence(Amplify(6.0f), false);
        ASSERT_TRUE(RunJobs());

        const Audio main = Read(Main(document)), preview = Read(Preview(document));
        ASSERT_EQ(preview[0].size(), main[0].size());
        EXPECT_TRUE(Scaled(preview, main, 0, 10000, 1.0f));
        // With a fade of 240 the full gain holds from 10240 to 19760. The checks before and after
        // it require unchanged audio right up to 10000 and from 20000, so the fades lie inside the
        // region.
        EXPECT_TRUE(Scaled(preview, main, 10000 + c.fade, 20000 - c.fade, gain));
        EXPECT_TRUE(Scaled(preview, main, 20000, 48000, 1.0f));
        if (c.fade > 0) {
            EXPECT_FALSE(Scaled(preview, main, 10000, 10000 + c.fade, gain)) << "crossfaded in";
        }
        EXPECT_EQ(app::Transport::Get().GetPlayer(), player) << "the transport is untouched";
        EXPECT_FALSE(app::Transport::Get().IsPlayerHijacked());
    }
}

TEST_F(WaveDocumentPreview, OfflineProcessPlaysThroughThePreviewPlayerUntilTheNextBuild)
{
    const WaveDocumentPtr document = Active(48000);
    app::Transport& transport = app::Transport::Get();
    const PlayerPtr former = transport.GetPlayer();
    ASSERT_TRUE(former);
    // The component is set on the main sequence and the build gets null, so the preview has to
    // take the process from there.
    Main(document).SetHvPreviewComponent(Stretch(200.0f));
    document->SetTimeSelection(1000, 500, app::kCTISync_Always, true);
    document->CreatePreviewSequence(nullptr, false);
    ASSERT_TRUE(RunJobs());

    // The 500 selected frames stretch to 1000, giving 48000 - 500 + 1000 = 48500.
    EXPECT_EQ(Preview(document).GetDuration(), 48500);
    // Inside the region distances double: 1200 is 200 frames in and maps to 1000 + 400 = 1400.
    // Behind it positions shift by the 500 added frames, so 1600 maps to 2100.
    EXPECT_EQ(document->OriginalToPreviewPosition(int64_t(1200)), 1400);
    EXPECT_EQ(document->OriginalToPreviewPosition(int64_t(1600)), 2100);
    const PlayerPtr previewPlayer = WaveDocumentTestAccess::GetPreviewPlayer(*document);
    ASSERT_TRUE(previewPlayer);
    EXPECT_EQ(transport.GetPlayer(), previewPlayer);
    EXPECT_EQ(transport.GetHijackedPlayer(), former);
    EXPECT_EQ(transport.GetSelectionStart(), 1000);
    EXPECT_EQ(transport.GetSelectionLength(), 1000) << "the selection on the preview timeline";
    EXPECT_EQ(changing, (std::vector<std::pair<bool, bool>>{{true, true}}));

    // The next build gives the player back while it renders, then takes it again.
    document->CreatePreviewSequence(nullptr, false);
    // Checked before RunJobs, as the former player is back just for the time of the render.
    EXPECT_EQ(transport.GetPlayer(), former);
    EXPECT_FALSE(transport.IsPlayerHijacked());
    ASSERT_TRUE(RunJobs());
    // The preview player is asked for again, so the test holds whether or not the second build
    // reuses the first one's.
    EXPECT_EQ(transport.GetPlayer(), WaveDocumentTestAccess::GetPreviewPlayer(*document));
    EXPECT_EQ(transport.GetHijackedPlayer(), former);
    EXPECT_EQ(changing.size(), 1u) << "the same kind again";
}

TEST_F(WaveDocumentPreview, RealTimePreviewAfterAnOfflineOneHasTheMainTiming)
{
    const WaveDocumentPtr document = Active(48000);
    document->SetTimeSelection(1000, 500, app::kCTISync_Always, true);
    document->CreatePreviewSequence(Stretch(200.0f), false);
    ASSERT_TRUE(RunJobs());
    ASSERT_EQ(document->OriginalToPreviewPosition(int64_t(1600)), 2100);

    // A gain keeps the length, so the mapping left by the stretch has to be dropped. Otherwise
    // 1600 would still map to 2100, and 2100 back to 1600.
    document->CreatePreviewSequence(Amplify(6.0f), false);
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(Preview(document).GetDuration(), 48000);
    EXPECT_EQ(document->OriginalToPreviewPosition(int64_t(1600)), 1600);
    EXPECT_EQ(document->PreviewToOriginalPosition(int64_t(2100)), 2100);
}

TEST_F(WaveDocumentPreview, GeneratorWithoutSelectionInsertsAtItsLeftEdge)
{
    const WaveDocumentPtr document = Active(10000);
    // The document's selection is empty at 0 while the tone's own left edge is 3000; the tone's
    // has to win.
    document->SetTimeSelection(0, 0, app::kCTISync_Always, true);
    const FilterPtr tone = Make(hvc::components::kTonesComponentID);
    tone->SetSelectionLeft(3000.0);
    tone->SetCurrentDuration(480.0);
    document->CreatePreviewSequence(tone, false);
    ASSERT_TRUE(RunJobs());

    const Audio main = Read(Main(document)), preview = Read(Preview(document));
    // 10000 frames plus the 480 generated. Fatal, because the iterator ranges below rely on this
    // size.
    ASSERT_EQ(preview[0].size(), 10480u);
    for (size_t c = 0; c < main.size(); ++c) {
        EXPECT_EQ(std::vector<float>(preview[c].begin(), preview[c].begin() + 3000),
                  std::vector<float>(main[c].begin(), main[c].begin() + 3000));
        // The main audio from 3000 on continues at 3480. Both parts are compared exactly, so
        // neither may be faded or lost at the insertion.
        EXPECT_EQ(std::vector<float>(preview[c].begin() + 3480, preview[c].end()),
                  std::vector<float>(main[c].begin() + 3000, main[c].end()));
    }
}

TEST_F(WaveDocumentPreview, RackPreviewCoversTheFileUnlessSelectionOnly)
{
    Set(app::kSection_RootPrefsPanelsEffectsRack, u"IsProcessSelectionOnly", false);
    const float gain = std::pow(10.0f, 6.0f / 20.0f);
    const WaveDocumentPtr document = Active(20000);
    // The rack alone raises the level by 6 dB, and with the selection-only setting off it has to
    // reach all 20000 frames although just 1000 are selected.
    document->GetWaveAsset()->GetEffectsRack()->SetSlotInfo(0, {hbe::AudioHvComp::Create(Amplify(6.0f))});
    document->SetTimeSelection(5000, 1000, app::kCTISync_Always, true);
    document->CreatePreviewSequence(nullptr, false);
    ASSERT_TRUE(RunJobs());
    EXPECT_TRUE(Scaled(Read(Preview(document)), Read(Main(document)), 0, 20000, gain)) << "the whole file";

    // A real-time component renders the selection whatever the setting, ahead of the rack.
    document->CreatePreviewSequence(Amplify(-12.0f), false);
    ASSERT_TRUE(RunJobs());
    const Audio main = Read(Main(document)), preview = Read(Preview(document));
    EXPECT_TRUE(Scaled(preview, main, 0, 5000, 1.0f));
    EXPECT_TRUE(Scaled(preview, main, 6000, 20000, 1.0f));
    // The component's -12 dB and the rack's +6 dB add up to -6 dB, which is 1 / gain. The rack
    // therefore still applies, but now within the selection; 240 frames are left out at each edge
    // for the fades.
    EXPECT_TRUE(Scaled(preview, main, 5240, 5760, 1.0f / gain));
}

TEST_F(WaveDocumentPreview, LegacyPlayStyleResumesFromThePlaybackStart)
{
    for (const bool legacy : {true, false}) {
        SCOPED_TRACE(legacy);
        Set(app::kSection_RootPrefsTransport, u"PlayStyleIsLegacy", legacy);
        const WaveDocumentPtr document = Active(20000);
        const PlayerPtr player = app::Transport::Get().GetPlayer();
        ASSERT_TRUE(player);
        // Position and playback start differ from each other and from the selection at 5000, so
        // the start time tells which of them was used: 700 in the legacy style, 900 otherwise.
        player->SetPosition(900);
        player->SetPlaybackStartPosition(700);
        player->SetState(zvplayer::Player::kState_Playing);
        document->SetTimeSelection(5000, 1000, app::kCTISync_None, true);
        document->CreatePreviewSequence(Amplify(3.0f), false);
        ASSERT_TRUE(RunJobs());
        EXPECT_EQ(app::Transport::Get().GetStartTime(), legacy ? 700 : 900);
        // The player is stopped so that the next round, with the other setting, does not begin
        // during playback.
        player->SetState(zvplayer::Player::kState_Stopped);
    }
}

TEST_F(WaveDocumentPreview, TwoQuickBuildsLeaveTheSecondsPreview)
{
    const WaveDocumentPtr document = Active(200000);
    document->SetTimeSelection(1000, 150000, app::kCTISync_Always, true);
    document->CreatePreviewSequence(Amplify(6.0f), false);
    // Started without waiting for the first build, whose long region gives it time to still be
    // running. If its result won, the level would be up by 6 dB instead of down.
    document->CreatePreviewSequence(Amplify(-6.0f), false);
    ASSERT_TRUE(RunJobs());
    EXPECT_TRUE(Scaled(Read(Preview(document)), Read(Main(document)), 2000, 150000, std::pow(10.0f, -6.0f / 20.0f)));
}

TEST_F(WaveDocumentPreview, UnusableSoundModelResetsWithoutAnnouncing)
{
    // A default-constructed state replaces the one in the shared instance, which leaves the sound
    // removal without a usable model.
    hvc::components::DynamicNoiseRemovalCore::GetInstance().GetDenoise() = dsp::dnz::DNZDENOISE();
    const WaveDocumentPtr document = Active(20000);
    document->SetTimeSelection(1000, 1000, app::kCTISync_Always, true);
    document->CreatePreviewSequence(Make(hvc::components::kSoundRemovalComponentID), false);
    // No job is started, so the results can be read at once without RunJobs. The preview falls
    // back to the main audio and sends one update, but no change announcement.
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentPreviewProcessingJob());
    EXPECT_EQ(updated, 1);
    EXPECT_TRUE(changing.empty());
    EXPECT_EQ(Read(Preview(document)), Read(Main(document)));
}

} // namespace
