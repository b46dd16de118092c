// Effects applied to a waveform document: real-time effects, offline processes (generators and the
// stretch, with the markers), the dynamic sound removal, processors and analyzers.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Metadata/Metadata.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveDocumentTestSupport.h"
#include "WaveEffectsTestSupport.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/DynamicSoundRemovalOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvcore/utility/CancelableCallback.h"
#include "zvaudiodsp/DSPRegistry.h"
#include "zvundo/Action.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace wavedoctest;
using namespace wavefxtest;
using app::WaveDocument;

// Also the rate of the documents NewDocument makes: the "fits" model of the sound removal test
// carries this rate and is accepted, while one at 44100 is turned down.
constexpr int kRate = 48000;

// Tests create their documents through Keep, so that TearDown still has a reference to each of
// them and can close it, whatever the test did with its own pointer.
class WaveDocumentEffects : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        // Jobs still queued run to their end first, while their documents are open and the learned
        // noise model is in place; both are taken away below.
        EXPECT_TRUE(RunJobs());
        // Closing ends the history, whose state restorers hold the documents.
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        // The noise removal core is one instance for the whole process. Without this reset, a
        // model learned or filled in by one test would still be there for the next.
        hvc::components::DynamicNoiseRemovalCore::GetInstance().GetDenoise() = dsp::dnz::DNZDENOISE();
        WaveDocumentTest::TearDown();
    }

    // The returned pointer shares ownership with documents_, so a document outlives the test body
    // or loop pass that made it. Callbacks set on it that refer to locals must therefore be
    // cleared by the test.
    WaveDocumentPtr Keep(int64_t frames)
    {
        documents_.push_back(NewDocument(frames));
        return documents_.back();
    }
    // The argument false picks the document's own audio; true would pick the preview sequence, as
    // the generator test does.
    static hbe::AudioSourceSequence& Main(const WaveDocumentPtr& document)
    {
        return *document->GetWaveAsset()->GetAudioSourceSequence(false);
    }
    // The history is walked from its newest end. An empty history gives null, so a caller that
    // dereferences the result must know that an entry was posted.
    static boost::intrusive_ptr<zvundo::Action> Newest(const WaveDocumentPtr& document)
    {
        const auto undoer = document->GetUndoer();
        return undoer->rbegin() == undoer->rend() ? nullptr : *undoer->rbegin();
    }
    static void SetPref(const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, key, value, nullptr, kFile);
    }

    std::vector<WaveDocumentPtr> documents_;
};

// With no selection, the effect covers the file from 0 to 50000 and leaves that range selected.
// The result must be one single history entry named after the effect.
TEST_F(WaveDocumentEffects, AmplifyWithoutSelectionRendersTheWholeFileUndoably)
{
    const WaveDocumentPtr document = Keep(50000);
    const Audio before = Read(Main(document));
    const size_t entries = document->GetUndoer()->size();

    document->ApplyAudioComponent(Amplify(6.0f));
    // The job has to be fetched before RunJobs, while it is still pending; its two descriptions
    // are what the document shows during the work and as its general name.
    const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetProgressDescription(), u"Applying Amplify...");
    EXPECT_EQ(job->GetGeneralDescription(), u"Apply Amplify");
    ASSERT_TRUE(RunJobs());

    const Audio after = Read(Main(document));
    // Decibels to a linear factor: 10^(6/20) is about 1.995, so a sample of 0.25 is expected near
    // 0.499.
    const float gain = std::pow(10.0f, 6.0f / 20.0f);
    // A step of 997 looks at 51 frames per channel, from 0 to 49850, which is enough for a
    // constant gain and keeps the test fast.
    for (size_t c = 0; c < after.size(); ++c)
        for (size_t i = 0; i < after[c].size(); i += 997)
            ASSERT_NEAR(after[c][i], before[c][i] * gain, 1e-5f) << c << ":" << i;
    EXPECT_EQ(document->GetSelectionLeft(), 0);
    EXPECT_EQ(document->GetSelectionLength(), 50000);
    ASSERT_EQ(document->GetUndoer()->size(), entries + 1);
    EXPECT_EQ(Newest(document)->GetActionString(), u"Amplify");

    // Undo must bring back the stored samples, not divide by the gain, so the comparison is for
    // equality and has no tolerance.
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(Read(Main(document)), before) << "sample-exact undo";
}

