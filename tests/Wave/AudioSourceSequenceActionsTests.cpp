/*
 * Runs the wave edit actions on small generated sequences through Redo and Undo and compares the
 * audio sample for sample. MakeSequence builds the starting audio, Clip the audio to put in, and
 * Read copies a sequence out for comparison. A table test drives many edits through the same redo
 * and undo passes; the tests after it pin down fade lengths, positions at the edges, recording,
 * sample rates and parameter blobs. Crossfade lengths come from the application settings, a store
 * shared between tests, so the fixture starts it before each test and puts the crossfade values
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/ConvertSampleTypeAction.h"
#include "Wave/DeleteAction.h"
#include "Wave/MultipleDeleteAction.h"
#include "Wave/PasteAction.h"
#include "Wave/RecordAction.h"
#include "Wave/ReinterpretSampleRateAction.h"
#include "Wave/ReplaceAudioAction.h"
#include "hbe/AudioSourceSequence.h"

namespace asa = app::AudioSourceSequence;
using hbe::AudioSelection;
using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;

namespace {

using Audio = std::vector<std::vector<float>>;

// Channel c, sample i: a distinct value, so a misplaced sample always shows.
float Tag(int c, int64_t i) { return float(c * 100000 + i) / 1048576.0f; }

// Fills each channel with Tag values, so sample 5 of channel 1 is 100005 / 1048576. Channels stay
// distinct up to 100000 samples; beyond that, channel 0 would run into channel 1's values. A
// length of 0 adds no audio and leaves an empty sequence with its format set.
SequencePtr MakeSequence(int channels, int64_t length, int rate = 44100)
{
    std::vector<std::vector<float>> data(static_cast<size_t>(channels));
    std::vector<const float*> ptrs;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < length; ++i)
            data[size_t(c)].push_back(Tag(c, i));
        // The pointer is taken once this channel's vector is full, because a later push_back could
        // move its data. The outer vector is sized up front, so the inner ones stay in place.
        ptrs.push_back(data[size_t(c)].data());
    }
    auto seq = hbe::AudioSourceSequence::CreateEmpty(u"t", hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate));
    if (length > 0)
        seq->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, length, channels, ptrs.data(), rate), false);
    return seq;
}

// New audio for the given channels: a constant per channel, at start.
AudioSelection Clip(const std::vector<unsigned>& channels, int64_t start, int64_t length, float value = 0.75f)
{
    AudioSelection sel;
    for (unsigned c : channels) {
        // Channels 0, 1 and 2 get 0.75, 0.625 and 0.5 by default, so audio put into the wrong
        // channel shows.
        std::vector<float> v(static_cast<size_t>(length), value - 0.125f * float(c));
        const float* p = v.data();
        // Each buffer is made as a one-channel selection, and its entry 0 is then stored under the
        // real channel number. This allows gaps, such as a clip for channels 0 and 2 only.
        sel[c] = hbe::CreateAudioSelectionFromBuffers(start, length, 1, &p, 44100)[0];
    }
    return sel;
}

Audio Read(const hbe::AudioSourceSequence& seq)
{
    // The buffers get their full size here because GetAudioData writes through the raw pointers
    // collected below.
    Audio audio(static_cast<size_t>(seq.GetChannelCount()), std::vector<float>(size_t(seq.GetDuration())));
    std::vector<float*> ptrs;
    for (auto& ch : audio)
        ptrs.push_back(ch.data());
    seq.GetAudioData(0, seq.GetDuration(), seq.GetChannelCount(), ptrs.data(), false);
    return audio;
}

// First and last index where two channels differ; {-1, -1} when they are equal.
std::pair<int64_t, int64_t> Differences(const std::vector<float>& a, const std::vector<float>& b)
{
    int64_t first = -1, last = -1;
    // Only the common length is compared, so a difference in length does not show in the result.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) {
            if (first < 0)
                first = int64_t(i);
            last = int64_t(i);
        }
    return {first, last};
}

class SequenceActions : public ::testing::Test {
protected:
    // The settings store is usable only between its Initialize and Terminate; nothing is read or
    // written to disk here.
    void SetUp() override
    {
        app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    }
    void TearDown() override
    {
        // CrossfadeLengthsFollowTheSettings reads these defaults without setting them, so they are
        // put back here, and before Terminate, after which the store can't be used.
        SetCrossfades(true, 5.0, true, 2.0);
        app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    }
    // Sets the two crossfade settings apart from each other: one switch and length in milliseconds
    // for edits, one for deletes and cuts.
    static void SetCrossfades(bool edits, double editMs, bool deletes, double deleteMs)
    {
        auto& s = app::ApplicationSettings::Get();
        const auto file = app::ApplicationSettings::ApplicationSettingsFile;
        s.SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_CrossfadeEdits, edits, nullptr, file);
        s.SetValue<double>(app::kSection_RootPrefsData, app::kPref_Data_CrossfadeEdits_Amount, editMs, nullptr, file);
        s.SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_CrossfadeDeletesAndCuts, deletes, nullptr, file);
        s.SetValue<double>(app::kSection_RootPrefsData, app::kPref_Data_CrossfadeDeletesAndCuts_Amount, deleteMs,
                           nullptr, file);
    }
};

struct RoundTrip {
    const char* name;
    int channels;
    int64_t length;
    bool crossfades;
    // A factory instead of a finished action, because each case needs its own sequence, made in
    // the loop after the crossfade settings are in place.
    std::function<zvundo::ActionPtr(const SequencePtr&)> make;
    int64_t durationAfter; // expected duration after the first redo
};

} // namespace

// redo / undo / redo / undo: undo restores the original sample for sample, and every redo gives
// the same result as the first.
TEST_F(SequenceActions, RedoUndoRedoRestoresTheAudioExactly)
{
    const int64_t N = 5000;
    // The expected durations follow from the edit. A paste on all channels gives N minus the
    // replaced length plus the clip's: 600 samples over 100 give N + 500.
    const RoundTrip cases[] = {
        {"paste inserted, crossfaded edges", 2, N, true,
         [](const SequencePtr& s) { return new asa::PasteAction(s, 1000, 0, Clip({0, 1}, 0, 700), u"Paste"); }, N + 700},
        {"paste over the same length", 2, N, true,
         [](const SequencePtr& s) { return new asa::PasteAction(s, 1000, 700, Clip({0, 1}, 0, 700), u"Paste"); }, N},
        {"paste replacing a shorter range", 2, N, true,
         [](const SequencePtr& s) { return new asa::PasteAction(s, 10, 100, Clip({0, 1}, 0, 600), u"Paste"); },
         N + 500},
        {"paste without crossfades", 2, N, false,
         [](const SequencePtr& s) { return new asa::PasteAction(s, 1000, 0, Clip({0, 1}, 0, 700), u"Paste"); }, N + 700},
        {"paste into one channel past the end", 2, N, true,
         [](const SequencePtr& s) { return new asa::PasteAction(s, N - 100, 0, Clip({1}, 0, 400), u"Paste"); }, N + 300},
        {"paste of an empty clip", 2, N, true,
         [](const SequencePtr& s) { return new asa::PasteAction(s, 100, 50, AudioSelection{}, u"Paste"); }, N},
        {"replace: insert", 2, N, true,
         [](const SequencePtr& s) {
             // The numbers after the sequence are the position, the length replaced and the new
             // length. Here 0 samples become 900, so the duration grows by 900; the removal below
             // turns 900 into 0.
             return new asa::ReplaceAudioAction(u"R", u"A;Open", s, 300, 0, 900, Clip({0, 1}, 300, 900), true);
         },
         N + 900},
        {"replace: removal", 2, N, true,
         [](const SequencePtr& s) {
             // Rendered to nothing: an entry of length 0 for every channel.
             AudioSelection nothing{{0, hbe::AudioSourceChannelSelectionInfo(300, 44100, {})},
                                    {1, hbe::AudioSourceChannelSelectionInfo(300, 44100, {})}};
             return new asa::ReplaceAudioAction(u"R", u"A;Open", s, 300, 900, 0, nothing, true);
         },
         N - 900},
        {"replace: a range by rendered audio", 2, N, true,
         [](const SequencePtr& s) {
             return new asa::ReplaceAudioAction(u"R", u"A;Effects", s, 300, 900, 1200, Clip({0, 1}, 300, 1200), true);
         },
         N + 300},
        {"replace: without crossfade", 2, N, false,
         [](const SequencePtr& s) {
             return new asa::ReplaceAudioAction(u"R", u"A;Effects", s, 300, 900, 900, Clip({0, 1}, 300, 900), false);
         },
         N},
        {"replace: some channels", 3, N, true,
         [](const SequencePtr& s) {
             // The range 4000 to 5500 runs past the end at 5000, so the sequence grows by 500
             // although the old and new lengths are equal. Channel 1 is not in the clip.
             return new asa::ReplaceAudioAction(u"R", u"A;Effects", s, 4000, 1500, 1500, Clip({0, 2}, 4000, 1500),
                                                true);
         },
         N + 500},
        {"delete on all channels, crossfaded join", 2, N, true,
         [](const SequencePtr& s) { return new asa::DeleteAction({0, 1}, s, 1000, 500, u"Delete", u"A;Delete"); },
         N - 500},
        {"delete on all channels without crossfade", 2, N, false,
         [](const SequencePtr& s) { return new asa::DeleteAction({0, 1}, s, 1000, 500, u"Delete", u"A;Delete"); },
         N - 500},
        {"delete at the very start", 1, N, true,
         [](const SequencePtr& s) { return new asa::DeleteAction({0}, s, 0, 500, u"Delete", u"A;Delete"); }, N - 500},
        {"delete on some channels, faded silence", 3, N, true,
         [](const SequencePtr& s) { return new asa::DeleteAction({1}, s, 1000, 500, u"Delete", u"A;Delete"); }, N},
        {"two deletes as one step", 2, N, true,
         [](const SequencePtr& s) {
             // Listing the later range first keeps both positions valid when the deletes run in
             // the order added. Cutting 100 samples at 1000 first would move original sample 3000
             // to 2900.
             boost::intrusive_ptr<asa::MultipleDeleteAction> m(new asa::MultipleDeleteAction(u"Delete"));
             m->AddAction(new asa::DeleteAction({0, 1}, s, 3000, 100, u"Delete", u"A;Delete"));
             m->AddAction(new asa::DeleteAction({0, 1}, s, 1000, 100, u"Delete", u"A;Delete"));
             return m;
         },
         N - 200},
        {"sample type conversion", 2, N, true,
         [](const SequencePtr& s) {
             // At half the rate, 5000 samples become 2500. The target is mono, so the clip holds
             // channel 0 only, and undo has to bring back the second channel as well as the old
             // rate and sample type.
             auto mono = hbe::AudioFormat::CreateDefaultAudioFormat(1, 22050);
             mono.SetSampleType(pliox::kAudioSampleType_16Bit);
             return new asa::ConvertSampleTypeAction(u"Convert", u"A;Dialog", s, 0, s->GetDuration(), 2500,
                                                     s->GetAudioFormat(), mono, Clip({0}, 0, 2500));
         },
         2500},
        {"reinterpreted sample rate", 2, N, true,
         [](const SequencePtr& s) { return new asa::ReinterpretSampleRateAction(u"Rate", u"A;Dialog", s, 48000); }, N},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Both branches set the values, since those of the previous case would otherwise still be
        // in force.
        if (tc.crossfades)
            SetCrossfades(true, 5.0, true, 2.0);
        else
            SetCrossfades(false, 5.0, false, 2.0);
        SequencePtr seq = MakeSequence(tc.channels, tc.length);
        const hbe::AudioFormat format = seq->GetAudioFormat();
        const Audio original = Read(*seq);
        zvundo::ActionPtr action = tc.make(seq);

        action->Redo();
        EXPECT_EQ(seq->GetDuration(), tc.durationAfter);
        const Audio after = Read(*seq);
        const hbe::AudioFormat formatAfter = seq->GetAudioFormat();
        // Only these two leave the samples as they were.
        const bool samplesKept = std::string(tc.name) == "paste of an empty clip" ||
                                 std::string(tc.name) == "reinterpreted sample rate";
        // Without this check, an action that did nothing at all could pass the undo comparisons
        // below.
        EXPECT_EQ(after == original, samplesKept);
        // The second pass catches an action whose first undo or redo used up or changed the audio
        // it had kept.
        for (int pass = 0; pass < 2; ++pass) {
            action->Undo();
            EXPECT_EQ(seq->GetAudioFormat(), format);
            EXPECT_EQ(Read(*seq), original);
            action->Redo();
            EXPECT_EQ(seq->GetAudioFormat(), formatAfter);
            EXPECT_EQ(Read(*seq), after);
        }
    }
}

TEST_F(SequenceActions, CrossfadeLengthsFollowTheSettings)
{
    // At 44100 Hz the delete default of 2.0 ms is 88 samples (44 on each side of the join).
    {
        auto seq = MakeSequence(1, 5000);
        auto plain = MakeSequence(1, 5000);
        // RemoveAudio takes a start and an end, DeleteAction a start and a length: 1000, 1500 and
        // 1000, 500 name the same range. This sequence is cut without an action, so any difference
        // between the two is the crossfade itself.
        plain->RemoveAudio(1000, 1500, true);
        asa::DeleteAction del({0}, seq, 1000, 500, u"Delete", u"A;Delete");
        del.Redo();
        auto [first, last] = Differences(Read(*seq)[0], Read(*plain)[0]);
        // The 88 changed samples run from 956 to 1043, which is why the last one is 43 and not 44
        // past the join.
        EXPECT_EQ(first, 1000 - 44);
        EXPECT_EQ(last, 1000 + 43);
    }
    // The edit default of 5.0 ms is 220 samples (220.5 truncated) at each edge of a paste.
    {
        auto seq = MakeSequence(1, 5000);
        auto plain = MakeSequence(1, 5000);
        plain->AddAudio(Clip({0}, 1000, 1000), false);
        // The clip starts at 0 here and at 1000 in the plain sequence, because the action moves
        // the clip to its own position while AddAudio uses the clip's start.
        asa::PasteAction paste(seq, 1000, 0, Clip({0}, 0, 1000), u"Paste");
        paste.Redo();
        const auto a = Read(*seq)[0], b = Read(*plain)[0];
        auto [first, last] = Differences(a, b);
        EXPECT_EQ(first, 1000);
        EXPECT_EQ(last, 1999);
        // The paste covers 1000 to 1999. With 220 faded samples at each edge, 1220 to 1779 must
        // match the plain insert, and -1 means no difference was found. Samples 1219 and 1780 are
        // the innermost faded ones.
        EXPECT_EQ(Differences(std::vector<float>(a.begin() + 1220, a.begin() + 1780),
                              std::vector<float>(b.begin() + 1220, b.begin() + 1780)).first, -1);
        EXPECT_NE(a[1219], b[1219]);
        EXPECT_NE(a[1780], b[1780]);
    }
    // Switched off, or an amount of 0: no crossfade at all.
    for (auto [on, amount] : {std::pair{false, 5.0}, std::pair{true, 0.0}}) {
        SetCrossfades(on, amount, on, amount);
        auto seq = MakeSequence(1, 5000);
        auto plain = MakeSequence(1, 5000);
        plain->AddAudio(Clip({0}, 1000, 1000), false);
        asa::PasteAction(seq, 1000, 0, Clip({0}, 0, 1000), u"Paste").Redo();
        EXPECT_EQ(Read(*seq), Read(*plain));
        auto seq2 = MakeSequence(1, 5000);
        plain = MakeSequence(1, 5000);
        plain->RemoveAudio(1000, 1500, true);
        asa::DeleteAction(std::vector<int>{0}, seq2, 1000, 500, u"Delete", u"A;Delete").Redo();
        EXPECT_EQ(Read(*seq2), Read(*plain));
    }
}

TEST_F(SequenceActions, PasteEdges)
{
    SetCrossfades(false, 5.0, false, 2.0);
    // An inserted paste's undo removes exactly the pasted length at the position.
    auto seq = MakeSequence(2, 1000);
    // The clip's own start of 77 is neither 0 nor the paste position, so a paste that kept it
    // would show.
    asa::PasteAction paste(seq, 400, 0, Clip({0, 1}, 77, 300), u"Paste");
    EXPECT_EQ(paste.GetActionType(), u"A;Paste");
    EXPECT_EQ(paste.GetActionString(), u"Paste");
    paste.Redo();
    EXPECT_EQ(seq->GetDuration(), 1300);
    EXPECT_EQ(Read(*seq)[1][400], 0.75f - 0.125f); // the clip's start moved to the position
    paste.Undo();
    // MakeSequence gives the same samples on each call, so a fresh sequence can serve as the
    // original.
    EXPECT_EQ(Read(*seq), Read(*MakeSequence(2, 1000)));

    // A partial paste past the end: undo cuts back to the initial duration first.
    auto seq2 = MakeSequence(2, 1000);
    asa::PasteAction partial(seq2, 900, 0, Clip({0}, 0, 300), u"Paste");
    partial.Redo();
    // The result is 1200, not 1300: a clip for only some of the channels writes over the audio
    // from 900 on instead of pushing the tail along. The same holds for the one-channel paste in
    // the table above.
    EXPECT_EQ(seq2->GetDuration(), 1200);
    EXPECT_EQ(Read(*seq2)[1][1100], 0.0f); // the other channel is padded
    partial.Undo();
    EXPECT_EQ(seq2->GetDuration(), 1000);
    EXPECT_EQ(Read(*seq2), Read(*MakeSequence(2, 1000)));
}

TEST_F(SequenceActions, DeleteEdges)
{
    // Edit crossfades stay on while delete crossfades are off. The delete on all channels must
    // then join without a fade, while the delete on one channel still fades, because its fades
    // follow the edit setting.
    SetCrossfades(true, 5.0, false, 2.0);
    // On all channels without the delete crossfade: exactly the deleted range comes back.
    auto seq = MakeSequence(2, 1000);
    // The channels are listed out of order on purpose: {1, 0} still counts as all channels, so the
    // range is cut out and not silenced.
    asa::DeleteAction del({1, 0}, seq, 100, 50, u"Delete", u"A;Delete");
    del.Redo();
    EXPECT_EQ(seq->GetDuration(), 950);
    // With samples 100 to 149 gone, index 100 holds what was sample 150.
    EXPECT_EQ(Read(*seq)[0][100], Tag(0, 150));
    del.Undo();
    EXPECT_EQ(Read(*seq), Read(*MakeSequence(2, 1000)));

    // On some channels: the duration stays, the range is silent apart from its fades, and the
    // other channels are untouched.
    auto seq2 = MakeSequence(2, 1000);
    asa::DeleteAction some({0}, seq2, 100, 600, u"Delete", u"A;Delete");
    some.Redo();
    EXPECT_EQ(seq2->GetDuration(), 1000);
    const Audio after = Read(*seq2);
    EXPECT_EQ(after[1], Read(*MakeSequence(2, 1000))[1]);
    // Both fades lie inside the deleted range 100 to 699. At 220 samples each, they leave 320 to
    // 479 fully silent.
    for (int64_t i = 100 + 220; i < 700 - 220; ++i)
        ASSERT_EQ(after[0][size_t(i)], 0.0f) << i;
    EXPECT_NE(after[0][100], 0.0f); // fading out
    EXPECT_NE(after[0][699], 0.0f); // fading in
}

TEST_F(SequenceActions, RecordUndoRemovesOrTrimsTheRecording)
{
    // The recording made the whole content.
    auto seq = MakeSequence(1, 0);
    seq->AddAudio(Clip({0}, 0, 500), false);
    // The audio goes into the sequence before the action is made, because the action describes a
    // recording that has already happened. The empty selection says there was no earlier audio to
    // write back.
    asa::RecordAction first(u"Record", u"A;Record", seq, 0, 500, AudioSelection{});
    first.Redo();
    EXPECT_EQ(seq->GetDuration(), 500); // the first redo changes nothing
    first.Undo();
    EXPECT_EQ(seq->GetDuration(), 0);
    // After an undo, the redo has to put the 500 samples back itself, unlike the first one.
    first.Redo();
    EXPECT_EQ(Read(*seq), Read(*[] {
                  auto s = MakeSequence(1, 0);
                  s->AddAudio(Clip({0}, 0, 500), false);
                  return s;
              }()));

    // Recorded over and past the end of shorter audio: undo writes it back and trims.
    auto seq2 = MakeSequence(2, 1000);
    AudioSelection before;
    // This copy must be taken before the next line overwrites samples 800 to 999, since undo
    // writes them back from it.
    seq2->CopyAllBlocksInTimeRange(before, 0, -1);
    // Passing true writes over the existing audio instead of inserting. Of the 700 samples, 200
    // replace old ones and 500 extend the sequence from 1000 to 1500.
    seq2->AddAudio(Clip({0, 1}, 800, 700), true);
    asa::RecordAction rec(u"Record", u"A;Record", seq2, 800, 700, before);
    rec.Redo();
    const Audio after = Read(*seq2);
    rec.Undo();
    EXPECT_EQ(Read(*seq2), Read(*MakeSequence(2, 1000)));
    rec.Redo();
    EXPECT_EQ(Read(*seq2), after);
}

TEST_F(SequenceActions, ReinterpretSampleRateEdges)
{
    auto seq = MakeSequence(2, 100);
    asa::ReinterpretSampleRateAction never(u"Rate", u"A;Dialog", seq, 22050);
    never.Undo(); // never redone: nothing to undo
    EXPECT_EQ(seq->GetSampleRate(), 44100);

    asa::ReinterpretSampleRateAction rate(u"Rate", u"A;Dialog", seq, 22050);
    rate.Redo();
    EXPECT_EQ(seq->GetSampleRate(), 22050);
    // Only the rate changes. The same 100 samples remain, so at half the rate they play for twice
    // as long.
    EXPECT_EQ(Read(*seq), Read(*MakeSequence(2, 100)));
    AudioSelection now;
    seq->CopyAllBlocksInTimeRange(now, 0, -1);
    // The audio entries carry a sample rate of their own, so it is checked apart from the
    // sequence's.
    EXPECT_EQ(now[0].GetSampleRate(), 22050);

    // With no audio to carry a rate, the change has to show in the sequence's format alone, and
    // undo has to restore it there.
    auto empty = MakeSequence(2, 0);
    asa::ReinterpretSampleRateAction onEmpty(u"Rate", u"A;Dialog", empty, 8000);
    onEmpty.Redo();
    EXPECT_EQ(empty->GetSampleRate(), 8000);
    EXPECT_EQ(empty->GetDuration(), 0);
    onEmpty.Undo();
    EXPECT_EQ(empty->GetSampleRate(), 44100);
}

TEST_F(SequenceActions, ParameterBlobsAndTypes)
{
    auto seq = MakeSequence(1, 10);
    struct Blob : zvcore::utility::RefCountedObject {};
    boost::intrusive_ptr<Blob> blob(new Blob);
    asa::MultipleDeleteAction multi(u"Delete Ranges");
    EXPECT_FALSE(multi.GetParameterBlob());
    multi.SetParameterBlob(blob);
    EXPECT_EQ(multi.GetParameterBlob().get(), blob.get());
    asa::ReplaceAudioAction replace(u"R", u"A;Effects", seq, 0, 1, 1, Clip({0}, 0, 1), false);
    replace.SetParameterBlob(blob);
    EXPECT_EQ(replace.GetParameterBlob().get(), blob.get());
    replace.SetParameterBlob(nullptr);
    // The two references are the local pointer and the one held by multi. Setting null made
    // replace give up its own; had it kept it, the count would be 3.
    EXPECT_EQ(blob->RefCount(), 2);
    EXPECT_EQ(replace.GetActionType(), u"A;Effects");
    EXPECT_EQ(multi.GetActionString(), u"Delete Ranges");
}
