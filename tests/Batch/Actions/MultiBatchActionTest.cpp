// Chains of batch actions and the new-file step: their lists, and a chain run step after step on
// a document, each step waiting for the job of the one before.

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Favorites/BatchActionFavorite.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/EditingBatchActions.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Batch/Actions/GeneratorActions.h"
#include "Batch/Actions/MultiBatchAction.h"
#include "Batch/Favorites/MultiBatchActionFavorite.h"
#include "Batch/Actions/NewFileBatchAction.h"
#include "Batch/Actions/SetChannelsBatchAction.h"
#include "Batch/Actions/SetSelectionBatchAction.h"
#include "Document/DocumentManager.h"
#include "EffectStepTestSupport.h"
#include "hvc/components/ComponentIDs.h"

namespace {

using namespace effectsteptest;
using Actions = app::MultiBatchAction::Actions;

// An id the manager doesn't know gives a null step. The expectation records the failure with the
// id in its message but doesn't stop the test, so the null goes on to the caller.
boost::intrusive_ptr<app::BatchAction> Made(const zvcore::UTF16String& id)
{
    const auto action = app::BatchActionManager::Get().CreateAction(id);
    EXPECT_TRUE(action) << zvcore::UTF16to8(id);
    return action;
}

boost::intrusive_ptr<app::BatchAction> Reverse() { return Made(u"Reverse"); }

// Built directly, not through the manager, because a name and a format have to be put in before
// the step joins a chain. The format takes the default channel layout for the given count.
boost::intrusive_ptr<app::BatchAction> NewFile(const zvcore::UTF16String& name, int channels, int rate)
{
    boost::intrusive_ptr<app::NewFileBatchAction> action(new app::NewFileBatchAction());
    action->InitializeFromExistingSettings(name, hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate));
    return action;
}

// Wraps the steps in a chain in the order given. The size check notices a step dropped on the way
// in, which would otherwise show up much later as a puzzling result in the audio.
boost::intrusive_ptr<app::MultiBatchAction> Chain(const Actions& actions)
{
    boost::intrusive_ptr<app::MultiBatchAction> chain(new app::MultiBatchAction());
    chain->SetActions(actions);
    EXPECT_EQ(chain->GetActions().size(), actions.size());
    return chain;
}

class Chains : public EffectStepTest {
protected:
    // Runs after each test, whether or not a new-file step opened anything. The manager is a
    // singleton, so a document left in it would still be there, and perhaps active, in the next
    // test.
    void TearDown() override
    {
        // Documents a new-file step opened.
        app::DocumentManager& manager = app::DocumentManager::Get();
        // Removing a document changes the range the manager iterates over, so the loop walks a
        // copy. The copy's counted pointers also keep each document alive while it is marked ready
        // and removed.
        std::vector<boost::intrusive_ptr<app::Document>> opened(manager.DocumentBegin(), manager.DocumentEnd());
        for (const auto& document : opened) {
            document->SetDocumentReadyForClose();
            manager.RemoveDocument(document);
        }
        // The base fixture is torn down last, after the documents of this class are gone.
        EffectStepTest::TearDown();
    }
};

// ---- lists ------------------------------------------------------------------------------------

