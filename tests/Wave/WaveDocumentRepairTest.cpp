// Repair, reverse, normalize and gain of a waveform document: the band and mask a repair hands
// on, a healed gap, the state a caller prepares for after a repair, an exact and a spectral
// reverse, normalize over the whole file or the selected frequencies, and the master gain applied.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Wave/FrequencyPointSelection.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "WaveDocumentTestAccess.h"
#include "WaveSpectralTestSupport.h"
#include "hbe/AudioSourceChannelGroupInterface.h"
#include "hbe/RepairRenderOperation.h"
#include "hbe/ReverseRenderOperation.h"
#include "hbe/TypicalAudioDestination.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"

namespace {

using namespace wavedoctest;
using app::WaveDocumentTestAccess;

// Adds to the spectral fixture a sine with a hole in it and a measure of how well the hole was
// filled. The inherited original_ is the reference for what an edit should restore or leave alone.
class WaveDocumentRepair : public SpectralDocumentTest {
protected:
    /// A 1 kHz sine on both channels with `gap` samples of silence at `at`.
    void SineWithGap(int64_t at, int64_t gap)
    {
        AppendTones(kToneFrames, [](int, int64_t i) { return 0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / kRate); });
        // Taken again before the hole is made, so the reference is the whole sine rather than the
        // fixture's own tones. The repaired audio is measured against what was lost, not against
        // the silence.
        original_ = {Channel(0), Channel(1)};
        const std::vector<float> silence(size_t(gap), 0.0f);
        const float* pointers[2] = {silence.data(), silence.data()};
        // The hole is made on the sequence directly, not through an edit of the document. The undo
        // history stays empty, and the repair is its first entry.
        ASSERT_TRUE(sequence_->ReplaceAudio(hbe::CreateAudioSelectionFromBuffers(at, gap, 2, pointers, kRate)));
    }
    /// The error over [from, from + count) of a channel against the original, in dB of the
    /// original's level there.
    double ErrorDecibels(int channel, int64_t from, int64_t count) const
    {
        // Sums the squared differences and the squared reference over the range and gives their
        // ratio. Silence in place of the sine makes both sums equal, which is 0 dB; an error of
        // -30 dB has a thousandth of the reference's energy. The reference must not be silent
        // there, as its sum is the divisor.
        const std::vector<float> now = Channel(channel);
        const std::vector<float>& before = original_[size_t(channel)];
        double error = 0.0, level = 0.0;
        for (int64_t i = from; i < from + count; ++i) {
            error += std::pow(double(now[size_t(i)]) - double(before[size_t(i)]), 2.0);
            level += std::pow(double(before[size_t(i)]), 2.0);
        }
        // The floor keeps an exact match from taking the logarithm of zero.
        return 10.0 * std::log10(std::max(error, 1e-30) / level);
    }
    boost::intrusive_ptr<hbe::RepairRenderOperation> CurrentRepair() const
    {
        // Null when there is no current job or when it is not a repair. It has to be asked for
        // while the repair is still the asset's job, hence right after Repair is called.
        return boost::intrusive_ptr<hbe::RepairRenderOperation>(
            dynamic_cast<hbe::RepairRenderOperation*>(document_->GetWaveAsset()->GetCurrentProcessingJob(true).get()));
    }
};