// A delay rings on after its input ends. Over a selection that tail must not lengthen the file: it
// stays at 30000 frames, and the selection stays where it was.
TEST_F(WaveDocumentEffects, DelayOverTheSelectionKeepsTheLength)
{
    const WaveDocumentPtr document = Keep(30000);
    const Audio before = Read(Main(document));
    document->SetTimeSelection(10000, 12000, app::kCTISync_Always, true);
    const FilterPtr delay = Delay();
    document->ApplyAudioComponent(delay);
    ASSERT_TRUE(RunJobs());

    const Audio after = Read(Main(document));
    // The reference is the same effect run over frames 10000 to 21999 alone. Matching it shows
    // that the effect starts at the selection's edge and takes in no audio from before it.
    Audio range(before.size());
    for (size_t c = 0; c < before.size(); ++c)
        range[c].assign(before[c].begin() + 10000, before[c].begin() + 22000);
    const Audio expected = Processed(range, delay, kRate);
    ASSERT_EQ(Main(document).GetDuration(), 30000);
    // The edges are crossfaded into the audio around them; the inside is the effect's.
    for (size_t c = 0; c < after.size(); ++c)
        for (size_t i = 500; i < 11500; ++i)
            ASSERT_NEAR(after[c][10000 + i], expected[c][i], 1e-6f) << c << ":" << i;
    EXPECT_EQ(document->GetSelectionLeft(), 10000);
    EXPECT_EQ(document->GetSelectionLength(), 12000);
}

// ApplyAudioComponent queues its job before it returns, so a missing current job right after the
// call proves that nothing was started; no RunJobs is needed here.
TEST_F(WaveDocumentEffects, NothingToProcessStartsNothing)
{
    const WaveDocumentPtr empty = Keep(0);
    empty->ApplyAudioComponent(Amplify(6.0f));
    EXPECT_FALSE(empty->GetWaveAsset()->GetCurrentProcessingJob(false)) << "an empty file";

    const WaveDocumentPtr document = Keep(1000);
    document->SelectAllChannels(false);
    document->ApplyAudioComponent(Amplify(6.0f));
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false)) << "no channel";

    // The channels are selected again, so that the next cases are turned down for their own reason
    // and not for the lack of a channel.
    document->SelectAllChannels(true);
    const FilterPtr stretch = Stretch(200.0f);
    stretch->SetCurrentDuration(0.4); // rounds to 0
    document->SetTimeSelection(0, 0, app::kCTISync_Always, true);
    document->ApplyAudioComponent(stretch);
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false)) << "an offline process without duration";
    document->ApplyAudioComponent(Make(hvc::components::kFrequencyBandSplitterComponentID));
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false));
}

