// The effect steps of batch processing: an effect with its settings applied to a waveform
// document (names shown, channels fitted or refused, the whole file selected, settings of a
// replaced effect converted once) and the generators producing a selection or a stored length.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Actions/AudioComponentAction.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/GeneratorActions.h"
#include "Localization/LocString.h"
#include "EffectStepTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/LegacyEffects.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvcore/proplist/PropList.h"

namespace {

using namespace effectsteptest;
using zvaudiofilterhost::AudioFilter;
using zvaudiofilterhost::AudioFilterDescriptor;

// An effect that processes only a stereo pair, whatever it is offered.
class StereoOnlyFilter : public AudioFilter {
public:
    StereoOnlyFilter() : AudioFilter(Descriptor()) {}
    static const AudioFilterDescriptor& Descriptor()
    {
        // Built on the first call and kept until the program ends, so one descriptor serves each
        // filter made here. Its first string is the identifier the factory is given in
        // SetUpTestSuite, the second the name that the refusal alert quotes.
        static const AudioFilterDescriptor descriptor(u"test.StereoOnly", u"Stereo Widener", {},
                                                      {{"Width", 0.0, 100.0, 50.0}}, {});
        return descriptor;
    }
    void RequestIOConfiguration(const std::vector<zvmediatypes::AudioChannelLayout>&,
                                const std::vector<zvmediatypes::AudioChannelLayout>&) override
    {
        // Both offered lists are ignored and one stereo layout goes to the base for input and
        // output alike. A mono file therefore finds no channel to feed the pair, which is what the
        // refusal test relies on.
        const std::vector<zvmediatypes::AudioChannelLayout> stereo{zvmediatypes::CreateStereoChannelLayout()};
        AudioFilter::RequestIOConfiguration(stereo, stereo);
    }
};

// An effect shown under the plain name the display string localises.
class NamedFilter : public AudioFilter {
public:
    NamedFilter() : AudioFilter(Descriptor()) {}
    static const AudioFilterDescriptor& Descriptor()
    {
        // The shown name equals the last part of the localisation key expected in
        // DisplayStringNamesTheEffect; renaming it here changes the key under which the display
        // string is looked up.
        static const AudioFilterDescriptor descriptor(u"test.DeEsser", u"DeEsser", {}, {}, {});
        return descriptor;
    }
};

class EffectSteps : public effectsteptest::EffectStepTest {
protected:
    // GoogleTest runs this once, before the first test of the suite. The two identifiers must be
    // registered by then, because the tests ask for these effects by identifier and never
    // construct the filters themselves.
    static void SetUpTestSuite()
    {
        auto& factory = zvaudiofilterhost::AudioFilterFactory::GetInstance();
        factory.RegisterAudioFilter(u"test.StereoOnly", [] { return new StereoOnlyFilter; });
        factory.RegisterAudioFilter(u"test.DeEsser", [] { return new NamedFilter; });
    }
};

TEST_F(EffectSteps, DisplayStringNamesTheEffect)
{
    // An empty and an unregistered identifier give the same text. The band splitter is the one row
    // shown without the "Effect: " prefix, so the prefix is not added to whatever name is found.
    const struct {
        zvcore::UTF16String id;
        zvcore::UTF16String shown;
    } cases[] = {
        {u"", u"Effect: (unknown)"},
        {u"no.such.effect", u"Effect: (unknown)"},
        {hvc::components::kFrequencyBandSplitterComponentID, u"Frequency Band Splitter"},
        {u"test.DeEsser", u"Effect: " + app::GetLocString("$$$/app/batch/AudioComponentAction/DeEsser=DeEsser")},
        {u"hv.Gain", u"Effect: Amplify"}, // a former identifier finds the effect
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zvcore::UTF16to8(c.id));
        EXPECT_EQ(Effect(c.id)->GetDisplayString(), c.shown);
    }
    // Registered and made by id, the step starts unknown.
    const auto made = app::BatchActionManager::Get().CreateAction(app::AudioComponentAction::kID);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetDisplayString(), u"Effect: (unknown)");
}

