// The effect steps that carry more than an effect's settings: the noise-reduction steps with the
// captured noise print they replay on other files, and the step that replays a whole effects rack.

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/EffectsRackBatchAction.h"
#include "Batch/Actions/NoiseReductionActions.h"
#include "EffectStepTestSupport.h"
#include "Localization/LocString.h"
#include "Preferences/PresetManager.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/utility/BinaryText.h"

namespace {

using namespace effectsteptest;
using Bytes = std::vector<std::uint8_t>;
using Planes = std::vector<std::vector<float>>;

// Both noise steps raise this same text, and the tests compare it word for word.
const zvcore::UTF16String kIncompatible = u"The Noise Print is incompatible with this file";

// One second of noise: the rate is also the number of samples per channel. The seed is fixed, so
// equal arguments give equal samples in each run, while the channels draw from one generator in
// turn and so differ from each other.
Planes Noise(int channels, int rate, double rms)
{
    std::mt19937 generator(7u);
    std::normal_distribution<double> d(0.0, rms);
    Planes planes(size_t(channels), std::vector<float>(static_cast<size_t>(rate)));
    for (auto& plane : planes)
        for (float& v : plane)
            v = float(d(generator));
    return planes;
}

// One level over the samples of all channels together, summed in double so that small squares
// aren't lost in a long sum. Planes without samples would divide 0 by 0 and give NaN.
double Rms(const Planes& planes)
{
    double sum = 0.0;
    size_t n = 0;
    for (const auto& plane : planes)
        for (const float v : plane) {
            sum += double(v) * v;
            ++n;
        }
    return std::sqrt(sum / double(n));
}

// What tells the two noise steps apart, for tables over both.
struct NoiseKind {
    // Goes into the trace, so that a failure inside a loop over both kinds says which one it was.
    const char* name;
    zvcore::UTF16String actionID;
    zvcore::UTF16String componentID;
    // The key under which this step's list holds its print as text. It differs between the two
    // kinds.
    const char* key;
    // Starts the capture on a document. The print is read after settling, not straight after this
    // call.
    std::function<void(app::WaveDocument&)> capture;
    // Copies out the print held by the engine that the whole process shares, which is the last one
    // captured or handed over, by whichever test or step.
    std::function<bool(Bytes&)> sharedPrint;
    // Reads the print the step itself carries, which may differ from the one in the shared engine.
    std::function<Bytes(const app::BatchAction&)> printOf;
};

template <typename Action>
Bytes PrintOf(const app::BatchAction& action)
{
    // A step of the wrong type fails the test and gives an empty print, where using the pointer
    // unchecked would crash. The copy takes begin and end from two separate calls, so the getter
    // has to return the same container both times.
    const auto* noise = dynamic_cast<const Action*>(&action);
    EXPECT_TRUE(noise);
    return noise ? Bytes(noise->GetNoiseProfileData().begin(), noise->GetNoiseProfileData().end()) : Bytes();
}

const std::vector<NoiseKind>& Kinds()
{
    // Built on the first call, from inside a test, so the ids it copies from other source files
    // are already initialized by then. As a global it would depend on the order of initialization
    // between files.
    static const std::vector<NoiseKind> kinds = {
        {"noise reduction", app::NoiseReductionAction::kID, hvc::components::kNoiseReductionComponentID, "NoiseProfile",
         [](app::WaveDocument& d) { d.DoCaptureNoiseReductionProfile(); },
         [](Bytes& b) { return hvc::components::denoise::GetInstance().GetProfileSettings(b); },
         &PrintOf<app::NoiseReductionAction>},
        {"dynamic noise removal", app::DynamicNoiseRemovalAction::kID, hvc::components::kSoundRemovalComponentID,
         "DynamicNoiseProfile", [](app::WaveDocument& d) { d.DoCaptureDynamicNoiseRemovalProfile(); },
         [](Bytes& b) { return hvc::components::DynamicNoiseRemovalCore::GetInstance().GetProfileSettings(b); },
         &PrintOf<app::DynamicNoiseRemovalAction>},
    };
    return kinds;
}

// A step's list as a favorite holds it: the effect, its settings and the print as text.
PropList StepList(const NoiseKind& kind, const zvcore::UTF16String& componentID, const Bytes& print)
{
    PropList list;
    list.SetValue("ID", componentID);
    // Needed even when empty: a list without its settings entry is refused before the print is
    // looked at.
    list.NewSubList("Settings");
    std::string text;
    EXPECT_TRUE(zvcore::utility::EncodeBinaryDataToUTF8String(print.data(), print.size(), text));
    // An empty print leaves the key out altogether, so the same helper also makes lists that carry
    // no print.
    if (!text.empty())
        list.SetValue(kind.key, text);
    return list;
}

class NoiseSteps : public EffectStepTest {
protected:
    // The print captured from the whole of a second of noise at `rate`, as the shared engine holds it.
    Bytes CapturedPrint(const NoiseKind& kind, int channels, int rate)
    {
        // Each call replaces the print in the shared engine, so after several calls the last one
        // is what the engine holds. Tests use this to put a foreign print there on purpose.
        const WaveDocumentPtr document = MakeOf(Noise(channels, rate, 0.05), rate);
        kind.capture(*document);
        Settle();
        Bytes print;
        EXPECT_TRUE(kind.sharedPrint(print));
        return print;
    }
};

TEST_F(NoiseSteps, APrintCapturedFromAFileTravelsInTheListAndReplaysOnIt)
{
    for (const NoiseKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // Kept beside the document, because its level is the measure for the cleaned audio at the
        // end.
        const Planes noise = Noise(2, 44100, 0.05);
        const WaveDocumentPtr document = MakeOf(noise, 44100);
        kind.capture(*document);
        Settle();
        Bytes print;
        ASSERT_TRUE(kind.sharedPrint(print));

        // Into a favorite's list, through the favorites file's text form, and back.
        const auto action = app::BatchActionManager::Get().CreateAction(kind.actionID, StepList(kind, kind.componentID, print));
        ASSERT_TRUE(action);
        PropList saved;
        action->SaveSettingsAsPropList(saved);
        std::string text;
        zvcore::proplist::utils::WritePropList(saved, text);
        PropList read;
        ASSERT_TRUE(zvcore::proplist::utils::ReadPropList(text, read));
        const auto replay = app::BatchActionManager::Get().CreateAction(kind.actionID, read);
        ASSERT_TRUE(replay);
        // Byte for byte the same after two conversions: print to text inside the list, then the
        // whole list to text and back.
        EXPECT_EQ(kind.printOf(*replay), print);

        // Replayed on the file it was captured from, after the shared engine learned another
        // file's noise: the step's own print is used, and the noise goes.
        const Bytes other = CapturedPrint(kind, 1, 48000);
        // If both prints were equal, the replay would prove nothing about which of them was used.
        ASSERT_NE(other, print);
        ASSERT_TRUE(replay->ExecuteOnDocument(document));
        EXPECT_TRUE(document->GetAlertMessage().empty());
        Settle();
        // The document holds nothing but noise, at a level of about 0.05, so less than half of
        // that, about 0.025 or a drop of 6 dB, shows that the noise was really removed.
        EXPECT_LT(Rms(Samples(document)), 0.5 * Rms(noise));
    }
}

TEST_F(NoiseSteps, AnUnfittingPrintOrAnotherEffectRaisesTheAlert)
{
    for (const NoiseKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // Captured in stereo at 44100 Hz. The rows below leave this setup in one respect each.
        const Bytes print = CapturedPrint(kind, 2, 44100);
        Bytes forged = print;
        forged[12] = 99; // a channel count the bytes do not hold
        // One row each for the document's rate, its channel count, the bytes of the print and the
        // effect. The last row names an effect that could run without a print, and the step must
        // still refuse it because it isn't the step's own.
        const struct {
            const char* name;
            int channels, rate;
            zvcore::UTF16String componentID;
            Bytes print;
        } cases[] = {
            {"another rate", 2, 48000, kind.componentID, print},
            {"another channel count", 1, 44100, kind.componentID, print},
            {"a print the effect refuses", 2, 44100, kind.componentID, forged},
            {"another effect, no print", 2, 44100, u"hv.Amplify", {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const WaveDocumentPtr document = Make(4800, c.channels, c.rate);
            const auto before = Samples(document);
            // Making the step succeeds in each row: whether the print fits is judged against a
            // document, so the refusal comes when the step runs.
            const auto action = app::BatchActionManager::Get().CreateAction(kind.actionID, StepList(kind, c.componentID, c.print));
            ASSERT_TRUE(action);
            EXPECT_FALSE(action->ExecuteOnDocument(document));
            EXPECT_EQ(document->GetAlertMessage(), kIncompatible);
            EXPECT_EQ(document->GetAlertType(), app::Document::kAlertType_Error);
            // The refusal comes before a job is started, not from one that fails later. The
            // samples are compared after settling to catch late changes too.
            EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(true));
            Settle();
            EXPECT_EQ(Samples(document), before);
        }
    }
}

TEST_F(NoiseSteps, TheListCarriesAPrintOnlyWhenThereIsOne)
{
    for (const NoiseKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // Arbitrary bytes will do, because the list and the step carry a print without
        // interpreting it. Whether an engine accepts it doesn't matter until the step runs or is
        // remembered.
        const Bytes own{1, 2, 3, 4, 5};
        // An empty print writes no key; loading such a list keeps the loader's own print.
        const auto empty = app::BatchActionManager::Get().CreateAction(kind.actionID, StepList(kind, kind.componentID, {}));
        ASSERT_TRUE(empty);
        PropList list;
        empty->SaveSettingsAsPropList(list);
        EXPECT_EQ(list.GetPropertyType(kind.key), zvcore::proplist::kPropertyType_None);
        const auto loader = app::BatchActionManager::Get().CreateAction(kind.actionID, StepList(kind, kind.componentID, own));
        ASSERT_TRUE(loader);
        // A missing key means nothing is said about the print, so loading succeeds and the five
        // bytes stay. It doesn't clear them.
        EXPECT_TRUE(loader->LoadSettingsFromPropList(list));
        EXPECT_EQ(kind.printOf(*loader), own);

        // Print text cut short: the list is refused.
        PropList cut = StepList(kind, kind.componentID, Bytes(30, 7));
        std::string text;
        ASSERT_TRUE(cut.GetValue(kind.key, text));
        // Unlike a missing key, text that can't be decoded makes the whole list unusable.
        cut.SetValue(kind.key, text.substr(0, text.size() / 2 + 1));
        EXPECT_FALSE(loader->LoadSettingsFromPropList(cut));
        // The manager gives no step at all when the list is refused, so a caller doesn't get one
        // that is half loaded.
        EXPECT_FALSE(app::BatchActionManager::Get().CreateAction(kind.actionID, cut));

        // Without "ID" or "Settings" the base refuses the list before the print is read.
        PropList noID = StepList(kind, kind.componentID, Bytes{9});
        noID.RemoveValue("ID");
        EXPECT_FALSE(loader->LoadSettingsFromPropList(noID));
        EXPECT_EQ(kind.printOf(*loader), own);

        // A new step has no component: the base's unknown effect.
        const auto made = app::BatchActionManager::Get().CreateAction(kind.actionID);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetDisplayString(), u"Effect: (unknown)");
        EXPECT_TRUE(kind.printOf(*made).empty());
        // A step that was never set up can still be cloned, although it has neither a component
        // nor a print.
        EXPECT_TRUE(made->Clone());
    }
}

TEST_F(NoiseSteps, RememberingTheSettingsHandsThePrintToTheSharedEngine)
{
    // Just the noise-reduction kind: the file name and the saved-print flag checked here belong to
    // its engine.
    const NoiseKind& kind = Kinds()[0];
    hvc::components::denoise::CDenoise& shared = hvc::components::denoise::GetInstance();
    const Bytes first = CapturedPrint(kind, 2, 44100);
    // Captured last, so the engine holds this one when the test begins. Remembering the first
    // print therefore has to change the engine to pass.
    const Bytes second = CapturedPrint(kind, 1, 48000);
    ASSERT_NE(first, second);
    // Gives the engine's print a file name, so the test can see it go. The print handed over
    // doesn't come from that file, and keeping the name would label it wrongly.
    shared.SetFileName("hiss.fft");

    PropList list = StepList(kind, kind.componentID, first);
    // A value to recognize when the settings are read back from the preferences further down.
    list.GetSubList("Settings")->SetValue("ReductionDb", 30.0);
    const auto action = app::BatchActionManager::Get().CreateAction(kind.actionID, list);
    ASSERT_TRUE(action);
    action->SaveSettingsToPrefs();
    Bytes held;
    ASSERT_TRUE(shared.GetProfileSettings(held));
    EXPECT_EQ(held, first);
    EXPECT_FALSE(shared.HasSavedPrint());
    EXPECT_EQ(shared.GetFileName(), "");

    // The last-used settings come back without the print.
    const auto replay = app::BatchActionManager::Get().CreateAction(kind.actionID, StepList(kind, kind.componentID, {}));
    // The replay step starts without the value of 30 and without a print. The value comes back
    // from the preferences, while the print stays empty because it went to the engine and not into
    // them.
    ASSERT_TRUE(replay->LoadSettingsFromPrefs());
    PropList again;
    replay->SaveSettingsAsPropList(again);
    double reduction = 0;
    EXPECT_TRUE(again.GetSubList("Settings")->GetValue("ReductionDb", reduction));
    EXPECT_EQ(reduction, 30.0);
    EXPECT_TRUE(kind.printOf(*replay).empty());

    // A print the engine rejects leaves the engine as it was.
    Bytes damaged = second;
    damaged.pop_back();
    const auto bad = app::BatchActionManager::Get().CreateAction(kind.actionID, StepList(kind, kind.componentID, damaged));
    ASSERT_TRUE(bad);
    // Returns nothing, so the rejection can be seen just in the engine, which still has the first
    // print.
    bad->SaveSettingsToPrefs();
    ASSERT_TRUE(shared.GetProfileSettings(held));
    EXPECT_EQ(held, first);
    EXPECT_FALSE(shared.HasSavedPrint());
}

// The effects rack -------------------------------------------------------------------------------

boost::intrusive_ptr<hbe::AudioHvCompRack> AmplifyRack(double db)
{
    // A rack with one amplifier in slot 0. The gain is what tells racks apart in the tests below.
    const auto rack = hbe::AudioHvCompRack::Create(u"File: a.wav");
    auto effect = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    EXPECT_TRUE(effect && effect->SetParameter("GainDb", db));
    EXPECT_TRUE(rack->SetSlotInfo(0, {hbe::AudioHvComp::Create(effect)}));
    return rack;
}

class RackStep : public EffectStepTest {
protected:
    void SetUp() override
    {
        // The preset manager is a singleton, so a record stored by one test would be found by the
        // next, and the checks that nothing is stored would then depend on the order of the tests.
        EffectStepTest::SetUp();
        // An empty store, as after a start with no presets file.
        app::PresetManager::Get().InitializeFromFile(
            zvcore::filesupport::File(zvcore::UTF8to16(PathOf("no-presets.xml"))), true, false, false);
    }
    static boost::intrusive_ptr<zvaudiofilterhost::PresetList> Presets()
    {
        return app::PresetManager::Get().GetPresetsForID(hbe::AudioHvCompRack::GetIDForPresets());
    }
    // Null when no rack has been recorded, which the tests use as the sign that nothing was
    // stored.
    static boost::intrusive_ptr<zvaudiofilterhost::PresetData> Stored()
    {
        return Presets()->GetPreset(hbe::AudioHvCompRack::GetLastAppliedRackPresetName());
    }
    // Starts from an empty list each time, so two results can be compared without values left over
    // from an earlier save.
    static PropList ListOf(const app::BatchAction& action)
    {
        PropList list;
        action.SaveSettingsAsPropList(list);
        return list;
    }
};

TEST_F(RackStep, ANewStepIsEmptyAndAListCopiesWhole)
{
    const auto made = app::BatchActionManager::Get().CreateAction(app::EffectsRackBatchAction::kID);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetDisplayString(), app::GetLocString("$$$/app/batch/EffectsRackBatchAction=Effects Rack"));
    const PropList empty = ListOf(*made);
    EXPECT_TRUE(empty.IsEmpty());
    app::EffectsRackBatchAction loaded;
    // An empty list is a valid state of this step, the one a new step saves, so loading it
    // succeeds. The noise steps differ: they refuse a list without their entries.
    EXPECT_TRUE(loaded.LoadSettingsFromPropList(empty));
    EXPECT_TRUE(ListOf(loaded).IsEmpty());

