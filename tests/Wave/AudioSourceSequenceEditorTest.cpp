// The sequence editor: what each of its actions is (class, name, history type), which of them
// crossfade their edges, and how a crop is put together from deletes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/AudioSourceChannelEditor.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/ConvertSampleTypeAction.h"
#include "Wave/DeleteAction.h"
#include "Wave/PasteAction.h"
#include "Wave/RecordAction.h"
#include "Wave/ReinterpretSampleRateAction.h"
#include "Wave/ReplaceAudioAction.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "zvundo/MultiAction.h"

namespace {

namespace asa = app::AudioSourceSequence;
using app::AudioSourceSequenceEditor;
using hbe::AudioSelection;
using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;
using Audio = std::vector<std::vector<float>>;

// Builds short sequences in which every sample can be told apart, asks the editor for actions on
// them, and compares the samples read back around each edit. The editor's Create calls only return
// an action; the audio changes when a test calls Redo, which leaves room to take a snapshot first.
// The fixture brings the application settings up around each test, because the crossfade
// preferences are kept there. Tests make their own sequences, so an edit in one case cannot shift
// the positions used in the next.
constexpr int kRate = 44100;

// Channel c, sample i: a value of its own, so a moved sample shows.
float Tag(int c, int64_t i) { return float(c * 100000 + i) / 1048576.0f; }

SequencePtr MakeSequence(int channels, int64_t length)
{
    std::vector<std::vector<float>> data(static_cast<size_t>(channels));
    std::vector<const float*> pointers;
    for (int c = 0; c < channels; ++c) {
        // Tag divides a whole number by 2 to the 20th, which float holds exactly below 2 to the
        // 24th, so the tests can compare with == and no tolerance. Channels stay distinct up to
        // 100000 samples: at length 4000, channel 0 ends at 3999 and channel 1 starts at 100000
        // before the division.
        for (int64_t i = 0; i < length; ++i)
            data[size_t(c)].push_back(Tag(c, i));
        // The pointer is taken only once this channel is full, since a later push_back could move
        // its storage. The outer vector has its final size from the start.
        pointers.push_back(data[size_t(c)].data());
    }
    SequencePtr sequence =
        hbe::AudioSourceSequence::CreateEmpty(u"s", hbe::AudioFormat::CreateDefaultAudioFormat(channels, kRate));
    sequence->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, length, channels, pointers.data(), kRate), false);
    return sequence;
}

// A constant on every channel named, placed at start.
AudioSelection Constant(const std::vector<unsigned>& channels, int64_t start, int64_t length, float value)
{
    AudioSelection audio;
    const std::vector<float> samples(static_cast<size_t>(length), value);
    const float* pointer = samples.data();
    // Each pass builds a one-channel selection from the same buffer and files its only entry, [0],
    // under the wanted channel number. {0, 1} at 1000 with length 500 gives two entries, both
    // covering 1000 up to 1500.
    for (unsigned c : channels)
        audio[c] = hbe::CreateAudioSelectionFromBuffers(start, length, 1, &pointer, kRate)[0];
    return audio;
}

Audio Read(const hbe::AudioSourceSequence& sequence)
{
    // The size comes from the sequence at the time of the call, so comparing two results also
    // catches a change of channel count or duration, not just of sample values.
    Audio audio(static_cast<size_t>(sequence.GetChannelCount()), std::vector<float>(size_t(sequence.GetDuration())));
    std::vector<float*> pointers;
    for (auto& channel : audio)
        pointers.push_back(channel.data());
    sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), pointers.data(), false);
    return audio;
}

class SequenceEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    }
    void TearDown() override
    {
        app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    }
};

// The pointer form of dynamic_cast gives null on a mismatch, so a wrong class or a null action
// yields false instead of an exception. A class derived from T also passes.
template <typename T>
bool Is(const zvundo::ActionPtr& action)
{
    return dynamic_cast<const T*>(action.get()) != nullptr;
}