// The position comes from the component and not from the document's cursor at 3000: 1000.5 rounds
// up to 1001. The 480 new frames take 1001 to 1480, the old frame 1001 moves to 1481, and the
// length becomes 5000 + 480 = 5480.
TEST_F(WaveDocumentEffects, GeneratorWithoutSelectionInsertsAtItsRoundedLeftEdge)
{
    for (const zvcore::UTF16String& id : {hvc::components::kTonesComponentID, hvc::components::kNoiseComponentID}) {
        SCOPED_TRACE(zvcore::UTF16to8(id));
        const WaveDocumentPtr document = Keep(5000);
        document->SetTimeSelection(3000, 0, app::kCTISync_Always, true);
        const Audio before = Read(Main(document));
        const FilterPtr generator = Make(id);
        ASSERT_TRUE(generator && generator->IsGenerator());
        generator->SetSelectionLeft(1000.5);
        generator->SetCurrentDuration(480.0);
        // With a preview to keep up to date: it is rebuilt after the function ran.
        app::DocumentManager::Get().AddDocuments({document});
        app::DocumentManager::Get().SetActiveDocument(document);
        document->CreatePreviewSequence(nullptr, false);
        ASSERT_TRUE(document->GetWaveAsset()->HasAudioPreviewSequence());
        // The finishing function stores here how many preview updates it had seen by then. If it
        // never ran, -1 would let the later comparison pass, which is why the test also checks
        // that finished is 1.
        int updated = 0, updatedWhenFinished = -1;
        // Declared after the counters, the connection is destroyed before them at the end of the
        // loop pass, so the slot can't write to a counter that is gone.
        const boost::signals2::scoped_connection counting = document->GetPreviewSequenceUpdatedSignal().connect(
            [&](boost::intrusive_ptr<WaveDocument>) { ++updated; });
        int finished = 0;
        document->SetFinishedInserting([&](boost::intrusive_ptr<WaveDocument> d) {
            EXPECT_EQ(d, document);
            ++finished;
            updatedWhenFinished = updated;
        });
        document->ApplyAudioComponent(generator);
        ASSERT_TRUE(RunJobs());
        EXPECT_GT(updated, updatedWhenFinished) << "the preview is rebuilt after the function";
        // The rebuilt preview must contain the insertion too, so it has the same length as the
        // main sequence.
        EXPECT_EQ(document->GetWaveAsset()->GetAudioSourceSequence(true)->GetDuration(), 5480);

        const Audio after = Read(Main(document));
        ASSERT_EQ(Main(document).GetDuration(), 5480);
        for (size_t c = 0; c < after.size(); ++c) {
            EXPECT_EQ(std::vector<float>(after[c].begin(), after[c].begin() + 1001),
                      std::vector<float>(before[c].begin(), before[c].begin() + 1001));
            EXPECT_EQ(std::vector<float>(after[c].begin() + 1481, after[c].end()),
                      std::vector<float>(before[c].begin() + 1001, before[c].end()));
        }
        EXPECT_EQ(Newest(document)->GetActionType(), u"A;Paste");
        EXPECT_EQ(finished, 1);
        // The function refers to locals of this loop pass, but documents_ keeps the document alive
        // beyond it, so it is taken off here.
        document->SetFinishedInserting({});
    }
}

// The generator reads nothing, so what it makes may run past the end of the file.
TEST_F(WaveDocumentEffects, GeneratorWithoutSelectionMayMakeMoreThanTheFileHolds)
{
    // The second case would ask for frames 50 to 530 of a file of 100, too much for an effect that
    // reads its input. A generator only inserts there: 100 + 480 = 580. In the third, 400 is
    // brought back to the file's end at 100.
    const struct {
        int64_t frames;
        double left;
        int64_t expected;
    } cases[] = {
        {0, 0.0, 480},      // an empty file
        {100, 50.0, 580},   // far more than the file holds after its position
        {100, 400.0, 580},  // a position past the end inserts at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const WaveDocumentPtr document = Keep(c.frames);
        const FilterPtr generator = Make(hvc::components::kTonesComponentID);
        ASSERT_TRUE(generator);
        generator->SetSelectionLeft(c.left);
        generator->SetCurrentDuration(480.0);
        document->ApplyAudioComponent(generator);
        ASSERT_TRUE(RunJobs());
        // The length alone would not show a warning raised along the way, so the alert text must
        // be empty as well.
        EXPECT_TRUE(document->GetAlertMessage().empty()) << zvcore::UTF16to8(document->GetAlertMessage());
        EXPECT_EQ(Main(document).GetDuration(), c.expected);
    }
}