    // A clone, made through the list, keeps every nested entry of the rack's settings.
    app::EffectsRackBatchAction action;
    action.LoadSettingsFromEffectsRack(AmplifyRack(6.0));
    const PropList settings = ListOf(action);
    ASSERT_FALSE(settings.IsEmpty());
    const auto clone = action.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(ListOf(*clone), settings);
    // Equal lists could still be unusable, so the clone's settings are also put into a fresh rack
    // and the gain is read back from its effect.
    const auto rack = hbe::AudioHvCompRack::Create();
    ASSERT_TRUE(dynamic_cast<app::EffectsRackBatchAction&>(*clone).ApplySettingsToEffectsRack(rack));
    // Starts at 0, so if the parameter were not delivered the comparison with 6.0 would fail.
    double gain = 0;
    ASSERT_TRUE(rack->GetSlotEffect(0));
    rack->GetSlotEffect(0)->GetParameter("GainDb", gain);
    EXPECT_EQ(gain, 6.0);
    // The step holds good settings, so the missing rack is what makes this false.
    EXPECT_FALSE(action.ApplySettingsToEffectsRack(nullptr));
}

TEST_F(RackStep, TheRecordOfTheLastAppliedRackIsOnePreset)
{
    app::EffectsRackBatchAction action;
    EXPECT_FALSE(action.LoadSettingsFromPrefs()); // nothing stored
    action.LoadSettingsFromEffectsRack(AmplifyRack(6.0));
    action.SaveSettingsToPrefs();
    // The second save has to replace the first under the same preset name. The replay below
    // compares equal to the step as it is now, at -3 dB, so the 6 dB record must be gone.
    action.LoadSettingsFromEffectsRack(AmplifyRack(-3.0));
    action.SaveSettingsToPrefs();
    std::set<zvcore::UTF16String> names;
    Presets()->GetPresetNames(names);
    EXPECT_EQ(names.count(hbe::AudioHvCompRack::GetLastAppliedRackPresetName()), 1u);
    app::EffectsRackBatchAction replay;
    ASSERT_TRUE(replay.LoadSettingsFromPrefs());
    EXPECT_EQ(ListOf(replay), ListOf(action));

    // An empty record is refused and the settings stay.
    Stored()->Clear();
    EXPECT_FALSE(replay.LoadSettingsFromPrefs());
    EXPECT_EQ(ListOf(replay), ListOf(action));
}