TEST_F(WaveDocumentRepair, PassesTheBandInHertzAlwaysAndTheMaskOnlyForARestrictingSelection)
{
    // One mask is shared by all cases and compared by identity.
    const auto mask = HighToneMask();
    // The bounds are fractions of half the sample rate: 0.25 * 24000 = 6000 Hz and 0.5 * 24000 =
    // 12000 Hz.
    struct Case {
        const char* name;
        bool enabled;
        float low, high;
        double lowHz, highHz;
        bool withMask;
    };
    // The mask is set on the document in every case but expected in the job only in one: the
    // selection must be enabled and also narrower than 0 to 1. The band is passed on even when it
    // is switched off.
    const Case cases[] = {
        {"no frequency selection", false, 0.0f, 1.0f, 0.0, 24000.0, false},
        {"a band", true, 0.25f, 0.5f, 6000.0, 12000.0, true},
        {"a band switched off: its bounds still go", false, 0.25f, 0.5f, 6000.0, 12000.0, false},
        {"the whole band", true, 0.0f, 1.0f, 0.0, 24000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document_->EnableFrequencySelection(c.enabled);
        document_->SetFrequencySelection(c.low, c.high, false);
        document_->SetSpectralBitMask(mask);
        Select(1000, 2000);
        // The checks sit inside the callback because the operation can be looked at only while it
        // is the current job. An ASSERT in there leaves the lambda, not the test.
        Run([&] {
            document_->Repair(250);
            const auto repair = CurrentRepair();
            ASSERT_TRUE(repair);
            EXPECT_EQ(repair->GetRepairArgument(), 250u);
            EXPECT_EQ(repair->GetLowFrequency(), c.lowHz);
            EXPECT_EQ(repair->GetHighFrequency(), c.highHz);
            EXPECT_EQ(repair->GetBitMask(), c.withMask ? mask : nullptr);
            EXPECT_EQ(repair->GetStart(), 1000);
            EXPECT_EQ(repair->GetLength(), 2000);
        });
    }
}

TEST_F(WaveDocumentRepair, HealsAGapOfFiveMillisecondsAndKeepsTheSelection)
{
    // 240 samples at 48 kHz are 5 ms, or five periods of the 1 kHz sine, starting one second in.
    const int64_t at = 48000, gap = 240;
    SineWithGap(at, gap);
    // Silence measures about 0 dB. The check makes sure that there is damage to heal, so that the
    // -30 dB below means something.
    ASSERT_GT(ErrorDecibels(0, at, gap), -1.0) << "the gap is silence before the repair";
    Select(at, gap);
    Run([&] { document_->Repair(0); });
    ASSERT_EQ(HistorySize(), 1u);
    EXPECT_EQ(NewestEntry(), u"Auto Heal");
    ExpectSelection(at, gap);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_LE(ErrorDecibels(channel, at, gap), -30.0) << channel;
        EXPECT_TRUE(OutsideUnchanged(channel, at, gap)) << channel;
    }
    // Undo has to bring the silence back, which shows again as an error near 0 dB.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_GT(ErrorDecibels(0, at, gap), -1.0);
}

TEST_F(WaveDocumentRepair, APreparedStateIsWhatRedoShowsAndUndoLeavesNoTimeSelection)
{
    const int64_t at = 48000, gap = 240;
    SineWithGap(at, gap);
    // The state a caller wants after the repair: another selection.
    Select(100, 50);
    // The restorer captures the selection at the moment it is made, so it is built while 100 and
    // 50 are selected, before the selection moves to the gap that is to be repaired.
    const boost::intrusive_ptr<app::DocumentStateRestorer> prepared(new app::WaveDocumentStateRestorer(document_.get()));
    Select(at, gap);
    document_->SetPostActionState(prepared);
    Run([&] { document_->Repair(0); });

    ASSERT_EQ(HistorySize(), 1u);
    ExpectSelection(100, 50);
    EXPECT_FALSE(WaveDocumentTestAccess::GetPostActionState(*document_)) << "the state is used once";
    EXPECT_LE(ErrorDecibels(0, at, gap), -30.0);

    // After undo neither the repaired range nor the prepared one is selected, though the silence
    // is back. Redo then shows the prepared selection again, so the history entry keeps it even
    // after the document has let it go.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(document_->GetSelectionLength(), 0);
    EXPECT_GT(ErrorDecibels(0, at, gap), -1.0);
    ASSERT_TRUE(document_->GetUndoer()->Redo());
    ExpectSelection(100, 50);
    EXPECT_LE(ErrorDecibels(0, at, gap), -30.0);

    // The next repair, without a prepared state, keeps its selection.
    Select(at + 1000, gap);
    Run([&] { document_->Repair(0); });
    ASSERT_EQ(HistorySize(), 2u);
    ExpectSelection(at + 1000, gap);
}

TEST_F(WaveDocumentRepair, AFailedRepairPutsThePreparedStateBackAndDropsIt)
{
    Select(100, 50);
    const boost::intrusive_ptr<app::DocumentStateRestorer> prepared(new app::WaveDocumentStateRestorer(document_.get()));
    Select(2000, 300);
    document_->SetPostActionState(prepared);
    // Never run: not a result to use.
    const boost::intrusive_ptr<hbe::AsyncOperation> unfinished(new hbe::RepairRenderOperation(
        u"", u"", sequence_, {{0, sequence_->GetAudioSourceChannel(0)}}, 2000, 300, 0, 0.0, 24000.0, nullptr));
    document_->OnRepairProcessComplete(unfinished);
    // The selection moves from 2000 and 300 back to the prepared one, although no edit took place.
    ExpectSelection(100, 50);
    EXPECT_FALSE(WaveDocumentTestAccess::GetPostActionState(*document_));
    EXPECT_EQ(HistorySize(), 0u);
    // With a range of length zero to leave out, the whole channel is compared.
    EXPECT_TRUE(OutsideUnchanged(0, 0, 0));
}