// Unlike a generator, an effect that needs input does not insert. Its duration of 999.6 rounds to
// 1000 and it replaces frames 0 to 999 by 2000 new ones: 5000 - 1000 + 2000 = 6000. The cursor at
// 3000 would show up in the selection if the run began there.
TEST_F(WaveDocumentEffects, NonGeneratorWithoutSelectionRunsFromTheStartOverItsDuration)
{
    const WaveDocumentPtr document = Keep(5000);
    document->SetTimeSelection(3000, 0, app::kCTISync_Always, true);
    const FilterPtr stretch = Stretch(200.0f);
    stretch->SetCurrentDuration(999.6);
    document->ApplyAudioComponent(stretch);
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(Main(document).GetDuration(), 6000) << "0 to 1000 became twice as long";
    EXPECT_EQ(document->GetSelectionLeft(), 0);
    EXPECT_EQ(document->GetSelectionLength(), 2000);
}

// Stretching 1000 to 2000 by 200 percent adds 1000 frames, so a marker at 3000, behind the range,
// moves to 4000. With markers locked to the time line it stays at 3000 while the audio still
// grows.
TEST_F(WaveDocumentEffects, StretchMovesTheMarkersInOneEntryUnlessLocked)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "free");
        // Written in both passes, since the setting is stored outside the document and would
        // otherwise keep the value of the pass before.
        SetPref(app::kPref_Data_LockMarkersToTimeLine, locked);
        const WaveDocumentPtr document = Keep(5000);
        const auto markers = document->GetMarkerContainer();
        ASSERT_TRUE(markers);
        markers->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"late", 3000)});
        // Reads the container anew at every call, so the checks after the stretch and after the
        // undo don't depend on the marker object made above still being the one in use.
        const auto start = [&] { return markers->GetAllMarkers().at(0)->GetStart(); };
        const Audio before = Read(Main(document));
        document->SetTimeSelection(1000, 1000, app::kCTISync_Always, true);
        document->ApplyAudioComponent(Stretch(200.0f));
        ASSERT_TRUE(RunJobs());

        EXPECT_EQ(Main(document).GetDuration(), 6000);
        EXPECT_EQ(document->GetSelectionLength(), 2000);
        EXPECT_EQ(start(), locked ? 3000 : 4000);
        // A moved marker must be undone together with the audio, so the free case wraps both in
        // one MultiAction that carries the effect's name. Locked markers change nothing, and the
        // entry is a plain action. In both cases one Undo restores audio and marker.
        const auto action = Newest(document);
        EXPECT_EQ(dynamic_cast<zvundo::MultiAction*>(action.get()) != nullptr, !locked);
        EXPECT_EQ(action->GetActionString(), u"Stretch");
        ASSERT_TRUE(document->GetUndoer()->Undo());
        EXPECT_EQ(Read(Main(document)), before);
        EXPECT_EQ(start(), 3000);
    }
}

TEST_F(WaveDocumentEffects, AStretchOfSomeChannelsFailsClearlyAndChangesNothing)
{
    // A new length on one channel only would shift it against the other.
    const WaveDocumentPtr document = Keep(50000);
    const auto markers = document->GetMarkerContainer();
    ASSERT_TRUE(markers);
    // The marker lies behind the range of 1000 to 11000. A stretch that went through would add
    // 10000 frames and push it to 30000, so its staying at 20000 shows that the markers are left
    // alone too.
    markers->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"cue", 20000)});
    const Audio before = Read(Main(document));
    const size_t entries = document->GetUndoer()->size();
    ASSERT_TRUE(document->SelectChannel(1, false));
    document->SetTimeSelection(1000, 10000, app::kCTISync_Always, true);
    document->ApplyAudioComponent(Stretch(200.0f));
    // The job still has to run: the refusal reaches the user as an alert on the document, which is
    // checked below along with the unchanged audio and history.
    ASSERT_TRUE(RunJobs());

    EXPECT_EQ(Read(Main(document)), before);
    EXPECT_EQ(document->GetUndoer()->size(), entries);
    EXPECT_EQ(markers->GetAllMarkers().at(0)->GetStart(), 20000);
    EXPECT_NE(document->GetAlertType(), 0);
    EXPECT_NE(document->GetAlertMessage().find(u"some channels only"), zvcore::UTF16String::npos)
        << zvcore::UTF16to8(document->GetAlertMessage());
    document->ClearAlert(true);
}

