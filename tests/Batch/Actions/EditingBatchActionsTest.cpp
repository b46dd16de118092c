// The editing steps and the sample-type conversion step on waveform documents: each step against
// its document command run directly on a twin document, their settings in property lists, the
// preferences and presets, and what the conversion predicts.

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/ClipboardManager.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/ConvertSampleTypeBatchAction.h"
#include "Batch/Actions/EditingBatchActions.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/PresetManager.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropList.h"

namespace {

using namespace wavedoctest;
using PropList = zvcore::proplist::PropList;
using ActionPtr = boost::intrusive_ptr<app::BatchAction>;

// Make keeps a reference to each document it creates, so Settle can ask it about its jobs and
// TearDown can close it even when a failed assertion left the test early.
class EditingSteps : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        app::ClipboardManager::Get().Initialize();
        app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
        for (const auto& key : {app::kPref_Data_CrossfadeEdits, app::kPref_Data_CrossfadeDeletesAndCuts})
            app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, key, false, nullptr, kFile);
    }
    void TearDown() override
    {
        // Jobs have to end first, since they may still work on the documents. The fixture then
        // drops its references before the clipboard manager and the base fixture go down, so that
        // documents are not held past what they run on.
        Settle();
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        app::ClipboardManager::Get().Terminate();
        WaveDocumentTest::TearDown();
        // The program's settings environment keeps the settings up for the suites after this one.
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
    }

    // With zero frames the document stays empty. The same arguments give the same audio, which is
    // what lets a test use one document as the reference for another.
    WaveDocumentPtr Make(int64_t frames, int channels = 2, int rate = 48000)
    {
        WaveDocumentPtr document = AsWave(
            app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate), false));
        if (frames > 0)
            AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        documents_.push_back(document);
        return document;
    }
    static void Select(const WaveDocumentPtr& document, int64_t left, int64_t length)
    {
        // The second number is a length, not an end: a selection of 1000, 2000 covers samples 1000
        // to 2999.
        document->SetTimeSelection(left, length, app::kCTISync_Always, true);
    }
    // Until every job has ended and been handled.
    void Settle()
    {
        // An idle queue alone is not enough, because a document can still hold a processing job
        // whose end has not been handled. If the pump gives up, the assertion fails the test but
        // returns only from Settle, and the caller goes on.
        ASSERT_TRUE(assettest::PumpUntil([this] {
            if (!hbe::AsyncQueueManager::IsIdle())
                return false;
            for (const WaveDocumentPtr& document : documents_)
                if (document->GetWaveAsset()->GetCurrentProcessingJob(true))
                    return false;
            return true;
        }));
    }
    // Gives one vector per channel, so comparing two results with == checks channel count, length
    // and sample values at once; that matters for steps such as Crop and Cut that change the
    // length. The buffer pointers are taken after the planes have their final size, so they stay
    // valid during the read.
    static std::vector<std::vector<float>> Samples(const WaveDocumentPtr& document)
    {
        const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        const int channels = sequence->GetChannelCount();
        std::vector<std::vector<float>> audio(size_t(channels), std::vector<float>(size_t(sequence->GetDuration())));
        std::vector<float*> buffers;
        for (auto& plane : audio)
            buffers.push_back(plane.data());
        EXPECT_TRUE(sequence->GetAudioData(0, sequence->GetDuration(), channels, buffers.data(), false));
        return audio;
    }
    static ActionPtr Create(const zvcore::UTF16String& id) { return app::BatchActionManager::Get().CreateAction(id); }

private:
    std::vector<WaveDocumentPtr> documents_;
};