TEST_F(WaveDocumentRepair, AClosingDocumentOnlyLetsThePreparedStateGo)
{
    const int64_t at = 48000, gap = 240;
    SineWithGap(at, gap);
    // The audio with its gap, as it must still be at the end.
    const std::vector<float> damaged = Channel(0);
    Select(100, 50);
    const boost::intrusive_ptr<app::DocumentStateRestorer> prepared(new app::WaveDocumentStateRestorer(document_.get()));
    Select(at, gap);
    // A repair that finished, whose completion is heard only after the document lost its history.
    const boost::intrusive_ptr<hbe::AsyncOperation> repair(new hbe::RepairRenderOperation(
        u"", u"", sequence_, {{0, sequence_->GetAudioSourceChannel(0)}}, at, gap, 0, 0.0, 24000.0, nullptr));
    // The completion callback does nothing, so the repair runs to its end without the document
    // taking in the result. The handler is called by hand further down, once the document is
    // closed.
    Run([&] { document_->StartAsyncOperation(repair, [](boost::intrusive_ptr<hbe::AsyncOperation>) {}, 50); });
    ASSERT_EQ(repair->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    document_->SetDocumentReadyForClose();
    // Closing drops the undo history. As the operation did complete, this is what sets the case
    // apart from the failed repair above.
    ASSERT_FALSE(document_->GetUndoer());
    document_->SetPostActionState(prepared);

    document_->OnRepairProcessComplete(repair);
    EXPECT_FALSE(WaveDocumentTestAccess::GetPostActionState(*document_));
    // The prepared state is not shown over audio that was not repaired.
    ExpectSelection(at, gap);
    EXPECT_EQ(Channel(0), damaged);
}

// --- reverse

TEST_F(WaveDocumentRepair, ReverseIsExactOnTheSelectedChannelsAndTakesTheWholeFileWithoutSelection)
{
    struct Case {
        const char* name;
        std::vector<bool> channels;
        int64_t start, length; // length 0: no selection
    };
    // The odd length puts one sample in the middle that must stay in place. For start 1000 and
    // length 30001, sample 1000 gets the old 31000, 31000 gets the old 1000, and 16000 keeps its
    // own value.
    const Case cases[] = {
        {"both channels", {true, true}, 1000, 30001},
        {"the right channel", {false, true}, 1000, 30001},
        {"no selection: the whole file", {true, true}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document_->SetSelectedChannels(c.channels);
        if (c.length)
            Select(c.start, c.length);
        else
            document_->RemoveTimeSelection(false);
        Run([&] { document_->Reverse(); });
        ASSERT_EQ(HistorySize(), 1u);
        EXPECT_EQ(NewestEntry(), u"Reverse");
        // Without a selection the whole file is reversed, and it is also what is selected
        // afterwards.
        const int64_t start = c.start, length = c.length ? c.length : kToneFrames;
        ExpectSelection(start, length);
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<float> now = Channel(channel);
            const std::vector<float>& before = original_[size_t(channel)];
            ASSERT_EQ(now.size(), before.size());
            // A channel that is not selected has to match over its full length, the range
            // included.
            if (!c.channels[size_t(channel)]) {
                EXPECT_EQ(now, before) << channel;
                continue;
            }
            EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
            // Stops at the first mismatch, so a wrong channel gives one failure instead of
            // thousands.
            bool reversed = true;
            for (int64_t i = 0; i < length && reversed; ++i)
                reversed = now[size_t(start + i)] == before[size_t(start + length - 1 - i)];
            EXPECT_TRUE(reversed) << channel;
        }
        // Copied before the undo, so that redo is compared with the very audio the edit had
        // produced.
        const std::vector<float> done[2] = {Channel(0), Channel(1)};
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Channel(0), original_[0]);
        EXPECT_EQ(Channel(1), original_[1]);
        // Redo puts the same reversed audio back; undone again for the next case.
        ASSERT_TRUE(document_->GetUndoer()->Redo());
        EXPECT_EQ(Channel(0), done[0]);
        EXPECT_EQ(Channel(1), done[1]);
        // The next case needs the original audio, and its reverse takes the place of this undone
        // entry, which is why each case can expect a history of one.
        ASSERT_TRUE(document_->GetUndoer()->Undo());
    }
}