TEST_F(Chains, TheListHoldsEveryStepUnderItsIndex)
{
    const auto chain = Chain({Reverse(), Made(u"Invert"), NewFile(u"Next", 1, 48000)});
    PropList list;
    // A leftover value that saving has to clear. If saving merely added to the list, an old entry
    // beyond the new count could survive in it.
    list.SetValue("Stale", 1.0);
    chain->SaveSettingsAsPropList(list);
    uint32_t count = 0;
    ASSERT_TRUE(list.GetValue("ActionCount", count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(list.GetPropertyType("Stale"), zvcore::proplist::kPropertyType_None);
    // The ids in chain order: entry i of the saved list must be step i. The last one shows the id
    // that the directly built new-file step writes for itself.
    const char* ids[] = {"Reverse", "Invert", "NewFileType"};
    for (int i = 0; i < 3; ++i) {
        const PropList* entry = list.GetSubList("Action" + std::to_string(i));
        ASSERT_TRUE(entry) << i;
        std::string id;
        EXPECT_TRUE(entry->GetValue("ActionID", id));
        EXPECT_EQ(id, ids[i]);
        // The settings list is expected even for steps such as Reverse that were given no settings
        // here.
        EXPECT_TRUE(entry->GetSubList("ActionSettings"));
    }

    // Round trip: a second save from the loaded chain must equal the first list. That compares the
    // settings inside the steps too, which the check on the number of steps can't do.
    app::MultiBatchAction loaded;
    ASSERT_TRUE(loaded.LoadSettingsFromPropList(list));
    ASSERT_EQ(loaded.GetActions().size(), 3u);
    PropList again;
    loaded.SaveSettingsAsPropList(again);
    EXPECT_EQ(again, list);

    // A count that promises more than the list holds: false, the steps before the gap loaded.
    list.RemoveValue("Action2");
    // The count still says 3, but only Action0 and Action1 are left. Loading takes those two,
    // finds nothing at index 2 and returns false, so a false result doesn't mean an empty chain.
    EXPECT_FALSE(loaded.LoadSettingsFromPropList(list));
    EXPECT_EQ(loaded.GetActions().size(), 2u);
    // The count is not to be believed as a size: a loader that reserved room for 4294967295 steps
    // up front would run out of memory. The walk has to end at the gap at index 2.
    list.SetValue("ActionCount", uint32_t(0xFFFFFFFFu));
    EXPECT_FALSE(loaded.LoadSettingsFromPropList(list));
    // An unknown step, or no count at all.
    PropList unknown;
    // The count and both parts of the entry are present, so the unknown id is the one reason left
    // for the refusal.
    unknown.SetValue("ActionCount", uint32_t(1));
    unknown.NewSubList("Action0")->SetValue("ActionID", std::string("no.such.step"));
    unknown.GetSubList("Action0")->NewSubList("ActionSettings");
    EXPECT_FALSE(loaded.LoadSettingsFromPropList(unknown));
    EXPECT_FALSE(loaded.LoadSettingsFromPropList(PropList()));
    // An explicit count of 0 is a valid empty chain, unlike the missing count just above. Loading
    // it also has to drop whatever steps the chain still held from the earlier loads.
    PropList none;
    none.SetValue("ActionCount", uint32_t(0));
    EXPECT_TRUE(loaded.LoadSettingsFromPropList(none));
    EXPECT_TRUE(loaded.GetActions().empty());
}

TEST_F(Chains, NewFileFormatsFromBothFormsOrRefused)
{
    // A new step is usable before anything is loaded: stereo, 44100 Hz, 16 bits. The refused rows
    // further down rely on this format still being there afterwards.
    app::NewFileBatchAction made;
    EXPECT_EQ(made.GetDisplayString(), u"Create New File");
    EXPECT_EQ(made.GetAudioFormat().GetSampleRate(), 44100);
    EXPECT_EQ(made.GetAudioFormat().GetChannelCount(), 2);
    EXPECT_EQ(made.GetAudioFormat().GetSampleType(), pliox::kAudioSampleType_16Bit);

    // The written form carries the whole format.
    hbe::AudioFormat five = hbe::AudioFormat::CreateAudioFormat(zvmediatypes::Create51ChannelLayout(), 96000);
    // Layout, rate and sample type all differ from the defaults of a new step, so a part lost in
    // writing or reading can't be hidden by a default that happens to match.
    five.SetSampleType(pliox::kAudioSampleType_24Bit);
    made.InitializeFromExistingSettings(u"Surround", five);
    PropList written;
    made.SaveSettingsAsPropList(written);
    app::NewFileBatchAction read;
    ASSERT_TRUE(read.LoadSettingsFromPropList(written));
    EXPECT_EQ(read.GetNewFileName(), u"Surround");
    EXPECT_EQ(read.GetAudioFormat(), five);

    // Lists in the older form, with rate, channel count and bit depth as three plain values beside
    // the name. The expected type is compared just for accepted rows, so the refused ones carry a
    // 0 there.
    const struct {
        const char* name;
        uint32_t rate, channels, bits;
        bool accepted;
        int expectedType;
    } older[] = {
        {"24 bits, mono, 48 kHz", 48000, 1, 24, true, pliox::kAudioSampleType_24Bit},
        {"8 bits", 8000, 2, 8, true, pliox::kAudioSampleType_8Bit},
        {"32 bits", 44100, 2, 32, true, pliox::kAudioSampleType_32BitFloat},
        {"no channel", 48000, 0, 16, false, 0},
        {"2^31 channels", 48000, 0x80000000u, 16, false, 0},
        {"a rate of 0", 0, 2, 16, false, 0},
        {"a rate out of range", 0xFFFFFFFFu, 2, 16, false, 0},
    };
    for (const auto& c : older) {
        SCOPED_TRACE(c.name);
        PropList list;
        // The values are stored unsigned, while the format returns signed numbers. Converted
        // unchecked, 0x80000000 channels would become -2147483648 and a rate of 0xFFFFFFFF would
        // become -1, so the range has to be checked before the conversion.
        list.SetValue("NewFileName", zvcore::UTF16String(u"Old"));
        list.SetValue("SampleRate", c.rate);
        list.SetValue("NumChannels", c.channels);
        list.SetValue("BitDepth", c.bits);
        app::NewFileBatchAction action;
        // Taken before loading, to show that a refused list changes nothing, not even the rate
        // when it is the channel count that is wrong.
        const hbe::AudioFormat before = action.GetAudioFormat();
        EXPECT_EQ(action.LoadSettingsFromPropList(list), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(action.GetAudioFormat().GetSampleRate(), int(c.rate));
            EXPECT_EQ(action.GetAudioFormat().GetChannelCount(), int(c.channels));
            EXPECT_EQ(int(action.GetAudioFormat().GetSampleType()), c.expectedType);
        } else {
            EXPECT_EQ(action.GetAudioFormat(), before);
        }
    }
    // A damaged written form, and a list missing a value.
    PropList damaged = written;
    // One bad value inside an otherwise complete format list. The step still holds the 5.1 format
    // from the earlier load and must keep it.
    damaged.GetSubList("AudioFormat")->SetValue("SampleRate", int32_t(0));
    EXPECT_FALSE(read.LoadSettingsFromPropList(damaged));
    EXPECT_EQ(read.GetAudioFormat(), five);
    // Name and rate are there, but the channel count and bit depth are missing. No default fills
    // the gap: the list is refused.
    PropList partial;
    partial.SetValue("NewFileName", zvcore::UTF16String(u"Old"));
    partial.SetValue("SampleRate", uint32_t(48000));
    EXPECT_FALSE(read.LoadSettingsFromPropList(partial));
    EXPECT_FALSE(read.LoadSettingsFromPropList(PropList()));
}

// ---- running ----------------------------------------------------------------------------------

TEST_F(Chains, AnEmptyChainDoesNothing)
{
    const WaveDocumentPtr document = Make(4800);
    const auto before = Samples(document);
    app::MultiBatchAction empty;
    EXPECT_TRUE(empty.ExecuteOnDocument(document));
    // With no step to run, even a null document counts as success. The favorite below is stricter:
    // it refuses a null document although its chain is just as empty.
    EXPECT_TRUE(empty.ExecuteOnDocument(nullptr));
    Settle();
    EXPECT_EQ(Samples(document), before);
    EXPECT_TRUE(document->GetAlertMessage().empty());
    app::MultiBatchActionFavorite favorite;
    EXPECT_TRUE(favorite.Run(document));
    EXPECT_FALSE(favorite.Run(nullptr));
    // The plain favorite has been given no action here, so running it reports false even on a good
    // document.
    EXPECT_FALSE(app::BatchActionFavorite().Run(document));
}

TEST_F(Chains, ANewFileStepCarriesTheRestOfTheChainIntoTheNewDocument)
{
    const WaveDocumentPtr document = Make(4800);
    const auto before = Samples(document);
    boost::intrusive_ptr<app::GenerateTonesAction> tones(new app::GenerateTonesAction());
    tones->SetComponentID(hvc::components::kTonesComponentID);
    // The length is 44100 samples at 44100 Hz, one second. In the new 48000 Hz file that second is
    // 48000 samples, the duration checked below; a length taken over unconverted would give 44100.
    tones->SetLengthData(44100, 44100);
    // The order matters: the selection step acts on the first document, the new-file step switches
    // to another, and the tones after it must land there.
    const auto chain = Chain({Made(app::SetSelectionBatchAction::kID), NewFile(u"Tones", 1, 48000), tones});
    EXPECT_TRUE(chain->ExecuteOnDocument(document));
    Settle();
    // The new document isn't handed back by the chain, so it is looked up as the active one. The
    // check against the first document catches a step that opened nothing.
    const WaveDocumentPtr made =
        boost::dynamic_pointer_cast<app::WaveDocument>(app::DocumentManager::Get().GetActiveDocument());
    ASSERT_TRUE(made);
    ASSERT_NE(made, document);
    EXPECT_EQ(made->GetAudioSampleRate(), 48000);
    EXPECT_EQ(made->GetDuration(), 48000);
    // The start of the name is compared, not the whole of it, so anything that follows it in the
    // display name is left open.
    EXPECT_TRUE(made->GetWaveAsset()->GetDisplayName(false).starts_with(u"Tones"));
    const auto audio = Samples(made);
    EXPECT_NE(audio[0][1000], 0.0f);
    EXPECT_EQ(Samples(document), before); // the first document only had its selection set
}

TEST_F(Chains, StepsWaitForTheJobBeforeThemAndPlaceTheSelectionInTheRecordedOne)
{
    const WaveDocumentPtr document = Make(4800);
    const auto before = Samples(document);
    // Selects samples 1000 to 1999 of 4800. Both the place and the length differ from the whole
    // file, so a step that fell back to selecting everything would be noticed.
    document->SetTimeSelection(1000, 1000, app::kCTISync_Always, true);
    // Reverse starts a job; the selection step after it waits, then selects exactly the span
    // selected when the chain started, and the invert after it works on the reversed audio (had it
    // not waited, the reverse's result would have replaced the inverted audio).
    const auto chain = Chain({Reverse(), Made(app::SetSelectionBatchAction::kID), Made(u"Invert")});
    EXPECT_TRUE(chain->ExecuteOnDocument(document));
    Settle();
    EXPECT_EQ(document->GetSelectionLeft(), 1000);
    EXPECT_EQ(document->GetSelectionLength(), 1000);
    const auto after = Samples(document);
    // Sample 999 is the last one before the selection and 2000 the first one after it. Both must
    // be untouched.
    EXPECT_EQ(after[0][999], before[0][999]);
    // Reversed, then inverted, within the selection (the edits blend in at its edges).
    EXPECT_EQ(after[0][1500], -before[0][1499]);
    EXPECT_EQ(after[0][2000], before[0][2000]);
}

// A selection of part of the frequencies stays: the selection step is skipped and the chain goes on.
TEST_F(Chains, APartialFrequencySelectionSkipsTheSelectionStep)
{
    // The same chain runs twice, and just the frequency range differs. The full range shows that
    // the selection step does work here, so the unchanged length in the other pass can be put down
    // to the skip.
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "part of the frequencies" : "every frequency");
        const WaveDocumentPtr document = Make(4800);
        document->SetTimeSelection(1000, 1000, app::kCTISync_Always, true);
        document->EnableFrequencySelection(true);
        document->SetFrequencySelection(partial ? 0.2f : 0.0f, partial ? 0.5f : 1.0f, true);
        boost::intrusive_ptr<app::SetSelectionBatchAction> first(new app::SetSelectionBatchAction());
        // Start 0 and length 100, in samples. The start counts from the selection present when the
        // chain began, so the result is 1000 to 1099 and not 0 to 99. The left edge is therefore
        // 1000 in both passes, and the length tells them apart.
        first->InitializeFromExistingSelection(0, 100, 4800, 48000, false);
        first->SetIsUsingSampleBasedSelections(true);
        first->SetIsSelectionFromFront(true);
        boost::intrusive_ptr<app::SetChannelsBatchAction> channels(new app::SetChannelsBatchAction());
        EXPECT_TRUE(Chain({first, channels})->ExecuteOnDocument(document));
        Settle();
        EXPECT_EQ(document->GetSelectionLeft(), 1000);
        EXPECT_EQ(document->GetSelectionLength(), partial ? 1000 : 100);
        // Skipping is not a failure: no alert is raised in either pass.
        EXPECT_TRUE(document->GetAlertMessage().empty());
    }
}