// Table driven: each row builds one action and states its expected class, name and type. No action
// is performed, and the audio is compared once at the end to show that building alone edits
// nothing.
TEST_F(SequenceEditor, EveryActionHasItsClassNameAndHistoryType)
{
    const SequencePtr sequence = MakeSequence(2, 4000);
    const AudioSourceSequenceEditor editor(sequence);
    const AudioSelection audio = Constant({0, 1}, 1000, 500, 0.5f);
    const hbe::AudioSourceChannelGroup both = sequence->GetAudioSourceChannelGroup(std::vector<bool>{true, true});
    const hbe::AudioFormat format = sequence->GetAudioFormat();

    struct Row {
        const char* operation;
        // Construction is deferred to the loop, so a failure is reported under its row's trace.
        // The lambdas capture the locals by reference and must not outlive this test.
        std::function<zvundo::ActionPtr()> make;
        std::function<bool(const zvundo::ActionPtr&)> isClass;
        std::u16string name;
        std::u16string type;
    };
    const auto replace = &Is<asa::ReplaceAudioAction>;
    // Arguments decide some results: the flag of the fade picks Fade In or Fade Out, a last
    // argument of true turns an offline process into a PasteAction of type A;Paste, and an empty
    // paste name falls back to Paste Audio. Many rows share ReplaceAudioAction, so there only the
    // name and type tell the operations apart.
    const Row rows[] = {
        {"ApplyAudioEffectsRack", [&] { return editor.CreateApplyAudioEffectsRackAction(1000, 500, audio); }, replace,
         u"Apply Effects Rack", u"A;Effects"},
        {"ApplyAudioFade in", [&] { return editor.CreateApplyAudioFadeAction(true, 1000, 500, audio); }, replace,
         u"Fade In", u"A;FadeIn"},
        {"ApplyAudioFade out", [&] { return editor.CreateApplyAudioFadeAction(false, 1000, 500, audio); }, replace,
         u"Fade Out", u"A;FadeOut"},
        {"AudioFilter", [&] { return editor.CreateAudioFilterAction(u"Echo", 1000, 500, audio); }, replace, u"Echo",
         u"A;Effects"},
        {"ConvertSampleType",
         [&] { return editor.CreateConvertSampleTypeAction(4000, 4000, format, format, audio, u"Convert"); },
         &Is<asa::ConvertSampleTypeAction>, u"Convert", u"A;Dialog"},
        {"Crop", [&] { return editor.CreateCropAction(both, 1000, 500); }, &Is<zvundo::MultiAction>, u"Crop Audio",
         u"A;Crop"},
        {"Cut", [&] { return editor.CreateCutAction(both, 1000, 500); }, &Is<asa::DeleteAction>, u"Cut Audio", u"A;Cut"},
        {"Delete", [&] { return editor.CreateDeleteAction(both, 1000, 500); }, &Is<asa::DeleteAction>, u"Delete Audio",
         u"A;Delete"},
        {"InsertSilence", [&] { return editor.CreateInsertSilenceAction(1000, 0, 500, audio); }, replace,
         u"Insert Silence", u"A;Open"},
        {"Invert", [&] { return editor.CreateInvertAction(1000, 500, audio); }, replace, u"Invert", u"A;Open"},
        {"MixPaste", [&] { return editor.CreateMixPasteAction(1000, 500, 500, audio); }, replace, u"Mix Paste",
         u"A;MixPaste"},
        {"NoiseReduction", [&] { return editor.CreateNoiseReductionAction(1000, 500, audio); }, replace,
         u"Noise Reduction", u"A;NoiseReduction"},
        {"Normalize", [&] { return editor.CreateNormalizeAction(1000, 500, audio); }, replace, u"Normalize",
         u"A;Normalize"},
        {"OfflineProcess", [&] { return editor.CreateOfflineProcessAction(u"Stretch", 1000, 500, 700, audio, false); },
         replace, u"Stretch", u"A;Effects"},
        {"OfflineProcess inserting",
         [&] { return editor.CreateOfflineProcessAction(u"Generate", 1000, 0, 500, audio, true); },
         &Is<asa::PasteAction>, u"Generate", u"A;Paste"},
        {"Paste", [&] { return editor.CreatePasteAction(1000, 0, audio, u"Paste Special"); }, &Is<asa::PasteAction>,
         u"Paste Special", u"A;Paste"},
        {"Paste unnamed", [&] { return editor.CreatePasteAction(1000, 0, audio, u""); }, &Is<asa::PasteAction>,
         u"Paste Audio", u"A;Paste"},
        {"Record", [&] { return editor.CreateRecordAction(1000, 500, AudioSelection()); }, &Is<asa::RecordAction>,
         u"Record", u"A;Record"},
        {"ReinterpretSampleRate", [&] { return editor.CreateReinterpretSampleRateAction(u"Interpret", 22050); },
         &Is<asa::ReinterpretSampleRateAction>, u"Interpret", u"A;Dialog"},
        {"RenderProcessor",
         [&] { return editor.CreateRenderProcessorAction(u"Process", 1000, 500, audio, true, nullptr); }, replace,
         u"Process", u"A;Effects"},
        {"Repair", [&] { return editor.CreateRepairAction(1000, 500, audio); }, replace, u"Auto Heal", u"A;Heal"},
        {"Reverse", [&] { return editor.CreateReverseAction(1000, 500, audio); }, replace, u"Reverse", u"A;Open"},
        {"Silence", [&] { return editor.CreateSilenceAction(1000, 500, audio); }, replace, u"Silence", u"A;Open"},
        {"SpecEdit", [&] { return editor.CreateSpecEditAction(1000, 500, audio); }, replace, u"Silence Frequencies",
         u"A;SilenceFreq"},
    };
    const Audio before = Read(*sequence);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const zvundo::ActionPtr action = row.make();
        // An assertion rather than an expectation, because the checks below dereference the
        // action.
        ASSERT_TRUE(action);
        EXPECT_TRUE(row.isClass(action));
        EXPECT_EQ(action->GetActionString(), row.name);
        EXPECT_EQ(action->GetActionType(), row.type);
        EXPECT_FALSE(action->IsDone()) << "built, not performed";
    }
    EXPECT_EQ(Read(*sequence), before);
}