TEST_F(WaveDocumentRepair, AReverseOfTheReversedRangeGivesTheOriginalBackBitForBit)
{
    Select(1000, 30001);
    Run([&] { document_->Reverse(); });
    // Without this, a reverse that did nothing at all would pass the test.
    ASSERT_NE(Channel(0), original_[0]);
    Select(1000, 30001);
    Run([&] { document_->Reverse(); });
    ASSERT_EQ(HistorySize(), 2u);
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float> now = Channel(channel);
        ASSERT_EQ(now.size(), original_[size_t(channel)].size());
        // A byte comparison tells 0.0 from -0.0, which float equality would not.
        EXPECT_EQ(std::memcmp(now.data(), original_[size_t(channel)].data(), now.size() * sizeof(float)), 0) << channel;
    }
}

TEST_F(WaveDocumentRepair, ACancelledReverseChangesNothingEvenWithPartialDataKept)
{
    // A reverse renders from the range's end: what a cancelled one wrote is the reverse of the
    // range's tail, which put at the range's start would lose the head and repeat the tail.
    SetBool(app::kPref_Data_UsePartialDataWhenEffectCanceled, true);
    app::WaveDocument::ChannelGroup group;
    document_->GetChannelGroupForAllChannels(group);
    // A third of the range was written before the cancel: 10000 of 30000 frames.
    const int64_t start = 1000, length = 30000, written = 10000;
    const auto file = hbe::afs::AudioFileSystem::AudioFileCreateNormal(kRate, hbe::GetChannelLayoutFromChannelGroup(group));
    auto peaks = hbe::pk::CreatePeakChannels(int(group.size()), sequence_->GetBestPeakBlockSize());
    const boost::intrusive_ptr<hbe::TypicalAudioDestination> destination(
        new hbe::TypicalAudioDestination(file, peaks, start));
    // The operation is put together by hand and never run, so that the amount of partial output is
    // exact and does not depend on when a cancel arrives.
    const boost::intrusive_ptr<hbe::AsyncOperation> reverse(new hbe::ReverseRenderOperation(
        new hbe::AudioSourceChannelGroupInterface(group, start), destination, length));
    // What the reverse had written when it was cancelled: the first frames of its output.
    std::vector<std::vector<float>> part(2, std::vector<float>(size_t(written)));
    // Output frame 0 is the old sample 30999 and frame 9999 is the old 21000, so the first 20000
    // samples of the range are not in the partial data at all.
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < written; ++i)
            part[size_t(c)][size_t(i)] = original_[size_t(c)][size_t(start + length - 1 - i)];
    const float* planes[2] = {part[0].data(), part[1].data()};
    // The position is one on the document's timeline; the destination was created with the same
    // start.
    ASSERT_TRUE(destination->WriteAudio(start, written, planes));
    reverse->Cancel();
    ASSERT_EQ(reverse->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    // Shows that the general check accepts this result, so the unchanged audio below is not owed
    // to that check refusing it.
    ASSERT_TRUE(document_->CheckAsyncOperationResult(reverse, true)) << "partial data is kept for other edits";

    document_->OnReverseProcessComplete(reverse, start, file, peaks, group);
    EXPECT_EQ(HistorySize(), 0u);
    EXPECT_EQ(Channel(0), original_[0]);
    EXPECT_EQ(Channel(1), original_[1]);
    SetBool(app::kPref_Data_UsePartialDataWhenEffectCanceled, false);
}