TEST_F(Chains, AFailedStepEndsTheChainWithItsAlertUnlessTheDocumentIsBusy)
{
    boost::intrusive_ptr<app::MixPasteAction> mix(new app::MixPasteAction());
    // The source file doesn't exist, so the step fails when it runs, not when it is put into the
    // chain.
    mix->SetSettings(1.0, 1.0, false, 0, false, 0.0, u"/no/such/file.wav", false, 1);
    const WaveDocumentPtr document = Make(4800);
    const auto before = Samples(document);
    const auto chain = Chain({mix, Reverse()});
    // True although the first step fails: the result doesn't tell how the steps fared. The failure
    // is reported through the document's alert.
    EXPECT_TRUE(chain->ExecuteOnDocument(document));
    Settle();
    EXPECT_EQ(document->GetAlertMessage(), u"Invalid Audio Source specified, Mix Paste could not be done.");
    EXPECT_EQ(Samples(document), before); // the reverse after it never ran
    // Without this, the alert of the first half would still be there and the checks for an empty
    // message below would fail.
    document->ClearAlert(false);

    // Busy with an amplification: the same failure says nothing.
    boost::intrusive_ptr<app::AudioComponentAction> amplify(new app::AudioComponentAction());
    amplify->SetComponentID(u"hv.Amplify");
    PropList gain;
    gain.SetValue("GainDb", 1.0);
    amplify->SetComponentSettings(gain);
    ASSERT_TRUE(amplify->ExecuteOnDocument(document));
    // The second half depends on the amplification still being under way. If it had already ended,
    // the failed mix would raise its alert as it did above.
    ASSERT_TRUE(document->IsBusy());
    EXPECT_TRUE(Chain({mix})->ExecuteOnDocument(document));
    EXPECT_TRUE(document->GetAlertMessage().empty());
    // Checked again once the job has ended, so that an alert merely put off until then is noticed
    // too.
    Settle();
    EXPECT_TRUE(document->GetAlertMessage().empty());
}