TEST_F(EditingSteps, EachStepDoesWhatItsCommandDoes)
{
    const struct {
        const char16_t* id;
        std::function<void(app::WaveDocument&)> command;
    } steps[] = {
        {u"AutoHeal", [](app::WaveDocument& d) { d.Repair(0); }},
        {u"Copy", [](app::WaveDocument& d) { d.Copy(); }},
        {u"Crop", [](app::WaveDocument& d) { d.Crop(); }},
        {u"Cut", [](app::WaveDocument& d) { d.Cut(); }},
        {u"Delete", [](app::WaveDocument& d) { d.Delete(); }},
        {u"Invert", [](app::WaveDocument& d) { d.Invert(); }},
        {u"Paste", [](app::WaveDocument& d) { d.Paste(); }},
        {u"Reverse", [](app::WaveDocument& d) { d.Reverse(); }},
        {u"Silence", [](app::WaveDocument& d) { d.Silence(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(zvcore::UTF16to8(step.id));
        const ActionPtr action = Create(step.id);
        ASSERT_TRUE(action);
        EXPECT_FALSE(action->ExecuteOnDocument(nullptr));
        // Twins with the same audio and the same selection, samples 1000 to 3399, so a difference
        // in the end can be put down to step against command.
        const WaveDocumentPtr byStep = Make(9600), byCommand = Make(9600);
        for (const auto& document : {byStep, byCommand})
            Select(document, 1000, 2400);
        // The same clipboard content for both pastes.
        byStep->Copy();
        // The copy, the step and the command are each followed by a Settle, since an edit may
        // finish in a job: starting the next edit or reading samples earlier could meet unfinished
        // work.
        Settle();
        EXPECT_TRUE(action->ExecuteOnDocument(byStep));
        Settle();
        step.command(*byCommand);
        Settle();
        EXPECT_EQ(Samples(byStep), Samples(byCommand));
    }
    for (const char16_t* id : {u"Fade", u"InsertSilence", u"MixPaste", u"Normalize", u"SimpleAmplify",
                               u"ConvertSampleType"})
        EXPECT_FALSE(Create(id)->ExecuteOnDocument(nullptr)) << zvcore::UTF16to8(id);
}

TEST_F(EditingSteps, AFadeTakesTheSelectionNotItsStoredTimes)
{
    app::FadeAction fade;
    hbe::FadeParams settings;
    // The current settings are read first so that fields not named below keep the action's
    // defaults. The stored times 0 to 10 lie well outside the later selection: if the step used
    // them, the first samples of the document would change and the check outside the selection
    // would catch it.
    fade.GetSettings(settings);
    settings.beginOffset = 0;
    settings.endOffset = 10;
    settings.fadeIn = true;
    settings.logarithmic = false;
    fade.SetSettings(settings);

    const WaveDocumentPtr none = Make(9600);
    const auto before = Samples(none);
    // Nothing is selected in this document. The step still reports success, so a true result does
    // not mean that samples have changed.
    EXPECT_TRUE(fade.ExecuteOnDocument(none));
    Settle();
    EXPECT_EQ(Samples(none), before);

    const WaveDocumentPtr faded = Make(9600);
    Select(faded, 1000, 2000);
    EXPECT_TRUE(fade.ExecuteOnDocument(faded));
    Settle();
    const auto after = Samples(faded);
    // Both documents were made with the same arguments, so the first one's samples serve as the
    // reference here. Sample 1500 is a quarter of the way in, (1500 - 1000) / 2000, where the
    // check asks just for "not louder"; the spare 1e-6 lets equal values, such as two zeros, pass
    // the strict comparison.
    for (int c = 0; c < 2; ++c) {
        for (int64_t i = 0; i < 9600; ++i) {
            const bool inside = i >= 1000 && i < 3000;
            if (!inside)
                ASSERT_EQ(after[c][size_t(i)], before[c][size_t(i)]) << i;
        }
        EXPECT_EQ(after[c][1000], 0.0f) << "a fade in starts at silence";
        EXPECT_LT(std::fabs(after[c][1500]), std::fabs(before[c][1500]) + 1e-6f);
    }

    // A list without one of the six keys changes none of them.
    PropList list;
    fade.SaveSettingsAsPropList(list);
    // One key goes missing and another changes. A load that assigned key by key could leave
    // beginOffset at 777; the comparison with settings shows that values are taken over only once
    // the list has proved complete.
    list.RemoveValue("VerticalModifier");
    list.SetValue("StartTime", int64_t(777));
    EXPECT_FALSE(fade.LoadSettingsFromPropList(list));
    hbe::FadeParams kept;
    fade.GetSettings(kept);
    EXPECT_EQ(kept, settings);
    list.SetValue("VerticalModifier", 0.5f);
    EXPECT_TRUE(fade.LoadSettingsFromPropList(list));
    fade.GetSettings(kept);
    EXPECT_EQ(kept.beginOffset, 777);
}

TEST_F(EditingSteps, InsertSilenceCountsSamplesAtTheDocumentsRate)
{
    // The count is seconds times rate: 10.0 * 44100 = 441000 and 0.5 * 22050 = 11025. NaN,
    // infinity and 1e300 have no 64-bit count, so they have to be refused before the conversion to
    // an integer, which C++ leaves undefined for them. A refusal returns false, while the negative
    // length returns true; both insert nothing.
    const struct {
        double seconds;
        int rate;
        bool result;
        int64_t inserted;
    } cases[] = {
        {10.0, 44100, true, 441000},
        {0.5, 22050, true, 11025},
        {std::numeric_limits<double>::quiet_NaN(), 44100, false, 0},
        {1e300, 44100, false, 0},
        {2e11, 48000, false, 0}, // 9.6e15 samples: within 64 bits, beyond the farthest time of a file
        {std::numeric_limits<double>::infinity(), 48000, false, 0},
        {-1.0, 44100, true, 0}, // the command inserts nothing for a negative count
    };
    for (const auto& c : cases) {
        app::InsertSilenceAction action;
        action.SetSettings(c.seconds);
        const WaveDocumentPtr document = Make(4800, 2, c.rate);
        EXPECT_EQ(action.ExecuteOnDocument(document), c.result) << c.seconds;
        Settle();
        EXPECT_EQ(document->GetWaveAsset()->GetAudioSourceSequence(false)->GetDuration(), 4800 + c.inserted)
            << c.seconds;
    }
    // No preference yet: ten seconds.
    app::ApplicationSettings::Get().RemoveKey(u"Root.Prefs.Effects.InsertSilence", u"NumSeconds", nullptr, kFile);
    app::InsertSilenceAction fromPrefs;
    // Set first so that the load has to write the default itself: a load that left the value alone
    // would show 3.0 instead of 10.0.
    fromPrefs.SetSettings(3.0);
    EXPECT_TRUE(fromPrefs.LoadSettingsFromPrefs());
    double seconds = 0;
    fromPrefs.GetSettings(seconds);
    EXPECT_EQ(seconds, 10.0);
    fromPrefs.SetSettings(2.5);
    fromPrefs.SaveSettingsToPrefs();
    app::InsertSilenceAction again;
    ASSERT_TRUE(again.LoadSettingsFromPrefs());
    again.GetSettings(seconds);
    EXPECT_EQ(seconds, 2.5);
}

TEST_F(EditingSteps, AmplifyAndMixPasteSettings)
{
    app::SimpleAmplifyAction amplify;
    const WaveDocumentPtr document = Make(4800);
    const auto before = Samples(document);
    EXPECT_TRUE(amplify.ExecuteOnDocument(document));
    Settle();
    EXPECT_EQ(Samples(document), before);
    PropList list;
    amplify.SetSettings(-6.0);
    amplify.SaveSettingsAsPropList(list);
    double gain = 0;
    // The key is read directly, because a round trip through the action would succeed under
    // whatever spelling save and load shared. The spelling is part of the stored format, and lists
    // already saved depend on it.
    EXPECT_TRUE(list.GetValue("GainAmmount", gain));
    EXPECT_EQ(gain, -6.0);

    // The keys as they are spelled, and the loop count only with loop paste.
    app::MixPasteAction mix;
    mix.SetSettings(0.5, 0.25, true, 1, false, 10.0, u"Clipboard:2", false, 7);
    mix.SaveSettingsAsPropList(list);
    double amount = 0;
    EXPECT_TRUE(list.GetValue("CrossfadeAmmount", amount));
    EXPECT_EQ(amount, 10.0);
    app::MixPasteAction copy;
    EXPECT_TRUE(copy.LoadSettingsFromPropList(list));
    mix.SaveSettingsToPrefs();
    double length = 0;
    EXPECT_TRUE(app::ApplicationSettings::Get().GetValue<double>(u"Root.Prefs.MixPasteDialog", u"CrossfadeLength",
                                                                 length, kFile));
    EXPECT_EQ(length, 10.0);
    app::MixPasteAction fromPrefs;
    EXPECT_TRUE(fromPrefs.LoadSettingsFromPrefs());
    double v1, v2, a;
    bool inv, cross, loop;
    int32_t type, times;
    zvcore::UTF16String source;
    fromPrefs.GetSettings(v1, v2, inv, type, cross, a, source, loop, times);
    EXPECT_EQ(source, u"Clipboard:2");
    // The preferences keep the loop count even though loop paste is off, unlike the property list.
    EXPECT_EQ(times, 7);
    // A list that stops early keeps what it read before the gap.
    list.RemoveValue("PasteType");
    // PasteType was saved as 1, so the 0 found below is the new object's own value. Unlike the
    // fade, this load assigns as it reads: the first volume and the inversion flag come before the
    // gap and stay changed although the result is false.
    app::MixPasteAction partial;
    EXPECT_FALSE(partial.LoadSettingsFromPropList(list));
    partial.GetSettings(v1, v2, inv, type, cross, a, source, loop, times);
    EXPECT_EQ(v1, 0.5);
    EXPECT_TRUE(inv);
    EXPECT_EQ(type, 0);
}

TEST_F(EditingSteps, TheNormalizePresetHoldsExactlySevenValues)
{
    app::NormalizeAction normalize;
    normalize.SetSettings(true, 98.0, true, 1.5, false, 2.0, false);
    normalize.SaveSettingsToPrefs();
    const auto preset = app::PresetManager::Get().GetLastSettingsForID(u"NormalizePresetID");
    ASSERT_TRUE(preset);
    // The preset's order is not that of SetSettings. Traced from the call above: normalizing on is
    // 1, its value 98, then the sixth argument 2.0, two zeros for the link and seventh flags, and
    // last the DC pair, 1 and 1.5. With another order, presets already stored would load into the
    // wrong settings.
    EXPECT_EQ(preset->GetParameters(), (std::vector<float>{1.0f, 98.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.5f}));
    app::NormalizeAction read;
    ASSERT_TRUE(read.LoadSettingsFromPrefs());
    bool doNormalize, doDC, link, seventh;
    double value, dc, sixth;
    read.GetSettings(doNormalize, value, doDC, dc, link, sixth, seventh);
    EXPECT_TRUE(doNormalize && doDC && !link && !seventh);
    EXPECT_EQ(value, 98.0);
    EXPECT_EQ(sixth, 2.0);

    const struct {
        const char* what;
        std::function<void(zvaudiofilterhost::PresetData&)> damage;
    } refused[] = {
        {"six values", [](auto& p) { p.SetParameters({1, 98, 0, 1, 1, 0}); }},
        {"eight values", [](auto& p) { p.SetParameters({1, 98, 0, 1, 1, 0, 0, 0}); }},
        {"version 2.0", [](auto& p) { p.SetVersion(2.0f); }},
        {"type 1", [](auto& p) { p.SetPresetType(1); }},
        {"empty", [](auto& p) { p.Clear(); }},
    };
    for (const auto& c : refused) {
        // Saving again repairs the damage of the row before. The new damage goes through the
        // pointer fetched earlier, so the test relies on the manager keeping that same object and
        // on a save refilling it instead of putting in a new one.
        normalize.SaveSettingsToPrefs();
        c.damage(*preset);
        app::NormalizeAction untouched;
        untouched.SetSettings(false, 50.0, false, 0.0, true, 0.0, true);
        EXPECT_FALSE(untouched.LoadSettingsFromPrefs()) << c.what;
        untouched.GetSettings(doNormalize, value, doDC, dc, link, sixth, seventh);
        EXPECT_EQ(value, 50.0) << c.what;
    }

    PropList list;
    normalize.SaveSettingsAsPropList(list);
    for (const char* key : {"DoNormalize", "NormalizeValue", "DoDCAdjust", "DCAdjustValue", "LinkChannels"})
        EXPECT_TRUE(list.HasProperty(key)) << key;
}

// --- the conversion step

TEST_F(EditingSteps, TheConversionPredictsAndDescribesWhatItDoes)
{
    const hbe::AudioFormat stereo16 = [] {
        hbe::AudioFormat f = hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100);
        f.SetSampleType(pliox::kAudioSampleType_16Bit);
        return f;
    }();
    app::ConvertSampleTypeBatchAction cst;
    EXPECT_EQ(cst.GetDescription(), u"Same as Source");
    EXPECT_FALSE(cst.IsConversionNeeded(stereo16));

    cst.SetSampleRateSettings(true, 48000, 50.0, true);
    EXPECT_EQ(cst.GetDescription(), u"48000 Hz, Source Channels, Source Bit Depth");
    EXPECT_EQ(cst.GetResultingFormat(stereo16).GetSampleRate(), 48000);
    cst.SetSampleRateSettings(false, 48000, 50.0, true);

    cst.SetChannelSettings(true, 4, 100.0, 100.0);
    EXPECT_EQ(cst.GetDescription(), u"Source Sample Rate, 4 Channels, Source Bit Depth");
    // For four channels the predicted format keeps the source's layout, yet a conversion counts as
    // needed, so IsConversionNeeded cannot be replaced by comparing the source with
    // GetResultingFormat.
    EXPECT_EQ(cst.GetResultingFormat(stereo16).GetChannelLayout(), stereo16.GetChannelLayout());
    EXPECT_TRUE(cst.IsConversionNeeded(stereo16));
    cst.SetChannelSettings(false, 2, 100.0, 100.0);

    const auto depth = [&](uint32_t bits, bool sameDepthDither) {
        cst.SetBitDepthSettings(true, bits, true, sameDepthDither, dsp::DitherPDF(1), dsp::DitherShaping(0), 16000.0,
                                24.0, dsp::DitherAdaptive(0), hbe::DitherDynamicAmountType(1));
    };
    // The source is already 16-bit, so a 16-bit target needs no run unless dithering at the same
    // depth is asked for; then a run is needed although the sample type stays the same.
    depth(16, false);
    EXPECT_FALSE(cst.IsConversionNeeded(stereo16));
    depth(16, true);
    EXPECT_TRUE(cst.IsConversionNeeded(stereo16));
    EXPECT_TRUE(cst.GetSettingsAsCSTParameters(stereo16).dither);
    // A depth of 20 goes up to the 24-bit type, and the parameters carry 24 rather than 20. A
    // depth of 0 keeps the source's own, 16 here.
    const struct {
        uint32_t bits;
        pliox::AudioSampleType type;
        int32_t parameterBits;
    } depths[] = {
        {20, pliox::kAudioSampleType_24Bit, 24},
        {32, pliox::kAudioSampleType_32BitFloat, 32},
        {8, pliox::kAudioSampleType_8Bit, 8},
        {0, pliox::kAudioSampleType_16Bit, 16},
    };
    for (const auto& d : depths) {
        depth(d.bits, false);
        EXPECT_EQ(cst.GetResultingFormat(stereo16).GetSampleType(), d.type) << d.bits;
        EXPECT_EQ(cst.GetSettingsAsCSTParameters(stereo16).targetBitDepth, d.parameterBits) << d.bits;
    }
    depth(24, false);
    EXPECT_EQ(cst.GetDescription(), u"Source Sample Rate, Source Channels, 24-bit");
}

TEST_F(EditingSteps, TheConversionPresetIsAllOrNothing)
{
    app::ConvertSampleTypeBatchAction cst;
    cst.SetSampleRateSettings(true, 22050, 80.0, false);
    cst.SetChannelSettings(true, 1, 60.0, 40.0);
    PropList list;
    cst.SaveSettingsAsPropList(list);
    app::ConvertSampleTypeBatchAction copy;
    ASSERT_TRUE(copy.LoadSettingsFromPropList(list));
    EXPECT_EQ(copy.GetDescription(), cst.GetDescription());

    // The rate and channel parts of the saved list are on and intact, so "Same as Source" after a
    // refusal shows that neither was applied. The missing dither key refuses the preset even
    // though the bit-depth part was never switched on.
    const struct {
        const char* what;
        std::function<void(zvaudiofilterhost::PresetData&)> damage;
    } refused[] = {
        {"type 0", [](auto& p) { p.SetPresetType(0); }},
        {"version 2.0", [](auto& p) { p.SetVersion(2.0f); }},
        {"a missing key", [](auto& p) { p.GetCustomDataSection()->RemoveValue("DitherStrength"); }},
    };
    for (const auto& c : refused) {
        PropList damaged = list;
        zvaudiofilterhost::PresetData preset(damaged);
        c.damage(preset);
        app::ConvertSampleTypeBatchAction untouched;
        EXPECT_FALSE(untouched.LoadSettingsFromPreset(preset)) << c.what;
        EXPECT_EQ(untouched.GetDescription(), u"Same as Source") << c.what;
    }
    cst.SaveSettingsToPrefs();
    app::ConvertSampleTypeBatchAction fromPrefs;
    ASSERT_TRUE(fromPrefs.LoadSettingsFromPrefs());
    EXPECT_EQ(fromPrefs.GetDescription(), u"22050 Hz, Mono, Source Bit Depth");
}

TEST_F(EditingSteps, AConversionRunGivesTheFormatItPredicted)
{
    const WaveDocumentPtr document = Make(48000);
    app::ConvertSampleTypeBatchAction cst;
    cst.SetSampleRateSettings(true, 44100, 50.0, true);
    cst.SetChannelSettings(true, 1, 100.0, 100.0);
    cst.SetBitDepthSettings(true, 20, false, false, dsp::DitherPDF(1), dsp::DitherShaping(0), 16000.0, 24.0,
                            dsp::DitherAdaptive(0), hbe::DitherDynamicAmountType(1));
    hbe::AudioFormat before;
    document->GetWaveAsset()->GetAudioFormat(before);
    // The prediction is taken before the run, because the run changes the document's own format
    // and a later call would start from the converted one.
    const hbe::AudioFormat predicted = cst.GetResultingFormat(before);
    ASSERT_TRUE(cst.ExecuteOnDocument(document));
    Settle();
    hbe::AudioFormat after;
    document->GetWaveAsset()->GetAudioFormat(after);
    EXPECT_EQ(after.GetSampleRate(), 44100);
    EXPECT_EQ(after.GetChannelCount(), 1);
    EXPECT_EQ(after.GetSampleType(), pliox::kAudioSampleType_24Bit);
    EXPECT_EQ(after.GetSampleType(), predicted.GetSampleType());
    // 44100 / 48000 is 147 / 160, so 48000 frames become 44100; one frame either way is allowed
    // for rounding at the ends.
    EXPECT_NEAR(double(document->GetWaveAsset()->GetAudioSourceSequence(false)->GetDuration()), 48000.0 * 147 / 160, 1.0);

    // A rate no reader takes never reaches the conversion.
    cst.SetSampleRateSettings(true, 2000000, 50.0, true);
    EXPECT_FALSE(cst.ExecuteOnDocument(document));
}

TEST_F(EditingSteps, FormatsOfSeveralDocumentsCollapse)
{
    app::ConvertSampleTypeBatchAction cst;
    cst.SetChannelSettings(true, 1, 100.0, 100.0);
    bool anyRateKept = true;
    // Rate and depth follow the source and channels go to one: the first two documents both become
    // mono at 48000 Hz and the third mono at 44100 Hz, which leaves two formats. The flag starts
    // true so that the false below must have been written by the call.
    const auto formats = app::GetAudioFormatsForDocs({Make(100, 2, 48000), Make(100, 1, 48000), Make(100, 2, 44100)},
                                                     cst, true, anyRateKept);
    EXPECT_EQ(formats.size(), 2u) << "two mono 48 kHz formats are one";
    EXPECT_FALSE(anyRateKept);
    // Both flags start true to show that a null document clears them as well as giving a default
    // format.
    bool referenced = true, rateKept = true;
    EXPECT_EQ(app::GetAudioFormatForDoc(nullptr, cst, true, referenced, rateKept), hbe::AudioFormat());
    EXPECT_FALSE(referenced || rateKept);
}

} // namespace