TEST_F(EffectSteps, AmplifyWithoutSelectionTakesTheWholeFile)
{
    const WaveDocumentPtr document = Make(4800);
    // The effect changes the document itself, so the reference samples have to be taken before the
    // step runs.
    const auto before = Samples(document);
    const auto action = Effect(u"hv.Amplify", Gain(6.0));
    ASSERT_TRUE(action->ExecuteOnDocument(document));
    // Checked before Settle: the whole-file selection is made by ExecuteOnDocument itself and does
    // not wait for the processing to finish.
    EXPECT_EQ(document->GetSelectionLength(), 4800);
    // ExecuteOnDocument returns while the job may still be running. Samples read before this call
    // could be the old ones.
    Settle();
    const auto after = Samples(document);
    // Decibels to a linear factor: 6 dB is 10 to the power 0.3, about 1.995, so a sample of 0.1
    // should come out near 0.1995.
    const float gain = float(std::pow(10.0, 6.0 / 20.0));
    // The loops below index both arrays with the same channel number, so a differing channel count
    // must stop the test here. Within a channel each 97th frame is compared, which gives 50 checks
    // for 4800 frames.
    ASSERT_EQ(after.size(), before.size());
    for (size_t c = 0; c < after.size(); ++c)
        for (size_t i = 0; i < after[c].size(); i += 97)
            EXPECT_NEAR(after[c][i], before[c][i] * gain, 1e-5f) << c << ":" << i;
}

TEST_F(EffectSteps, UnfittingChannelsRaiseTheAlertUnlessBusy)
{
    const WaveDocumentPtr mono = Make(4800, 1);
    EXPECT_FALSE(Effect(u"test.StereoOnly")->ExecuteOnDocument(mono));
    EXPECT_EQ(mono->GetAlertMessage(), u"'Stereo Widener' cannot be applied to this file");
    EXPECT_EQ(mono->GetSelectionLength(), 0); // nothing selected, nothing started
    EXPECT_FALSE(mono->GetWaveAsset()->GetCurrentProcessingJob(true));
    // The alert has to be emptied here, or the later checks for an empty message would see this
    // one and could not show that a refusal was silent.
    mono->ClearAlert(false);

    // While an amplification runs the document is busy: the refusal is silent.
    ASSERT_TRUE(Effect(u"hv.Amplify", Gain(1.0))->ExecuteOnDocument(mono));
    // Precondition of the next two checks: if the amplification had already ended, the same
    // refusal would raise the alert as it did above.
    ASSERT_TRUE(mono->IsBusy());
    EXPECT_FALSE(Effect(u"test.StereoOnly")->ExecuteOnDocument(mono));
    EXPECT_TRUE(mono->GetAlertMessage().empty());

    // An effect the host cannot make fails silently.
    Settle();
    // Runs after Settle, so the document is no longer busy and the silence comes from the effect
    // that cannot be made, not from the busy state.
    EXPECT_FALSE(Effect(u"no.such.effect")->ExecuteOnDocument(mono));
    EXPECT_TRUE(mono->GetAlertMessage().empty());
    // A null document is refused with false before anything is done to it.
    EXPECT_FALSE(Effect(u"hv.Amplify")->ExecuteOnDocument(nullptr));
}

TEST_F(EffectSteps, StereoEffectFitsItsPairOnStereo)
{
    const WaveDocumentPtr stereo = Make(4800, 2);
    // Processing is not faked by this effect; what matters is that the channels fit.
    Effect(u"test.StereoOnly")->ExecuteOnDocument(stereo);
    EXPECT_TRUE(stereo->GetAlertMessage().empty());
}

// The result has one entry per bus channel, holding the index of the file channel that feeds it,
// or -1 for none. Matching goes by label and not by position: three channels without left and
// right labels give no assignment, although there are more than enough of them.
TEST(BestFitChannelMap, EachBusChannelTakesTheFileChannelOfItsLabel)
{
    using namespace zvmediatypes;
    const std::vector<AudioChannelLayout> stereo{CreateStereoChannelLayout()};
    // In the 5.1 row the left and right channels sit at file indexes 0 and 2, so the sources are
    // {0, 2}; taking the first two channels would wrongly give {0, 1}. With zero assignments, as
    // for mono, a stereo-only effect has nothing to work on.
    const struct {
        AudioChannelLayout file;
        std::vector<int32_t> sources;
        int32_t assignments;
    } cases[] = {
        {CreateStereoChannelLayout(), {0, 1}, 2},
        {Create51ChannelLayout(), {0, 2}, 2}, // its front pair
        {CreateMonoChannelLayout(), {-1, -1}, 0},
        {CreateMultichannelLayout(3), {-1, -1}, 0},
    };
    for (const auto& c : cases) {
        const ChannelMap map = AudioFilter::BuildBestFitChannelMap(stereo, c.file);
        EXPECT_EQ(map.GetSources(), c.sources);
        EXPECT_EQ(map.GetNumberOfAssignments(), c.assignments);
    }
}