// The made audio is never negative: after a cancelled reverse, whatever the reverse kept, an
// invert after it that never ran leaves no sample negated.
void ExpectNoSampleNegated(const std::vector<std::vector<float>>& after)
{
    // An invert would turn the positive samples negative, so looking at one sample in 101 of the
    // first channel is enough to notice it.
    for (size_t i = 0; i < after[0].size(); i += 101)
        EXPECT_GE(after[0][i], 0.0f) << i;
}

TEST_F(Chains, ACancelledJobEndsTheChainSilently)
{
    const WaveDocumentPtr document = Make(48000);
    const auto before = Samples(document);
    const auto chain = Chain({Reverse(), Made(u"Invert")});
    EXPECT_TRUE(chain->ExecuteOnDocument(document));
    // Fetched before settling, while the reverse is the chain's current step, so this is the
    // reverse's job and not one of the invert.
    const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
    ASSERT_TRUE(job);
    job->Cancel();
    Settle();
    // A cancel is the user's own choice and not an error, so the chain ends without an alert.
    EXPECT_TRUE(document->GetAlertMessage().empty());
    ExpectNoSampleNegated(Samples(document));
}

TEST_F(Chains, ACancelThatComesAfterTheJobsWorkStillEndsTheChain)
{
    const WaveDocumentPtr document = Make(48000);
    const auto chain = Chain({Reverse(), Made(u"Invert")});
    EXPECT_TRUE(chain->ExecuteOnDocument(document));
    const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
    ASSERT_TRUE(job);
    // The reverse's work is done on its worker; the main thread has not heard of its end yet.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (job->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    ASSERT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    // The job is already complete, so the cancel can't undo its work. The chain must still see it
    // when the end of the job reaches the main thread, and must not start the invert.
    job->Cancel();
    Settle();
    EXPECT_TRUE(document->GetAlertMessage().empty());
    ExpectNoSampleNegated(Samples(document));
}