TEST_F(RackStep, ReplaysOnAFileWithoutTouchingItsRackOrTheRecord)
{
    const WaveDocumentPtr document = Make(4800);
    const auto before = Samples(document);
    app::EffectsRackBatchAction action;
    action.LoadSettingsFromEffectsRack(AmplifyRack(6.0));
    ASSERT_TRUE(action.ExecuteOnDocument(document));
    // The test made no selection, so the step itself selected the whole file, all 4800 samples,
    // before applying the rack.
    EXPECT_EQ(document->GetSelectionLength(), 4800);
    Settle();
    const auto after = Samples(document);
    // 6 dB as a factor: 10 to the power 6/20, about 1.995. A sample of 0.1 should come out at
    // about 0.1995.
    const float gain = float(std::pow(10.0, 6.0 / 20.0));
    for (size_t c = 0; c < after.size(); ++c)
        for (size_t i = 0; i < after[c].size(); i += 89)
            EXPECT_NEAR(after[c][i], before[c][i] * gain, 1e-5f) << c << ":" << i;
    // Recording belongs to applying a rack by hand. If a replay recorded too, running a favorite
    // would overwrite the user's last applied rack.
    EXPECT_FALSE(Stored()); // a replay records nothing
    // The step ran its settings without putting them into the file's own rack: slot 0 there is
    // still empty.
    EXPECT_FALSE(document->GetWaveAsset()->GetEffectsRack()->GetSlotEffect(0));

    // The document applying its own rack records it.
    const auto own = document->GetWaveAsset()->GetEffectsRack();
    auto effect = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    ASSERT_TRUE(effect && effect->SetParameter("GainDb", -2.0));
    ASSERT_TRUE(own->SetSlotInfo(1, {hbe::AudioHvComp::Create(effect)}));
    document->ApplyEffectsRack();
    Settle();
    ASSERT_TRUE(Stored());
    // Loading the record into a fresh rack shows that it is complete enough to rebuild the effect
    // in its slot, not merely that something was stored.
    const auto recorded = hbe::AudioHvCompRack::Create();
    ASSERT_TRUE(recorded->LoadSettings(*Stored()));
    double gainDb = 0;
    ASSERT_TRUE(recorded->GetSlotEffect(1));
    recorded->GetSlotEffect(1)->GetParameter("GainDb", gainDb);
    EXPECT_EQ(gainDb, -2.0);

    // Settings the rack cannot load: the alert, nothing applied.
    PropList broken;
    // Plain text where the rack keeps its slots. The list isn't empty, so the step has settings to
    // try, and the failure appears when a rack has to be made from them.
    broken.SetValue("Slots", std::string("not a rack"));
    app::EffectsRackBatchAction unusable;
    unusable.LoadSettingsFromPropList(broken);
    // Taken here and not at the start, because the document has been amplified twice by now.
    const auto kept = Samples(document);
    EXPECT_FALSE(unusable.ExecuteOnDocument(document));
    EXPECT_EQ(document->GetAlertMessage(), u"The effect rack settings could not be loaded and applied to this file");
    Settle();
    EXPECT_EQ(Samples(document), kept);
    // There is no document to put an alert on, so the false result is the whole report.
    EXPECT_FALSE(unusable.ExecuteOnDocument(nullptr));
}

TEST_F(RackStep, ADocumentWithoutAudioGetsNothing)
{
    // A document created with a null asset has no audio to process and no rack of its own.
    const boost::intrusive_ptr<app::WaveDocument> bare = AsWave(app::WaveDocument::Create(
        boost::intrusive_ptr<app::WaveAsset>()));
    ASSERT_TRUE(bare);
    app::EffectsRackBatchAction action;
    action.LoadSettingsFromEffectsRack(AmplifyRack(6.0));
    EXPECT_FALSE(action.ExecuteOnDocument(bare));
    // The settings are fine and there is nothing to apply them to, so the step returns false
    // without the alert it raises for settings that can't be loaded.
    EXPECT_TRUE(bare->GetAlertMessage().empty());
}

} // namespace