TEST_F(WaveDocumentEffects, CancelledOfflineProcessChangesNothing)
{
    // The setting that keeps partial results of a cancelled effect is switched on to show that it
    // has no say here: half a stretch would leave the file with a wrong length, so an offline
    // process is dropped as a whole.
    SetPref(app::kPref_Data_UsePartialDataWhenEffectCanceled, true);
    const WaveDocumentPtr document = Keep(200000);
    const Audio before = Read(Main(document));
    const size_t entries = document->GetUndoer()->size();
    document->SetTimeSelection(1000, 150000, app::kCTISync_Always, true);
    document->ApplyAudioComponent(Stretch(200.0f));
    // Cancelled before RunJobs lets the work run to its end, so the job finishes as cancelled and
    // must post neither audio nor a history entry.
    document->CancelBusy();
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(Read(Main(document)), before);
    EXPECT_EQ(document->GetUndoer()->size(), entries);
}

// The completion handler is called directly with two operations: one that fails the result check
// and one that passes it with a final length of 0. Both ways must leave the history as it is and
// still set the live gain back to 0.
TEST_F(WaveDocumentEffects, RenderingOfNoLengthPostsNothingButEndsTheLiveGain)
{
    const WaveDocumentPtr document = Keep(1000);
    app::WaveDocument::ChannelGroup group;
    document->GetChannelGroupForAllChannels(group);
    struct Case {
        const char* name;
        boost::intrusive_ptr<hbe::AsyncOperation> operation;
        bool run;    // queued and run to its end, else never started
        bool usable; // passes the result check
    };
    const Case cases[] = {
        {"a job of another kind, never run",
         new hbe::DynamicSoundRemovalOperation(u"p", u"d", &Main(document), {}, 0, 0, nullptr, 0, 0, 0, 0, 0, 2048,
                                               1024, 1, 1, 0, 1, false, 0, 0),
         false, false},
        {"a rendering that finished with nothing rendered",
         new hbe::AudioFilterRenderOperation(Amplify(6.0f), u"p", u"d", &Main(document), group, 0, 0), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.run) {
            ASSERT_TRUE(hbe::AsyncQueueManager::Queue(c.operation, hbe::AsyncQueueManager::kQueue_Normal));
            ASSERT_TRUE(RunJobs());
        }
        ASSERT_EQ(document->CheckAsyncOperationResult(c.operation, true), c.usable);
        if (c.usable) {
            const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(c.operation.get());
            ASSERT_TRUE(render);
            ASSERT_EQ(render->GetFinalLength(), 0);
        }
        document->SetLiveGain(6.0);
        // Makes sure that the live gain really reached the sequence; otherwise the final check for
        // 0.0 would hold without any reset.
        ASSERT_NE(Main(document).GetMasterGain(), 0.0);
        const size_t entries = document->GetUndoer()->size();
        document->OnApplyAudioComponentProcessComplete(c.operation, u"x");
        EXPECT_EQ(document->GetUndoer()->size(), entries);
        EXPECT_EQ(Main(document).GetMasterGain(), 0.0);
    }
}