TEST_F(EffectSteps, MappedLegacySettingsAreConvertedOnce)
{
    const zvcore::UTF16String legacy = hbe::effects::kVST2AnalogDelayComponentID;
    const zvcore::UTF16String current = hbe::effects::GetMappedLegacyFilterID(legacy);
    // The rest of the test needs a replaced effect. An empty result would mean that the identifier
    // has no successor and that no conversion could take place.
    ASSERT_FALSE(current.empty());
    PropList old;
    // The old form keeps its values as a bare list of floats under one key, while the current form
    // names each parameter.
    old.SetValue("Parameters", std::vector<float>{0.5f, 0.25f, 0.125f, 0.0f});
    const auto action = Effect(legacy, old);
    const WaveDocumentPtr document = Make(4800);
    // The return value is left unchecked because the conversion is the subject here, and it
    // happens as part of running the step.
    action->ExecuteOnDocument(document);
    EXPECT_EQ(action->GetComponentID(), current);
    EXPECT_TRUE(action->IsConverted());
    PropList converted;
    action->GetComponentSettings(converted);
    // The type "none" means the key is absent: conversion replaces the old list and does not add
    // the named values beside it.
    EXPECT_EQ(converted.GetPropertyType("Parameters"), zvcore::proplist::kPropertyType_None);
    double wet = 0;
    EXPECT_TRUE(converted.GetValue("WetMix", wet));
    EXPECT_EQ(wet, 25.0);
    // The first run's job must end before the step runs again on the same document.
    Settle();
    // A second run finds the current identifier and leaves the settings alone.
    action->ExecuteOnDocument(document);
    PropList again;
    action->GetComponentSettings(again);
    // Whole lists are compared, so a second conversion that altered, added or dropped any value
    // would show.
    EXPECT_EQ(again, converted);
    // New settings count as not converted.
    action->SetComponentSettings(old);
    // The identifier is already the current one at this point, so the flag follows the settings:
    // handing in a new list clears it whatever the identifier is.
    EXPECT_FALSE(action->IsConverted());
}

TEST_F(EffectSteps, ChannelMapsAreCustomOnlyWhenBothAreGiven)
{
    const auto action = Effect(u"hv.Amplify", Gain(0.0));
    // Entry n names the source of channel n, so {1, 0} exchanges left and right and cannot be
    // mistaken for a default map.
    const zvmediatypes::ChannelMap swap(std::vector<int32_t>{1, 0});
    action->SetChannelMaps(&swap, nullptr);
    EXPECT_FALSE(action->HasCustomChannelMaps());
    EXPECT_EQ(action->GetChannelMap(0), swap);
    // A null pointer leaves a default map in its place. The one map given is still stored, but
    // alone it does not make the step custom.
    EXPECT_EQ(action->GetChannelMap(1), zvmediatypes::ChannelMap());
    action->SetChannelMaps(&swap, &swap);
    EXPECT_TRUE(action->HasCustomChannelMaps());

    // From a live effect: default maps stay default.
    const auto filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(u"hv.Amplify");
    ASSERT_TRUE(filter);
    // Set before InitializeFromAudioComponent, which reads the effect's state at the moment of the
    // call; 4.5 must then turn up in the step's settings.
    filter->SetParameter("GainDb", 4.5);
    action->InitializeFromAudioComponent(*filter);
    // The flag was true a few lines above, so taking over an effect also replaces the custom maps
    // set earlier.
    EXPECT_FALSE(action->HasCustomChannelMaps());
    EXPECT_EQ(action->GetComponentID(), u"hv.Amplify");
    PropList settings;
    action->GetComponentSettings(settings);
    double gain = 0;
    EXPECT_TRUE(settings.GetValue("GainDb", gain));
    EXPECT_EQ(gain, 4.5);
}

TEST_F(EffectSteps, PropertyListRoundTripAndRefusals)
{
    const auto action = Effect(u"hv.Amplify", Gain(-2.0));
    PropList list;
    action->SaveSettingsAsPropList(list);
    // Starts without an identifier or settings, so what is found after loading can only come from
    // the list.
    const auto loaded = Effect(u"");
    ASSERT_TRUE(loaded->LoadSettingsFromPropList(list));
    EXPECT_EQ(loaded->GetComponentID(), u"hv.Amplify");
    EXPECT_EQ(loaded->GetDisplayString(), u"Effect: Amplify");
    PropList settings;
    loaded->GetComponentSettings(settings);
    EXPECT_EQ(settings, Gain(-2.0));

    // Without "Settings": false, the identifier read stays and the old settings too.
    PropList idOnly;
    idOnly.SetValue("ID", zvcore::UTF16String(u"hv.AnalogDelay"));
    // The identifier is read first and the missing settings are noticed afterwards. A caller that
    // gets false may therefore hold a step with a new identifier and the settings of the former
    // one.
    EXPECT_FALSE(loaded->LoadSettingsFromPropList(idOnly));
    EXPECT_EQ(loaded->GetComponentID(), u"hv.AnalogDelay");
    loaded->GetComponentSettings(settings);
    EXPECT_EQ(settings, Gain(-2.0));
    EXPECT_FALSE(loaded->LoadSettingsFromPropList(PropList()));

    // Settings of another effect are refused by the effect: nothing is applied.
    const WaveDocumentPtr document = Make(4800);
    PropList foreign;
    // "WetMix" belongs to the delay used above; Amplify is driven by "GainDb" and does not accept
    // it.
    foreign.SetValue("WetMix", 10.0);
    EXPECT_FALSE(Effect(u"hv.Amplify", foreign)->ExecuteOnDocument(document));
    // No job exists after the refusal, so the settings are tried before processing is started.
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(true));
}