TEST_F(SequenceEditor, ARenderProcessorActionCarriesItsBlob)
{
    struct Blob : zvcore::utility::RefCountedObject {};
    const boost::intrusive_ptr<Blob> blob(new Blob);
    // The editor is a temporary released at the end of this statement, so the action is examined
    // after its maker is gone. The audio is empty because only the blob matters here.
    const zvundo::ActionPtr action = AudioSourceSequenceEditor::Create(MakeSequence(1, 100))
                                         ->CreateRenderProcessorAction(u"Process", 0, 10, AudioSelection(), false, blob);
    auto* replace = dynamic_cast<asa::ReplaceAudioAction*>(action.get());
    ASSERT_TRUE(replace);
    // Compares pointers: the action must hand back the very same object, not an equal one.
    EXPECT_EQ(replace->GetParameterBlob(), blob);
}

// A crossfade is detected indirectly: the action's result is set against a plain replacement of
// the same range with the same audio, and any sample that differs must come from blending. The
// crossfade preferences are left as the fixture loaded them.
TEST_F(SequenceEditor, CrossfadesShowInTheSamplesOfTheKindsThatBuildThem)
{
    struct Row {
        const char* operation;
        // The editor is a parameter, not a capture, because each row runs on a fresh sequence.
        std::function<zvundo::ActionPtr(const AudioSourceSequenceEditor&, const AudioSelection&)> make;
        bool crossfades;
    };
    const Row rows[] = {
        {"Invert", [](const auto& e, const auto& a) { return e.CreateInvertAction(1000, 1000, a); }, true},
        {"Repair", [](const auto& e, const auto& a) { return e.CreateRepairAction(1000, 1000, a); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const SequencePtr sequence = MakeSequence(1, 4000);
        const AudioSelection audio = Constant({0}, 1000, 1000, 0.5f);
        // The same swap without any crossfade.
        const SequencePtr plain = MakeSequence(1, 4000);
        // The second argument is where the range ends, while the actions above take a length:
        // start 1000 with length 1000 becomes 1000 to 2000.
        plain->ReplaceAudio(1000, 2000, audio);

        row.make(AudioSourceSequenceEditor(sequence), audio)->Redo();
        const Audio got = Read(*sequence), expected = Read(*plain);
        // Equal lengths must be established first, as the loop indexes both vectors with one
        // counter.
        ASSERT_EQ(got[0].size(), expected[0].size());
        int differing = 0;
        for (size_t i = 0; i < got[0].size(); ++i)
            differing += got[0][i] != expected[0][i];
        if (row.crossfades)
            EXPECT_GT(differing, 0) << "the edges are blended";
        else
            EXPECT_EQ(differing, 0);
    }
}

TEST_F(SequenceEditor, CropKeepsTheRangeAndDeletesTheRest)
{
    constexpr int64_t N = 4000;
    // The channel group is looked up from the sequence being cropped, so every case needs its own
    // call.
    auto all = [](const SequencePtr& s) { return s->GetAudioSourceChannelGroup(std::vector<bool>{true, true}); };
    auto first = [](const SequencePtr& s) { return s->GetAudioSourceChannelGroup(std::vector<bool>{true, false}); };

    // Nothing to crop: one delete of nothing, which leaves the audio alone. Past the end, not even
    // the crop's history type is set.
    struct Nothing {
        const char* name;
        int64_t start, length;
        const char16_t* type;
    };
    // With N at 4000, the first row spans everything, the second would end at 5000, and the third
    // starts at the end with no length. All three still return a compound holding one action, so
    // callers get no null here.
    for (const Nothing& row : {Nothing{"the whole sequence", 0, N, u"A;Crop"}, Nothing{"past the end", 1000, N, u""},
                               Nothing{"from the end", N, 0, u""}}) {
        SCOPED_TRACE(row.name);
        const SequencePtr sequence = MakeSequence(2, N);
        const Audio before = Read(*sequence);
        const zvundo::ActionPtr action = AudioSourceSequenceEditor(sequence).CreateCropAction(all(sequence), row.start,
                                                                                                row.length);
        auto* crop = dynamic_cast<zvundo::MultiAction*>(action.get());
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->size(), 1u);
        EXPECT_EQ(crop->GetActionType(), row.type);
        action->Redo();
        EXPECT_EQ(Read(*sequence), before);
    }

    // Both crossfades go off before the exact comparisons below, since blended edges would change
    // samples next to the cuts. The cases above delete nothing and do not need this.
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_CrossfadeDeletesAndCuts,
                                                   false, nullptr, app::ApplicationSettings::ApplicationSettingsFile);
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_CrossfadeEdits, false,
                                                   nullptr, app::ApplicationSettings::ApplicationSettingsFile);
    // On every channel only the range is left, and undo brings the rest back.
    {
        const SequencePtr sequence = MakeSequence(2, N);
        const Audio before = Read(*sequence);
        const zvundo::ActionPtr crop = AudioSourceSequenceEditor(sequence).CreateCropAction(all(sequence), 1000, 500);
        crop->Redo();
        // The head of 1000 and the tail of 2500 are removed from 4000, leaving 500. Old samples
        // 1000 to 1499 now sit at 0 to 499.
        ASSERT_EQ(sequence->GetDuration(), 500);
        const Audio after = Read(*sequence);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(after[size_t(c)], std::vector<float>(before[size_t(c)].begin() + 1000,
                                                           before[size_t(c)].begin() + 1500));
        crop->Undo();
        EXPECT_EQ(Read(*sequence), before);
    }
    // On some channels the head and the tail become silence where they lie; the rest stays.
    {
        const SequencePtr sequence = MakeSequence(2, N);
        const Audio before = Read(*sequence);
        const zvundo::ActionPtr crop = AudioSourceSequenceEditor(sequence).CreateCropAction(first(sequence), 1000, 500);
        // The two parts are the head, 0 up to 1000, and the tail, 1500 up to 4000. The reference
        // cast throws if the action is not a compound.
        EXPECT_EQ(dynamic_cast<zvundo::MultiAction&>(*crop).size(), 2u);
        crop->Redo();
        // The length must hold because the unselected channel keeps all its samples; shortening
        // one channel alone would put the two out of step.
        ASSERT_EQ(sequence->GetDuration(), N);
        const Audio after = Read(*sequence);
        for (int64_t i = 0; i < N; ++i) {
            // The range is half open: sample 1499 keeps its value and sample 1500 is silent.
            const bool kept = i >= 1000 && i < 1500;
            ASSERT_EQ(after[0][size_t(i)], kept ? before[0][size_t(i)] : 0.0f) << i;
        }
        EXPECT_EQ(after[1], before[1]);
    }
}