// The sound removal starts only with a learned model that fits the selection.
TEST_F(WaveDocumentEffects, SoundRemovalNeedsAFittingModel)
{
    // Builds a model that passes the checks for the given channel count and rate; the cases then
    // spoil one property at a time.
    const auto fill = [](int channels, int rate) {
        dsp::dnz::DNZDENOISE& model = hvc::components::DynamicNoiseRemovalCore::GetInstance().GetDenoise();
        // Starts from an empty model because the channels are appended below; a second fill would
        // otherwise add to those of the first.
        model = dsp::dnz::DNZDENOISE();
        model.learned = model.ready = 1;
        model.channels = channels;
        model.sampleRate = rate;
        // The channels get different sizes: the first has 2 * kBins values, the second 3 * kBins.
        for (int c = 0; c < channels; ++c)
            model.channel.push_back({std::vector<float>(size_t(dsp::dnz::kBins) * (2 + c), 1e-6f), dsp::dnz::kBins, 2 + c});
    };
    // Each refused case differs from "fits" in one condition. The longest allowed range is thirty
    // minutes: 48000 * 1800 = 86400000 frames, and one more is refused.
    struct Case {
        const char* what;
        std::function<void()> model;
        int64_t length;
        bool starts;
    } cases[] = {
        {"no model", [] {}, 48000, false},
        {"not ready", [&] { fill(2, kRate); hvc::components::DynamicNoiseRemovalCore::GetInstance().GetDenoise().ready = 0; }, 48000, false},
        {"other channels", [&] { fill(1, kRate); }, 48000, false},
        {"other rate", [&] { fill(2, 44100); }, 48000, false},
        {"over thirty minutes", [&] { fill(2, kRate); }, int64_t(kRate) * 1800 + 1, false},
        {"fits", [&] { fill(2, kRate); }, 48000, true},
    };
    // One document of 1000 frames serves all cases. The range of 48000 in "fits" is longer than
    // the file and the removal still starts, so the check at the start does not hold the range
    // against the file's length.
    const WaveDocumentPtr document = Keep(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the case prepares its own model: "no model" does nothing, so it relies on
        // this line to find none.
        hvc::components::DynamicNoiseRemovalCore::GetInstance().GetDenoise() = dsp::dnz::DNZDENOISE();
        c.model();
        const FilterPtr removal = Make(hvc::components::kSoundRemovalComponentID);
        ASSERT_TRUE(removal);
        removal->SetParameter(4, 30.4f);  // reduction
        removal->SetParameter(5, 9.5f);   // threshold
        removal->SetParameter(6, 12.2f);  // attack
        removal->SetParameter(7, 150.6f); // release
        removal->SetParameter(10, 4.0f);  // output gain
        removal->SetParameter(11, 1.0f);  // noise only
        removal->SetParameter(12, 1.0f);  // gain on
        // The range is the component's own duration: no selection.
        document->SetTimeSelection(0, 0, app::kCTISync_Always, true);
        removal->SetCurrentDuration(double(c.length));
        document->ApplyAudioComponent(removal);
        const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
        const auto* op = dynamic_cast<const hbe::DynamicSoundRemovalOperation*>(job.get());
        ASSERT_EQ(op != nullptr, c.starts);
        if (op) {
            // The values set above are rounded to the nearest whole number: 9.5 becomes 10, 150.6
            // becomes 151, 30.4 becomes 30 and 12.2 becomes 12. Cutting off the fraction would
            // fail on the first two.
            const auto& a = op->GetArguments();
            EXPECT_EQ(a.thresholdDb, 10);
            EXPECT_EQ(a.releaseMs, 151);
            EXPECT_EQ(a.reductionDb, 30);
            EXPECT_EQ(a.attackMs, 12);
            EXPECT_EQ(a.frameSize, 2048);
            EXPECT_EQ(a.hopSize, 1024);
            EXPECT_EQ(a.weights, (std::array<float, 4>{1.0f, 1.0f, 0.0f, 1.0f}));
            EXPECT_TRUE(a.noiseOnly);
            // The output gain of 4 dB arrives already divided by 20: 4 / 20 = 0.2.
            EXPECT_FLOAT_EQ(a.gainDbOver20, 0.2f);
            EXPECT_EQ(a.flags, 0);
            ASSERT_EQ(op->GetModel().size(), 2u);
            EXPECT_EQ(op->GetModel()[0].size(), size_t(dsp::dnz::kBins) * 2) << "the smallest channel";
        }
        // The started job must end before the next case replaces the model and looks for a current
        // job again.
        ASSERT_TRUE(RunJobs());
    }
    // Another class with the removal's identifier.
    fill(2, kRate);
    // It borrows the descriptor, and so the identifier, of the real removal. The model fits, the
    // process is offline and its duration is 1000, which leaves the class itself as the reason why
    // nothing starts: the identifier alone is not enough.
    struct Impostor : zvaudiofilterhost::AudioFilter {
        Impostor() : AudioFilter(Make(hvc::components::kSoundRemovalComponentID)->GetDescriptor()) {}
        bool IsOfflineProcess() const override { return true; }
        double GetCurrentDuration() const override { return 1000.0; }
    };
    document->ApplyAudioComponent(new Impostor());
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false));
}