TEST_F(WaveDocumentRepair, ASpectralReverseTurnsOnlyTheSelectedFrequenciesAround)
{
    const int64_t start = 24000, length = 48000;
    // Restricts the edit to the high tone; the low tone lies outside the band and must not be
    // turned.
    SelectHighToneBand();
    Select(start, length);
    Run([&] { document_->Reverse(); });
    ASSERT_EQ(HistorySize(), 1u);
    ExpectSelection(start, length);
    // Expected: the low tone as it was, the high tone back to front.
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float> now = Channel(channel);
        double error = 0.0, level = 0.0;
        // Only the inner 39808 samples are measured, as 4096 at each end of the range are left
        // out. Outside the range the audio must still match exactly.
        for (int64_t i = start + 4096; i < start + length - 4096; ++i) {
            const double low = kLowAmplitude * std::sin(2.0 * M_PI * kLowTone * double(i) / kRate + channel);
            // The mirror of i within the range: 24000 maps to 71999 and 71999 to 24000. Only the
            // high tone is computed at the mirrored place; the added channel terms are the phases
            // that tell the two channels apart.
            const double mirrored = double(2 * start + length - 1 - i);
            const double high = kHighAmplitude * std::sin(2.0 * M_PI * kHighTone * mirrored / kRate + 2 * channel);
            error += std::pow(double(now[size_t(i)]) - low - high, 2.0);
            level += high * high;
        }
        // The error is set against the high tone's level alone, so -40 dB allows an error of about
        // one hundredth of that tone's amplitude.
        EXPECT_LE(10.0 * std::log10(error / level), -40.0) << channel;
        EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
    }
}

// --- normalize

TEST_F(WaveDocumentRepair, NormalizeWithoutSelectionNormalizesTheWholeFile)
{
    document_->RemoveTimeSelection(false);
    // The level is a percentage of full scale here, so 50.0 must give a peak of 0.5.
    Run([&] { document_->Normalize(true, 50.0, false, 0.0, true); });
    ASSERT_EQ(HistorySize(), 1u);
    EXPECT_EQ(NewestEntry(), u"Normalize");
    ExpectSelection(0, kToneFrames);
    // One peak is taken over both channels, so the louder one has to reach the target and the
    // other may stay below it.
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (const float sample : Channel(channel))
            peak = std::max(peak, std::fabs(sample));
    EXPECT_NEAR(peak, 0.5f, 1e-4f);
    // A single gain changes both tones by the same number of decibels; a gain that varied with
    // frequency would set them apart.
    EXPECT_NEAR(ToneChange(0, 0, kToneFrames, kLowTone), ToneChange(0, 0, kToneFrames, kHighTone), 0.01)
        << "one gain for the whole file";
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(Channel(0), original_[0]);
}

TEST_F(WaveDocumentRepair, NormalizeOfABandMeasuresAndScalesOnlyItsContent)
{
    const int64_t start = 24000, length = 48000;
    SelectHighToneBand();
    Select(start, length);
    Run([&] { document_->Normalize(true, 50.0, false, 0.0, true); });
    ASSERT_EQ(HistorySize(), 1u);
    for (int channel = 0; channel < 2; ++channel) {
        // The gain follows from the high tone's own amplitude, so it alone is brought to 0.5. Had
        // the peak of both tones together been measured, the change would be smaller. The low tone
        // is expected at 0 dB, that is, unchanged.
        EXPECT_NEAR(ToneChange(channel, start, length, kHighTone), Decibels(0.5 / kHighAmplitude), 0.1) << channel;
        EXPECT_NEAR(ToneChange(channel, start, length, kLowTone), 0.0, 0.1) << channel;
        EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
    }
}

// --- gain

TEST_F(WaveDocumentRepair, GainAppliesTheSequencesMasterGainAsAnEffectOverTheSelection)
{
    const int64_t start = 1000, length = 20000;
    // Given in decibels; the factor expected below is 10^(6/20), about 1.995.
    sequence_->SetMasterGain(6.0);
    Select(start, length);
    Run([&] { document_->ApplyGain(); });
    ASSERT_EQ(HistorySize(), 1u);
    EXPECT_EQ(NewestEntry(), u"Amplify");
    ExpectSelection(start, length);
    const double gain = std::pow(10.0, 6.0 / 20.0);
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float> now = Channel(channel);
        const std::vector<float>& before = original_[size_t(channel)];
        // Every 97th sample is enough, 207 of the 20000. The small tolerance allows for float
        // rounding, and ASSERT stops at the first sample that is off.
        for (int64_t i = start; i < start + length; i += 97)
            ASSERT_NEAR(now[size_t(i)], before[size_t(i)] * gain, 1e-5) << channel << ":" << i;
        EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
    }
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(Channel(0), original_[0]);
}

} // namespace