TEST_F(SequenceEditor, ACopyWorksOnTheSameSequence)
{
    const SequencePtr sequence = MakeSequence(1, 4000);
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
    const AudioSourceSequenceEditor copy(*editor);
    // Counted after the copy exists, so both editors' holds are included. The action made below is
    // a temporary, and once it is gone the count must return to this value.
    const int32_t before = sequence->RefCount();
    // Far enough from the edges that their crossfades do not reach the sample looked at.
    copy.CreateSilenceAction(1000, 2000, Constant({0}, 1000, 2000, 0.0f))->Redo();
    // Sample 2000 lies in the middle of the silenced 1000 to 3000 and was not zero before, so a
    // zero proves that the copy edited the original's sequence.
    EXPECT_EQ(Read(*sequence)[0][2000], 0.0f);
    EXPECT_EQ(sequence->RefCount(), before);

    const auto channel = sequence->GetAudioSourceChannel(0);
    const int32_t channelRefs = channel->RefCount();
    {
        const auto channelEditor = app::AudioSourceChannelEditor::Create(channel);
        const app::AudioSourceChannelEditor channelCopy(*channelEditor);
        // One reference for the editor and one for its copy; both must be given back when the
        // scope closes.
        EXPECT_EQ(channel->RefCount(), channelRefs + 2);
    }
    EXPECT_EQ(channel->RefCount(), channelRefs);
}

} // namespace