TEST_F(Chains, ALongRunOfStepsWithoutJobsDoesNotNest)
{
    const WaveDocumentPtr document = Make(100);
    // Built through the list, as a favorites file would hold it.
    constexpr uint32_t kSteps = 100000;
    PropList list;
    list.SetValue("ActionCount", kSteps);
    PropList settings;
    // Saved once and copied into each entry, which spares making 100000 steps just to read the
    // same settings from them.
    Made(app::SetChannelsBatchAction::kID)->SaveSettingsAsPropList(settings);
    for (uint32_t i = 0; i < kSteps; ++i) {
        PropList* entry = list.NewSubList("Action" + std::to_string(i));
        entry->SetValue("ActionID", std::string("SetChannelsType"));
        *entry->NewSubList("ActionSettings") = settings;
    }
    app::MultiBatchAction chain;
    ASSERT_TRUE(chain.LoadSettingsFromPropList(list));
    ASSERT_EQ(chain.GetActions().size(), size_t(kSteps));
    // If each step started the next from inside its own call, 100000 steps would stack up as many
    // nested calls and could overflow the stack. Steps that start no job have to be run in a loop.
    EXPECT_TRUE(chain.ExecuteOnDocument(document));
    EXPECT_TRUE(document->GetAlertMessage().empty());
}