TEST_F(EffectSteps, LastUsedSettingsGoThroughThePresetStore)
{
    const auto action = Effect(u"hv.Amplify", Gain(7.0));
    action->SaveSettingsToPrefs();
    // A fresh step with the same identifier and no settings: the 7 dB can reach it only through
    // the store.
    const auto replay = Effect(u"hv.Amplify");
    ASSERT_TRUE(replay->LoadSettingsFromPrefs());
    PropList settings;
    replay->GetComponentSettings(settings);
    EXPECT_EQ(settings, Gain(7.0));
    // Without an identifier there is no effect whose last settings could be found, and the load
    // reports false.
    EXPECT_FALSE(Effect(u"")->LoadSettingsFromPrefs());
}

// Generators -------------------------------------------------------------------------------------

boost::intrusive_ptr<app::GeneratorAction> Generator(const zvcore::UTF16String& actionID, const zvcore::UTF16String& componentID)
{
    const auto made = app::BatchActionManager::Get().CreateAction(actionID);
    // The cast gives null both when no action was made and when the action is not a generator, so
    // callers can test the returned pointer for either case.
    auto generator = boost::dynamic_pointer_cast<app::GeneratorAction>(made);
    if (generator)
        generator->SetComponentID(componentID);
    return generator;
}

// The length is scaled by to/from and rounded to the nearest frame: 441000 * 48000 / 44100 =
// 480000, ten seconds at either rate. A source rate of 0 cannot be divided by, so the length comes
// back unchanged, and a product beyond 64 bits stops at INT64_MAX.
TEST(GeneratorLength, ConvertedToTheDocumentRate)
{
    const struct {
        int64_t length, from, to, expected;
    } cases[] = {
        {441000, 44100, 48000, 480000}, {441000, 44100, 44100, 441000}, {1, 3, 2, 1}, // 0.67 rounds up
        {441000, 0, 48000, 441000},
        {INT64_MAX, 1, 2, INT64_MAX}, // clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(hbe::UpdateValueFromPossibleSampleRateChange(c.length, c.from, c.to), c.expected)
            << c.length << " " << c.from << " " << c.to;
}

// Without a selection a generator with a stored length it cannot use keeps the base's duration
// (the file's) and inserts that at the play position.
TEST_F(EffectSteps, GeneratorsKeepTheBaseDurationForADamagedLength)
{
    // So short that the fallback is easy to tell apart: a file of 10 frames grows to 20, while a
    // usable stored length would add far more.
    constexpr int64_t kFrames = 10;
    // The last two rows end just above 2^53. At twice the rate (2^52 + 1) becomes 2^53 + 2, and
    // 2^53 + 1 stays as it is since the rates are equal. The limit thus holds for the converted
    // length and also where no conversion is needed.
    const struct {
        const char* name;
        int64_t length;
        int lengthRate;
        int documentRate;
        int64_t selection;
        int64_t produced;
    } cases[] = {
        {"a damaged length keeps the base's duration", 0, 44100, 48000, 0, kFrames},
        {"a damaged rate keeps the base's duration", 441000, 0, 48000, 0, kFrames},
        {"an overflowing length keeps the base's duration", INT64_MAX / 2, 1, 48000, 0, kFrames},
        // Within 64 bits, but past the farthest time a file gives once at the document's rate.
        {"a length beyond the farthest time keeps the base's duration", (int64_t(1) << 52) + 1, 24000, 48000, 0,
         kFrames},
        {"a stored length beyond the farthest time keeps the base's duration", (int64_t(1) << 53) + 1, 48000, 48000,
         0, kFrames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tones = Generator(app::GenerateTonesAction::kID, hvc::components::kTonesComponentID);
        ASSERT_TRUE(tones);
        if (c.length >= 0)
            tones->SetLengthData(c.length, c.lengthRate);
        const WaveDocumentPtr document = Make(kFrames, 2, c.documentRate);
        ASSERT_TRUE(tones->ExecuteOnDocument(document));
        // Unlike Amplify, which selects the whole file when nothing is selected; doing so here
        // would overwrite the audio instead of inserting into it.
        EXPECT_EQ(document->GetSelectionLength(), 0); // no select-all for a generator
        Settle();
        // The old frames remain and the generated ones are added, hence the sum.
        EXPECT_EQ(document->GetDuration(), kFrames + c.produced);
    }
}

// On an empty file (a new file made by an earlier step) a generator produces its stored length,
// converted to the document's rate.
TEST_F(EffectSteps, GeneratorsProduceTheirStoredLengthOnAnEmptyFile)
{
    // The second row sets no length, so it pins the one a new generator starts with: 441000 frames
    // on a 44.1 kHz file, which is ten seconds.
    const struct {
        const char* name;
        bool setLength;
        int64_t length;
        int lengthRate;
        int documentRate;
        int64_t produced;
    } cases[] = {
        {"ten seconds at 44.1 kHz on a 48 kHz file", true, 441000, 44100, 48000, 480000},
        {"a new generator's length on a 44.1 kHz file", false, 0, 0, 44100, 441000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tones = Generator(app::GenerateTonesAction::kID, hvc::components::kTonesComponentID);
        ASSERT_TRUE(tones);
        if (c.setLength)
            tones->SetLengthData(c.length, c.lengthRate);
        // With zero frames the file has no duration of its own to offer, so the length produced
        // must come from the step.
        const WaveDocumentPtr document = Make(0, 1, c.documentRate);
        ASSERT_TRUE(tones->ExecuteOnDocument(document));
        Settle();
        EXPECT_TRUE(document->GetAlertMessage().empty()) << zvcore::UTF16to8(document->GetAlertMessage());
        EXPECT_EQ(document->GetDuration(), c.produced);
    }
}

TEST_F(EffectSteps, GeneratorFillsASelection)
{
    const auto tones = Generator(app::GenerateTonesAction::kID, hvc::components::kTonesComponentID);
    const WaveDocumentPtr document = Make(4800, 2, 48000);
    // Frames 1000 to 1999 are selected, which puts the frame probed below, 1500, in the middle of
    // the range.
    document->SetTimeSelection(1000, 1000, app::kCTISync_Always, true);
    ASSERT_TRUE(tones->ExecuteOnDocument(document));
    Settle();
    // With a selection the tone replaces the selected frames. The file keeps its length, and
    // neither the stored length nor an insertion plays a part.
    EXPECT_EQ(document->GetDuration(), 4800);
    const auto audio = Samples(document);
    EXPECT_NE(audio[0][1500], 0.0f); // tone in the selection
}

TEST_F(EffectSteps, GeneratorLengthInThePropertyList)
{
    const auto noise = Generator(app::GenerateNoiseAction::kID, hvc::components::kNoiseComponentID);
    ASSERT_TRUE(noise);
    // Values other than a new generator's own, so that a load which did nothing could not pass.
    noise->SetLengthData(12345, 22050);
    PropList list;
    noise->SaveSettingsAsPropList(list);
    const auto loaded = Generator(app::GenerateNoiseAction::kID, u"");
    ASSERT_TRUE(loaded->LoadSettingsFromPropList(list));
    int64_t length = 0;
    int rate = 0;
    loaded->GetLengthData(length, rate);
    EXPECT_EQ(length, 12345);
    EXPECT_EQ(rate, 22050);

    list.RemoveValue("SampleRate");
    // Set apart from the 12345 still in the list, so a load that took the length before missing
    // the rate would be seen. Length and rate are accepted together or not at all.
    loaded->SetLengthData(7, 8000);
    EXPECT_FALSE(loaded->LoadSettingsFromPropList(list));
    loaded->GetLengthData(length, rate);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(rate, 8000);
}

// The step can still be made, saved and cloned, so it survives in a batch list; only running it
// reports false.
TEST_F(EffectSteps, SpeechHasNoEffectToRun)
{
    const auto speech = Generator(app::GenerateSpeechAction::kID, hvc::components::kSpeechComponentID);
    ASSERT_TRUE(speech);
    PropList list;
    speech->SaveSettingsAsPropList(list);
    EXPECT_TRUE(speech->Clone());
    EXPECT_FALSE(speech->ExecuteOnDocument(Make(0)));
}

} // namespace