// Gives out as many frames as it takes in and holds nothing back for Finish, so the processed
// range keeps its length and every output frame can be compared with its input frame.
class Halve : public dsp::DSPProcess {
public:
    std::string GetName() const override { return "test.Halve"; }
    bool Initialize(int channels, int) override { return channels > 0; }
    int64_t Process(const float* const* in, int64_t count, float* const* out) override
    {
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < count; ++i)
                out[c][i] = in[c][i] * 0.5f;
        return count;
    }
    int64_t Finish(float* const*, int64_t) override { return 0; }
};

// Adds up the frames it is handed, which tells the test how much of the file was read. Finish
// reports failure when nothing came in.
class Count : public dsp::DSPAnalyzer {
public:
    std::string GetName() const override { return "test.Count"; }
    bool Initialize(int channels, int) override { return channels > 0; }
    bool Process(const float* const*, int64_t count) override
    {
        frames += count;
        return true;
    }
    bool Finish() override { return frames > 0; }
    int64_t frames = 0;
};

// Has no content: the test checks that the callback receives the very same object that was passed
// to DoRunProcessor.
struct Blob : zvcore::utility::RefCountedObject {};

TEST_F(WaveDocumentEffects, ProcessorRangeCallbackAndSelection)
{
    // DoRunProcessor is given the name and not an object, so the factory has to be registered
    // under that name before the first run.
    dsp::RegisterProcess("test.Halve", [] { return std::make_unique<Halve>(); });
    const WaveDocumentPtr document = Keep(20000);
    const Audio before = Read(Main(document));
    document->SetTimeSelection(1000, 2000, app::kCTISync_Always, true);
    const boost::intrusive_ptr<Blob> blob(new Blob());

    // Keeps what the latest callback received; calls alone adds up over the runs.
    struct Heard {
        int calls = 0;
        bool ok = false;
        std::vector<int> mask;
        boost::intrusive_ptr<zvcore::utility::RefCountedObject> data;
        bool processor = false;
    } heard;
    // Makes a new callback object for every run, because cancelling one must not silence the
    // others. They write to heard by reference, so the jobs have to finish inside this test.
    const auto callback = [&] {
        return boost::intrusive_ptr<WaveDocument::ProcessorCallback>(new WaveDocument::ProcessorCallback(
            [&](dsp::DSPProcess* p, bool ok, const std::vector<int>& mask,
                boost::intrusive_ptr<zvcore::utility::RefCountedObject> data) {
                ++heard.calls;
                heard.ok = ok;
                heard.mask = mask;
                heard.data = data;
                heard.processor = p && p->GetName() == "test.Halve";
            }));
    };

    // An explicit range exactly, the selection kept; the given start is ignored with end -1.
    document->DoRunProcessor(u"Halving...", u"Halve", "test.Halve", callback(), blob, false, false, 5000, 8000, 0, 0);
    ASSERT_TRUE(RunJobs());
    document->DoRunProcessor(u"Halving...", u"Halve", "test.Halve", callback(), blob, false, true, 15000, -1, 0, 0);
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(heard.calls, 2);
    EXPECT_TRUE(heard.ok);
    EXPECT_TRUE(heard.processor);
    EXPECT_EQ(heard.mask, (std::vector<int>{1, 1}));
    EXPECT_EQ(heard.data, blob);
    EXPECT_EQ(document->GetSelectionLeft(), 1000);
    EXPECT_EQ(document->GetSelectionLength(), 2000);
    const Audio after = Read(Main(document));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 20000; i += 250) {
            // The ends are exclusive: 5000 to 7999 from the first run, 1000 to 2999 from the
            // selection in the second. The step of 250 lands on 1000, 3000, 5000 and 8000, so the
            // first frame inside and the first one after each range are checked, and the change
            // must be sharp there.
            const bool inside = (i >= 5000 && i < 8000) || (i >= 1000 && i < 3000);
            ASSERT_FLOAT_EQ(after[c][i], inside ? before[c][i] * 0.5f : before[c][i]) << c << ":" << i;
        }
    EXPECT_EQ(Newest(document)->GetActionString(), u"Halve");

    // A cancelled callback is not called; the action is still posted.
    const size_t entries = document->GetUndoer()->size();
    const auto withdrawn = callback();
    withdrawn->Cancel();
    document->DoRunProcessor(u"Halving...", u"Halve", "test.Halve", withdrawn, nullptr, false, true, 0, 100, 0, 0);
    // An empty function is no callback either.
    document->DoRunProcessor(u"Halving...", u"Halve", "test.Halve",
                             new WaveDocument::ProcessorCallback(WaveDocument::ProcessorCallback::Function()), nullptr,
                             false, true, 0, 100, 0, 0);
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(heard.calls, 2);
    // Both runs are queued before RunJobs and both post their entry, though neither reports back:
    // hence two more entries and still two calls.
    EXPECT_EQ(document->GetUndoer()->size(), entries + 2);
}

