/*
 * Runs edits on an AudioSourceSequence and repeats them on plain vectors of floats, one per
 * channel, then compares every sample of the two. The sequence comes from MakeSequence, new audio
 * from Constant and the comparison from ExpectSame, so a test mostly states an edit and its effect
 * on the vectors. Other tests count live blocks to show that copies share storage, record the
 * change signals, and walk through long series of pseudo-random edits. The last ones bring in a
 * second thread: copies may be read there, while edits of a sequence have to come from the
 * registered main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "AudioTestSignals.h"
#include "hbe/AudioSourceSequence.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/threads/Threads.h"

using namespace hbe;
using hbetest::MakeSequence;
using hbetest::Samples;
using hbetest::Tag;

namespace {

using Channels = std::vector<std::vector<float>>;

// The vector counterpart of MakeSequence: channel c holds Tag(c, 0) up to Tag(c, length - 1).
// Called with the same channel count and length, the two start out equal, so any later difference
// comes from the edit under test.
Channels Reference(int channels, int64_t length)
{
    Channels ref;
    for (int c = 0; c < channels; ++c)
        ref.push_back(hbetest::Ramp(c, 0, length));
    return ref;
}

// Compares shape first and content second. The ASSERT macros return from this helper only, not
// from the calling test, so a table of cases goes on after a mismatch and the scoped trace tells
// which case it was.
void ExpectSame(const AudioSourceSequence& seq, const Channels& ref)
{
    // Has to come before the loop: Samples indexes its result by channel without a check, so a
    // model with more channels than the sequence must stop here.
    ASSERT_EQ(seq.GetChannelCount(), int(ref.size()));
    for (size_t c = 0; c < ref.size(); ++c) {
        // The sequence has one duration for all its channels, so each vector of the model must
        // have that same length. A model edit that changes one channel's length has to pad the
        // others.
        ASSERT_EQ(seq.GetDuration(), int64_t(ref[c].size())) << "channel " << c;
        EXPECT_EQ(Samples(seq, int(c)), ref[c]) << "channel " << c;
    }
}

std::vector<float> Fill(int64_t n, float v) { return std::vector<float>(size_t(n), v); }

// One edit in two forms, which must describe the same change. The name goes into the failure
// trace.
struct EditCase {
    const char* name;
    std::function<void(AudioSourceSequence&)> edit;
    // Applied to vectors that still hold the unedited ramps, so positions here count in the audio
    // before the edit.
    std::function<void(Channels&)> expected;
};

} // namespace

// Each edit against a plain per-channel vector model of the same edit; lengths straddle the block
// size so cuts fall inside and across blocks.
TEST(AudioSourceSequence, EditsMatchAPlainSampleModel)
{
    // Two block lengths and 1000 samples more, so positions around B lie well inside the audio
    // with material on both sides.
    const int64_t N = AudioSourceBlock::kDefaultBlockLength * 2 + 1000;
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    // The lambdas keep references to N and B, which is fine because they are run before this test
    // returns.
    const EditCase cases[] = {
        {"insert in the middle of a block on all channels",
         [&](AudioSourceSequence& s) { s.AddAudio(hbetest::Constant({0, 1}, 100, 50, 7.0f), false); },
         [&](Channels& r) {
             for (int c = 0; c < 2; ++c) {
                 // Constant adds the channel index to its value: channel 0 gets 7.0 and channel 1
                 // gets 8.0. A mix-up of channels therefore shows as a wrong value.
                 auto v = Fill(50, 7.0f + c);
                 r[c].insert(r[c].begin() + 100, v.begin(), v.end());
             }
         }},
        {"overwrite across a block boundary",
         [&](AudioSourceSequence& s) { s.AddAudio(hbetest::Constant({0, 1}, B - 10, 20, 3.0f), true); },
         [&](Channels& r) {
             // The 20 samples run from B - 10 to B + 9, ten on each side of the block boundary.
             for (int c = 0; c < 2; ++c)
                 std::fill_n(r[c].begin() + (B - 10), 20, 3.0f + c);
         }},
        {"overwrite past the end lengthens",
         [&](AudioSourceSequence& s) { s.AddAudio(hbetest::Constant({0, 1}, N - 5, 10, 2.0f), true); },
         [&](Channels& r) {
             for (int c = 0; c < 2; ++c) {
                 // Five of the ten new samples replace old ones and five lie past the end. Cutting
                 // the model to N - 5 and appending all ten gives the resulting length N + 5.
                 r[c].resize(size_t(N - 5));
                 auto v = Fill(10, 2.0f + c);
                 r[c].insert(r[c].end(), v.begin(), v.end());
             }
         }},
        {"insert beyond the end is reached through silence",
         [&](AudioSourceSequence& s) { s.AddAudio(hbetest::Constant({0, 1}, N + 3, 2, 1.0f), false); },
         [&](Channels& r) {
             for (int c = 0; c < 2; ++c) {
                 // The audio ends at N and the new samples start at N + 3, so three zeros fill the
                 // gap and the duration becomes N + 5.
                 r[c].resize(size_t(N + 3), 0.0f);
                 r[c].push_back(1.0f + c);
                 r[c].push_back(1.0f + c);
             }
         }},
        {"insert on one channel pads the other at the end",
         [&](AudioSourceSequence& s) { s.AddAudio(hbetest::Constant({1}, 10, 5, 4.0f), false); },
         [&](Channels& r) {
             // 5.0 and not 4.0, because the selection names channel 1 and Constant adds that index
             // to the value.
             auto v = Fill(5, 5.0f);
             r[1].insert(r[1].begin() + 10, v.begin(), v.end());
             // Channel 1 grew by five samples. Channel 0 gets five zeros at its end, not at
             // position 10, so its own audio stays where it was.
             r[0].resize(r[0].size() + 5, 0.0f);
         }},
        {"ripple remove across blocks",
         [&](AudioSourceSequence& s) { s.RemoveAudio(B - 100, B + 100, true); },
         [&](Channels& r) {
             // The end of a range is exclusive: 200 samples go, from B - 100 to B + 99, and the
             // rest moves up.
             for (auto& ch : r)
                 ch.erase(ch.begin() + (B - 100), ch.begin() + (B + 100));
         }},
        {"remove without ripple leaves silence",
         [&](AudioSourceSequence& s) { s.RemoveAudio(5, 25, false); },
         [&](Channels& r) {
             // Samples 5 to 24 become zero and nothing moves, so the duration stays N.
             for (auto& ch : r)
                 std::fill_n(ch.begin() + 5, 20, 0.0f);
         }},
        {"remove from one channel without ripple keeps the duration",
         [&](AudioSourceSequence& s) { s.RemoveAudio(s.GetAudioSourceChannelGroup(std::vector<int>{0}), 5, 25, false); },
         [&](Channels& r) { std::fill_n(r[0].begin() + 5, 20, 0.0f); }},
        {"ripple remove from one channel pads it at the end",
         [&](AudioSourceSequence& s) { s.RemoveAudio(s.GetAudioSourceChannelGroup(std::vector<int>{1}), 5, 25, true); },
         [&](Channels& r) {
             // The audio after the cut moves up by 20 in channel 1 alone. The resize then puts 20
             // zeros at its end, which keeps it as long as channel 0.
             r[1].erase(r[1].begin() + 5, r[1].begin() + 25);
             r[1].resize(r[1].size() + 20, 0.0f);
         }},
        {"remove clamps an end past the duration",
         [&](AudioSourceSequence& s) { s.RemoveAudio(N - 10, N + 1000, true); },
         [&](Channels& r) {
             // The end N + 1000 counts as N, so only the last ten samples are there to remove.
             for (auto& ch : r)
                 ch.resize(size_t(N - 10));
         }},
        {"replace a range by shorter audio",
         [&](AudioSourceSequence& s) { s.ReplaceAudio(10, 30, hbetest::Constant({0, 1}, 10, 5, 6.0f)); },
         [&](Channels& r) {
             // Twenty samples go and five come in at the same place, so each channel ends 15
             // samples shorter. The erase has to precede the insert, or it would take out part of
             // the new audio.
             for (int c = 0; c < 2; ++c) {
                 r[c].erase(r[c].begin() + 10, r[c].begin() + 30);
                 auto v = Fill(5, 6.0f + c);
                 r[c].insert(r[c].begin() + 10, v.begin(), v.end());
             }
         }},
        {"replace by the selection writes over",
         [&](AudioSourceSequence& s) { s.ReplaceAudio(hbetest::Constant({1}, 0, 3, 9.0f)); },
         [&](Channels& r) { std::fill_n(r[1].begin(), 3, 10.0f); }},
        {"trim shortens at the end",
         [&](AudioSourceSequence& s) { s.Trim(B + 1); },
         [&](Channels& r) {
             // Trim takes the number of samples to drop, not the length to keep. Dropping B + 1
             // leaves N - B - 1, which is B + 999.
             for (auto& ch : r)
                 ch.resize(size_t(N - B - 1));
         }},
        {"trim by more than the duration empties",
         [&](AudioSourceSequence& s) { s.Trim(N * 2); },
         [&](Channels& r) {
             // An amount above the duration leaves zero samples; both channels are still there,
             // which ExpectSame checks through the channel count.
             for (auto& ch : r)
                 ch.clear();
         }},
        {"audio starting before 0 loses its head",
         [&](AudioSourceSequence& s) { s.AddAudio(hbetest::Constant({0, 1}, -3, 5, 8.0f), true); },
         [&](Channels& r) {
             // Positions -3, -2 and -1 do not exist, so three of the five samples are dropped. The
             // last two land on positions 0 and 1.
             for (int c = 0; c < 2; ++c)
                 std::fill_n(r[c].begin(), 2, 8.0f + c);
         }},
        {"entries naming missing channels are ignored",
         [&](AudioSourceSequence& s) { s.AddAudio(hbetest::Constant({5}, 0, 5, 8.0f), false); },
         [&](Channels&) {}},
    };
    // Each case gets a fresh sequence and a fresh model, so no edit builds on the result of
    // another and the order of the table does not matter.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto seq = MakeSequence(2, N);
        Channels ref = Reference(2, N);
        tc.edit(*seq);
        tc.expected(ref);
        ExpectSame(*seq, ref);
    }
}

TEST(AudioSourceSequence, CopyOfARangeHoldsThatAudioAndClampsAnOpenEnd)
{
    auto seq = MakeSequence(3, 1000);
    AudioSelection sel;
    // An end of -1 stands for the duration, so with 1000 samples the range 990 to 1000 holds ten.
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(sel, 990, -1));
    ASSERT_EQ(sel.size(), 3u);
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_EQ(sel[c].GetStart(), 990);
        EXPECT_EQ(sel[c].GetLength(), 10);
        EXPECT_EQ(sel[c].GetSampleRate(), 48000);
        std::vector<float> got(10);
        // ReadSamples counts from the start of the entry, not of the sequence: position 0 here is
        // sample 990 of the source.
        sel[c].ReadSamples(0, 10, got.data());
        EXPECT_EQ(got, hbetest::Ramp(int(c), 990, 10));
    }
    // The selection still holds the ten-sample entries. A length of 990 shows that they were
    // replaced, and that the end 5000 was clamped to 1000.
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(sel, 10, 5000));
    EXPECT_EQ(GetSelectionLength(sel), 990);
    // A start at the duration leaves nothing to copy. The call reports that with false and empties
    // the selection, so no entries of the earlier copy survive.
    EXPECT_FALSE(seq->CopyAllBlocksInTimeRange(sel, 1000, 2000));
    EXPECT_TRUE(sel.empty());
    // A negative start is refused, in contrast to a negative end, which means open.
    EXPECT_FALSE(seq->CopyAllBlocksInTimeRange(sel, -1, 10));
}

TEST(AudioSourceSequence, CapturedBlocksPutBackRestoreTheAudioExactly)
{
    auto seq = MakeSequence(2, 5000);
    Channels ref = Reference(2, 5000);
    AudioSelection before;
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(before, 1000, 3000));
    seq->ReplaceAudio(1000, 3000, hbetest::Constant({0, 1}, 1000, 10, 1.0f));
    // 5000 samples less the 2000 replaced plus the ten put in gives 3010.
    ASSERT_EQ(seq->GetDuration(), 3010);
    seq->ReplaceAudio(1000, 1010, before);
    ExpectSame(*seq, ref);
}

TEST(AudioSourceSequence, ChannelSubsetsCopyAndMapInOrder)
{
    auto seq = MakeSequence(4, 100);
    // The vector type is spelled out because channel groups are also made from indices elsewhere
    // here. In this form the flag at position i tells whether channel i belongs to the group.
    auto group = seq->GetAudioSourceChannelGroup(std::vector<bool>{false, true, false, true});
    ASSERT_EQ(AudioSourceChannelGroupToChannelIndexVector(group), (std::vector<int>{1, 3}));
    AudioSelection sel;
    ASSERT_TRUE(seq->CopyBlocksInTimeRange(group, sel, 0, 10));
    ASSERT_EQ(sel.size(), 2u);
    // The keys are the positions in the source sequence. Entries numbered 0 and 1 would land on
    // the wrong channels when added back.
    EXPECT_TRUE(sel.count(1) && sel.count(3));

    // Mapped onto channels 0 and 2: first entry to the first channel, and so on.
    MapSelectionToChannelGroup(seq->GetAudioSourceChannelGroup(std::vector<int>{0, 2}), sel);
    ASSERT_EQ(sel.size(), 2u);
    // Overwriting keeps the length at 100: the first ten samples of channels 0 and 2 now hold
    // audio taken from channels 1 and 3.
    seq->AddAudio(sel, true);
    auto c0 = Samples(*seq, 0), c2 = Samples(*seq, 2);
    EXPECT_EQ(std::vector<float>(c0.begin(), c0.begin() + 10), hbetest::Ramp(1, 0, 10));
    EXPECT_EQ(std::vector<float>(c2.begin(), c2.begin() + 10), hbetest::Ramp(3, 0, 10));

    auto copy = AudioSourceSequence::CreateByCopy(seq, group, true);
    ASSERT_EQ(copy->GetChannelCount(), 2);
    // The copy holds source channels 1 and 3 at positions 0 and 1, so its position 1 is compared
    // with channel 3.
    EXPECT_EQ(Samples(*copy, 1), Samples(*seq, 3));
    EXPECT_EQ(copy->GetAudioFormat().GetChannelLayout(), GetChannelLayoutFromChannelGroup(group));
    // The copy's channels keep their indices; groups and selections still count positions.
    EXPECT_EQ(copy->GetAudioSourceChannel(0)->GetChannelIndex(), 1);
    EXPECT_EQ(copy->GetAudioSourceChannel(1)->GetChannelIndex(), 3);
    AudioSelection all;
    ASSERT_TRUE(copy->CopyAllBlocksInTimeRange(all, 0, -1));
    EXPECT_TRUE(all.size() == 2 && all.count(0) && all.count(1));
    // A new format numbers the channels by position again.
    ASSERT_TRUE(copy->SetNewFormat(copy->GetAudioFormat(), all));
    EXPECT_EQ(copy->GetAudioSourceChannel(1)->GetChannelIndex(), 1);
}

TEST(AudioSourceSequence, SetNewFormatTakesFormatAndWholeContent)
{
    auto seq = MakeSequence(2, 100, 44100);
    AudioSelection whole;
    // Captured before the format changes. It is the only thing left from which the original can be
    // restored at the end.
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(whole, 0, -1));
    std::vector<AudioFormat> seen;
    auto conn = seq->GetFormatChangedSignal().connect(
        [&](boost::intrusive_ptr<AudioSequence>, const AudioFormat& previous, const AudioFormat& now) {
            // Two entries for one change, the old format and then the new one, so the size of this
            // vector is twice the number of signals.
            seen.push_back(previous);
            seen.push_back(now);
        });
    AudioFormat mono = AudioFormat::CreateDefaultAudioFormat(1, 22050);
    mono.SetSampleType(pliox::kAudioSampleType_16Bit);
    // The audio is made at 22050 Hz to agree with the new format it is handed over with.
    AudioSelection one = hbetest::Constant({0}, 0, 30, 0.5f, 22050);
    seq->SetNewFormat(mono, one);
    EXPECT_EQ(seq->GetAudioFormat(), mono);
    EXPECT_EQ(seq->GetDuration(), 30);
    EXPECT_EQ(Samples(*seq, 0), Fill(30, 0.5f));
    // One signal was sent for the whole switch of format and content, giving one pair. This is
    // checked before the switch back, while the slot is still connected.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].GetChannelCount(), 2);
    EXPECT_EQ(seen[1], mono);

    // And back: the captured blocks restore the original exactly.
    seq->SetNewFormat(AudioFormat::CreateDefaultAudioFormat(2, 44100), whole);
    ExpectSame(*seq, Reference(2, 100));
}

TEST(AudioSourceSequence, AudioChangedReportsStartRemovedAndInserted)
{
    auto seq = MakeSequence(1, 100);
    std::vector<std::array<int64_t, 3>> seen;
    // A scoped connection ends the slot when the test ends. The slot holds only references to the
    // locals, so it adds no count to the sequence it listens to.
    boost::signals2::scoped_connection conn = seq->GetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<AudioSequence> s, int64_t a, int64_t b, int64_t c) {
            EXPECT_EQ(s.get(), seq.get());
            seen.push_back({a, b, c});
        });
    // Five edits follow with their signals as start, removed, inserted. The insert gives 10, 0, 5
    // and the overwrite 20, 5, 5. The ripple remove gives 0, 10, 0, while without ripple ten zeros
    // replace the ten samples: 0, 10, 10. The replace by three samples gives 0, 10, 3.
    seq->AddAudio(hbetest::Constant({0}, 10, 5, 1.0f), false);
    seq->AddAudio(hbetest::Constant({0}, 20, 5, 1.0f), true);
    seq->RemoveAudio(0, 10, true);
    seq->RemoveAudio(0, 10, false);
    seq->ReplaceAudio(0, 10, hbetest::Constant({0}, 0, 3, 1.0f));
    // The duration is 88 by now (100 + 5 - 10 - 10 + 3), so a range from 500 holds nothing. The
    // call returns false and must add no sixth signal.
    EXPECT_FALSE(seq->RemoveAudio(500, 600, true));
    const std::vector<std::array<int64_t, 3>> expected = {
        {10, 0, 5}, {20, 5, 5}, {0, 10, 0}, {0, 10, 10}, {0, 10, 3}};
    EXPECT_EQ(seen, expected);
}

TEST(AudioSourceSequence, CopiesShareBlocksAndCopyNoSample)
{
    const int64_t N = AudioSourceBlock::kDefaultBlockLength * 4;
    auto seq = MakeSequence(2, N);
    // Taken once the source exists, so any later difference comes from blocks made by the copies
    // and edits below.
    const int64_t blocks = AudioSourceBlock::GetLiveBlockCount();

    auto copy = AudioSourceSequence::CreateByCopy(seq, u"copy", true, false);
    AudioSelection captured;
    seq->CopyAllBlocksInTimeRange(captured, 0, -1);
    AudioSelection clip;
    CopySelection(captured, clip);
    // Cut from the middle of a block and paste it elsewhere: references move, blocks stay.
    AudioSelection cut;
    // The range starts and ends 1000 samples away from the ends, hence inside a block. The parts
    // must then refer to stretches of blocks rather than to whole ones.
    copy->CopyAllBlocksInTimeRange(cut, 1000, N - 1000);
    copy->RemoveAudio(1000, N - 1000, true);
    // The cut entries still carry their start of 1000. Moving them to 0 pastes them ahead of the
    // 2000 samples left in the copy.
    SetStartOffsetOfSelection(cut, 0);
    copy->AddAudio(cut, false);
    EXPECT_EQ(AudioSourceBlock::GetLiveBlockCount(), blocks);

    ASSERT_EQ(captured[0].GetBlocks().size(), 4u);
    // A raw pointer used for comparison alone; the captured selection keeps the block alive while
    // it is compared.
    const AudioSourceBlock* first = captured[0].GetBlocks()[0].block.get();
    AudioSelection again;
    seq->CopyAllBlocksInTimeRange(again, 0, 10);
    // A later capture of the first ten samples refers to the very same block, although only a
    // small part of it is wanted.
    EXPECT_EQ(again[0].GetBlocks()[0].block.get(), first);

    // Writing makes new blocks and leaves the shared ones as they were.
    copy->AddAudio(hbetest::Constant({0}, 0, 10, 1.0f), true);
    // Ten samples on one channel need one new block. The count does not drop for the overwritten
    // part, because the source and the captured selection still refer to the old block.
    EXPECT_EQ(AudioSourceBlock::GetLiveBlockCount(), blocks + 1);
    EXPECT_EQ(Samples(*seq, 0), hbetest::Ramp(0, 0, N));
}

TEST(AudioSourceSequence, ManyEditsKeepTheModelConsistent)
{
    // A long random walk of edits against the plain model: catches tree corruption.
    auto seq = MakeSequence(1, 2000);
    Channels ref = Reference(1, 2000);
    // A fixed seed makes the walk the same on each run, so a failure can be repeated.
    uint32_t rng = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits by design. The
    // low bits of such a generator repeat quickly, so they are shifted away first. The argument
    // must not be 0, which is why callers pass the duration plus one.
    auto next = [&](uint32_t mod) {
        rng = rng * 1664525u + 1013904223u;
        return int64_t((rng >> 8) % mod);
    };
    for (int step = 0; step < 400; ++step) {
        int64_t d = seq->GetDuration();
        // The position may equal the duration, which inserts at the very end; the length is 1 to
        // 300. The position is drawn first, and changing that order would give a different walk.
        int64_t a = next(uint32_t(d + 1)), n = next(300) + 1;
        switch (next(3)) {
        case 0: {
            auto sel = hbetest::Constant({0}, a, n, float(step));
            seq->AddAudio(sel, false);
            ref[0].insert(ref[0].begin() + a, size_t(n), float(step));
            break;
        }
        case 1:
            seq->RemoveAudio(a, a + n, true);
            // The range may reach past the end, where the sequence clamps it. The model has to do
            // that by hand, since erasing past the end of a vector is undefined. At a = d nothing
            // is erased.
            ref[0].erase(ref[0].begin() + a, ref[0].begin() + std::min(d, a + n));
            break;
        default: {
            AudioSelection sel;
            // False when the position equals the duration, as there is nothing to copy then. The
            // model must skip the paste as well.
            if (seq->CopyAllBlocksInTimeRange(sel, a, a + n)) {
                int64_t to = next(uint32_t(d + 1));
                SetStartOffsetOfSelection(sel, to);
                // Copied out before the insert: vector::insert may not take its source range from
                // the same vector.
                std::vector<float> piece(ref[0].begin() + a, ref[0].begin() + std::min(d, a + n));
                seq->AddAudio(sel, false);
                ref[0].insert(ref[0].begin() + to, piece.begin(), piece.end());
            }
        }
        }
    }
    // One comparison at the end is enough, since an error in any of the 400 steps stays in the
    // audio unless a later edit happens to remove it.
    ExpectSame(*seq, ref);
}

// Copies and range copies share the block tree with their source: edits of the source or of any
// copy, long after the copy was made, never reach the others.
TEST(AudioSourceSequence, CopiesStayApartThroughLaterEdits)
{
    auto seq = MakeSequence(2, 5000);
    Channels ref = Reference(2, 5000);
    // A copy together with the vectors it must equal, taken at the moment of copying and edited
    // along with it.
    struct Kept {
        boost::intrusive_ptr<AudioSourceSequence> copy;
        Channels ref;
    };
    std::vector<Kept> kept;
    uint32_t rng = 777;
    auto next = [&](uint32_t mod) {
        rng = rng * 1664525u + 1013904223u;
        return int64_t((rng >> 8) % mod);
    };
    for (int step = 0; step < 300; ++step) {
        // Step 0 makes a copy too, so there is a newest one before the first edit needs it. Over
        // 300 steps this gives 15 copies, five made in each way.
        if (step % 20 == 0) {
            // Each way of copying in turn: whole, by Copy onto another sequence, and a range.
            switch (step / 20 % 3) {
            case 0:
                kept.push_back({AudioSourceSequence::CreateByCopy(seq, u"copy", true, false), ref});
                break;
            case 1: {
                // The target starts with another channel count and length, so the copy has to
                // replace what it holds.
                auto onto = MakeSequence(1, 10);
                ASSERT_TRUE(onto->Copy(seq, u"onto", true, false));
                kept.push_back({onto, ref});
                break;
            }
            default: {
                // Draws a range that is never empty. With a duration of 100 and a start of 40, the
                // second draw gives 0 to 59, so the end lies between 41 and 100.
                const int64_t d = seq->GetDuration(), from = next(uint32_t(d)), to = from + next(uint32_t(d - from)) + 1;
                Channels part = ref;
                for (auto& channel : part)
                    channel = std::vector<float>(channel.begin() + from, channel.begin() + to);
                kept.push_back({AudioSourceSequence::CreateByCopy(seq, from, to), part});
            }
            }
        }
        // Edit the source or the newest copy.
        const bool onCopy = next(2) == 1;
        // The model must be picked by the same flag as the sequence. Only the newest copy is ever
        // edited; the older ones must stay as they were while their shared source goes on
        // changing.
        AudioSourceSequence& target = onCopy ? *kept.back().copy : *seq;
        Channels& model = onCopy ? kept.back().ref : ref;
        const int64_t d = target.GetDuration();
        const int64_t a = next(uint32_t(d + 1)), n = next(300) + 1;
        switch (next(3)) {
        case 0:
            // Constant puts value + c on channel c.
            target.AddAudio(hbetest::Constant({0, 1}, a, n, float(step)), false);
            for (size_t c = 0; c < model.size(); ++c)
                model[c].insert(model[c].begin() + a, size_t(n), float(step) + float(c));
            break;
        case 1:
            // At the duration there is nothing to remove. The position and length are drawn before
            // this test, so skipping the edit does not shift the numbers that follow.
            if (a < d) {
                target.RemoveAudio(a, a + n, true);
                for (auto& channel : model)
                    channel.erase(channel.begin() + a, channel.begin() + std::min(d, a + n));
            }
            break;
        default:
            target.AddAudio(hbetest::Constant({0, 1}, a, n, -float(step)), true);
            for (size_t c = 0; c < model.size(); ++c) {
                // An overwrite may run past the end and lengthen the audio. With 100 samples, a
                // position of 90 and a length of 30, the model grows to 120 first; otherwise the
                // fill would write past the vector.
                model[c].resize(std::max<size_t>(model[c].size(), size_t(a + n)));
                std::fill(model[c].begin() + a, model[c].begin() + a + n, -float(step) + float(c));
            }
        }
    }
    ExpectSame(*seq, ref);
    for (const Kept& k : kept)
        ExpectSame(*k.copy, k.ref);
}

// A copy handed to a worker is read, and finally let go, there while the source is edited on the
// main thread.
TEST(AudioSourceSequence, ACopyOnAWorkerIsUntouchedByEditsOfItsSource)
{
    auto seq = MakeSequence(2, AudioSourceBlock::kDefaultBlockLength * 3 + 77);
    auto copy = AudioSourceSequence::CreateByCopy(seq, u"copy", true, false);
    auto range = AudioSourceSequence::CreateByCopy(seq, 1000, AudioSourceBlock::kDefaultBlockLength * 2);
    // Read before the worker starts and before the first edit, so these vectors hold the state the
    // copies must keep.
    const std::vector<float> expected = Samples(*copy, 1), expectedRange = Samples(*range, 0);
    std::atomic<bool> same{true};
    // Both copies are moved into the worker's function, so no reference stays on this thread and
    // the resets there drop the last one. The lambda is mutable because resetting changes what it
    // captured.
    std::thread worker([&, copy = std::move(copy), range = std::move(range)]() mutable {
        std::vector<float> left(expected.size()), right(expected.size()), part(expectedRange.size());
        for (int i = 0; i < 10; ++i) {
            float* planes[2] = {left.data(), right.data()};
            float* partPlane = part.data();
            // Channel 1 of the full copy and channel 0 of the range are compared. A read that
            // reports failure counts as a difference too.
            if (!copy->GetAudioData(0, int64_t(right.size()), 2, planes, false) || right != expected ||
                !range->GetAudioData(0, int64_t(part.size()), 1, &partPlane, false) || part != expectedRange)
                same = false;
        }
        copy.reset();
        range.reset();
    });
    for (int i = 0; i < 300; ++i) {
        // Spreads the edits over the whole length; the remainder keeps the position below the
        // current duration, which changes from round to round.
        const int64_t at = (int64_t(i) * 7919) % seq->GetDuration();
        // Even rounds overwrite and odd rounds insert, so the worker reads through both kinds of
        // change and through the removals that follow them.
        seq->AddAudio(hbetest::Constant({0, 1}, at, 100, float(i)), i % 2 == 0);
        seq->RemoveAudio(at / 2, at / 2 + 50, true);
    }
    // Joined before the flag is read, and before the vectors the worker refers to go out of scope.
    worker.join();
    EXPECT_TRUE(same);
}

TEST(AudioSourceSequence, CreationFormsAndQueries)
{
    auto seq = MakeSequence(2, 10);
    auto fromSel = AudioSourceSequence::Create(u"", hbetest::Constant({0, 1}, 50, 4, 1.0f, 32000),
                                               pliox::kAudioSampleType_16Bit);
    ASSERT_TRUE(fromSel);
    EXPECT_EQ(fromSel->GetDuration(), 4); // placed from 0
    EXPECT_EQ(fromSel->GetSampleRate(), 32000);
    EXPECT_EQ(fromSel->GetAudioFormat().GetSampleType(), pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(fromSel->GetAudioFormat().GetChannelLayout(), zvmediatypes::CreateStereoChannelLayout());
    // Without entries there is no rate or channel to take a format from, and no sequence is made.
    EXPECT_FALSE(AudioSourceSequence::Create(u"", AudioSelection{}, pliox::kAudioSampleType_16Bit));

    auto range = AudioSourceSequence::CreateByCopy(seq, 4, 100);
    // The end of 100 is clamped to the ten samples there are, leaving samples 4 to 9.
    EXPECT_EQ(Samples(*range, 1), hbetest::Ramp(1, 4, 6));

    auto target = AudioSourceSequence::CreateEmpty(u"t", AudioFormat::CreateDefaultAudioFormat(1, 8000));
    // With both flags false the target keeps its own name, yet it takes the source's format along
    // with the audio: mono at 8000 Hz becomes the stereo format of the source.
    ASSERT_TRUE(target->Copy(seq, u"", false, false));
    EXPECT_EQ(target->GetName(), u"t");
    EXPECT_EQ(target->GetAudioFormat(), seq->GetAudioFormat());
    EXPECT_EQ(Samples(*target, 0), Samples(*seq, 0));

    EXPECT_FALSE(seq->GetAudioSourceChannel(2));
    EXPECT_FALSE(seq->GetAudioSourceChannel(-1));
    float buf[4];
    float* bufs[1] = {buf};
    // A read may start before 0. Positions -2 and -1 give silence, then samples 0 and 1 follow.
    EXPECT_TRUE(seq->GetAudioData(-2, 4, 1, bufs, false));
    EXPECT_EQ(std::vector<float>(buf, buf + 4), (std::vector<float>{0, 0, Tag(0, 0), Tag(0, 1)}));
    // Three channels are asked of a sequence that has two. The refusal has to come before any
    // write, as the array holds a single pointer.
    EXPECT_FALSE(seq->GetAudioData(0, 4, 3, bufs, false));
    EXPECT_FALSE(seq->GetAudioData(0, 4, 1, bufs, true));

    ASSERT_TRUE(seq->AddChannels({zvmediatypes::kAudioChannel_Center}));
    EXPECT_EQ(seq->GetChannelCount(), 3);
    // The new channel spans the existing duration with silence, so all channels stay equally long.
    EXPECT_EQ(Samples(*seq, 2), Fill(10, 0.0f));
}

TEST(AudioSourceSequence, EditsFromAnotherThreadAreRefusedAndReported)
{
    zvcore::threads::RegisterMainThread();
    auto seq = MakeSequence(2, 100);
    auto other = MakeSequence(1, 10);
    // A plain counter is enough: each worker is joined before the next one starts and before the
    // count is read.
    int notifications = 0;
    boost::signals2::scoped_connection audio = seq->GetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<AudioSequence>, int64_t, int64_t, int64_t) { ++notifications; });
    boost::signals2::scoped_connection format = seq->GetFormatChangedSignal().connect(
        [&](boost::intrusive_ptr<AudioSequence>, const AudioFormat&, const AudioFormat&) { ++notifications; });
    // Taken from the sequence itself, through the same reads that ExpectSame makes after the
    // refused edits.
    const Channels before = {Samples(*seq, 0), Samples(*seq, 1)};
    const AudioFormat formatBefore = seq->GetAudioFormat();

    // Each entry returns whether its edit took effect. Setting the sample type returns nothing, so
    // that entry compares the format instead. Building a channel group or a selection inside an
    // entry also happens on the worker and must not count as a refused edit.
    struct Edit {
        const char* what;
        std::function<bool()> run;
    } edits[] = {
        {"copy", [&] { return seq->Copy(other, u"copy", true, true); }},
        {"add", [&] { return seq->AddAudio(hbetest::Constant({0, 1}, 10, 5, 1.0f), false); }},
        {"remove", [&] { return seq->RemoveAudio(0, 10, true); }},
        {"remove on some channels", [&] { return seq->RemoveAudio(seq->GetAudioSourceChannelGroup(std::vector<int>{0}), 0, 10, true); }},
        {"replace a range", [&] { return seq->ReplaceAudio(0, 10, hbetest::Constant({0}, 0, 3, 1.0f)); }},
        {"replace", [&] { return seq->ReplaceAudio(hbetest::Constant({0}, 0, 3, 1.0f)); }},
        {"new format", [&] { return seq->SetNewFormat(AudioFormat::CreateDefaultAudioFormat(1, 44100), {}); }},
        {"sample type", [&] { seq->SetSampleType(pliox::kAudioSampleType_8Bit); return seq->GetAudioFormat() != formatBefore; }},
        {"trim", [&] { return seq->Trim(10); }},
        {"add channels", [&] { return seq->AddChannels(other->GetAudioFormat().GetChannelLayout()); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // The counter runs on for the whole process, so each edit is measured by the difference it
        // makes.
        const uint64_t failedBefore = zvcore::debug::FailedCheckCount();
        // Starts as true, so the check below passes only if the edit ran and reported a refusal.
        bool changed = true;
        std::thread worker([&] { changed = edit.run(); });
        worker.join();
        EXPECT_FALSE(changed);
        // Exactly one report for each refused edit: an edit built on other edits must stop at the
        // first check and not report again further down.
        EXPECT_EQ(zvcore::debug::FailedCheckCount(), failedBefore + 1);
    }
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(seq->GetAudioFormat(), formatBefore);
    ExpectSame(*seq, before);
}

TEST(AudioSourceChannel, TheMuteFlagMayBeReadOnThePlayersThread)
{
    auto seq = MakeSequence(1, 10);
    boost::intrusive_ptr<AudioSourceChannel> channel = seq->GetAudioSourceChannel(0);
    std::atomic<bool> stop{false};
    std::thread player([&] {
        int muted = 0;
        while (!stop)
            muted += channel->IsMute() ? 1 : 0;
        (void)muted;
    });
    for (int i = 0; i < 2000; ++i)
        channel->SetMute(i % 2 == 0);
    // Must be set before the join, since the other thread loops until it sees the flag.
    stop = true;
    player.join();
    // The last value written is for i = 1999, which is odd, so the flag ends up cleared.
    EXPECT_FALSE(channel->IsMute());
}