TEST_F(Chains, ChainFavoritesCopyThroughTheirList)
{
    app::FavoriteManager& manager = app::FavoriteManager::Get();
    std::vector<zvcore::UTF16String> types;
    manager.GetRegisteredFavoriteTypes(types);
    // Cloning goes through the manager by type, so the chain favorite has to be registered there
    // before the copy below can work.
    EXPECT_NE(std::find(types.begin(), types.end(), u"MultiBatchActionFavorite"), types.end());
    boost::intrusive_ptr<app::MultiBatchActionFavorite> favorite(new app::MultiBatchActionFavorite());
    favorite->GetMultiBatchAction()->SetActions({Reverse(), NewFile(u"N", 2, 44100)});
    favorite->SetDisplayName(u"Two");
    const auto copy = boost::dynamic_pointer_cast<app::MultiBatchActionFavorite>(manager.CloneFavorite(*favorite));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetDisplayName(), u"Two");
    ASSERT_EQ(copy->GetMultiBatchAction()->GetActions().size(), 2u);
    // The copy must own a chain of its own. With a shared one, editing the steps of one favorite
    // would change the other.
    EXPECT_NE(copy->GetMultiBatchAction(), favorite->GetMultiBatchAction());
    EXPECT_EQ(copy->GetMultiBatchAction()->GetActions()[1]->GetID(), u"NewFileType");
    // A favorite may be left without a chain. Loading then returns false, and saving writes
    // nothing, not even a count of 0.
    favorite->SetMultiBatchAction(nullptr);
    EXPECT_FALSE(favorite->LoadSettingsFromPropList(PropList()));
    PropList empty;
    favorite->SaveSettingsAsPropList(empty);
    EXPECT_TRUE(empty.IsEmpty());
}

} // namespace