// No range is passed, so the analyzer reads all 12345 frames. It changes no audio, so the history
// must not grow.
TEST_F(WaveDocumentEffects, AnalyzerRunsAfterTheEditSlotsOverTheWholeFileWithoutAnEntry)
{
    dsp::RegisterAnalyzer("test.Count", [] { return std::make_unique<Count>(); });
    const WaveDocumentPtr document = Keep(12345);
    const size_t entries = document->GetUndoer()->size();
    std::vector<std::string> order;
    int64_t frames = -1;
    document->DoRunAnalyzer(
        u"Counting...", u"Count", "test.Count",
        new WaveDocument::AnalyzerCallback([&](dsp::DSPAnalyzer* a, bool ok, const std::vector<int>&,
                                               boost::intrusive_ptr<zvcore::utility::RefCountedObject>) {
            EXPECT_TRUE(ok);
            // The cast is valid because the factory registered above makes a Count. A missing
            // analyzer gives -1, which can't be mistaken for a frame count.
            frames = a ? static_cast<Count*>(a)->frames : -1;
            order.push_back("analyzer");
        }),
        nullptr);
    const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
    ASSERT_TRUE(job);
    // Connected while the job is pending, in group 50 of its finished signal, where it stands for
    // work that edits the document. The expected order shows that the analyzer's callback comes
    // after such slots and so sees the document with their changes made.
    job->ConnectToProcessingFinishedSignal([&](hbe::AsyncOperationPtr) { order.push_back("edits"); }, 50);
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(order, (std::vector<std::string>{"edits", "analyzer"}));
    EXPECT_EQ(frames, 12345);
    EXPECT_EQ(document->GetUndoer()->size(), entries);
}

} // namespace
