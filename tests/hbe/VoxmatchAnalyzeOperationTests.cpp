// The speech alignment analysis: a take of a phrase with every burst and gap at another timing
// is brought onto the reference's timing with its pitch kept; the run repeats exactly; a cancel is
// heard within one block; failures reach the finished signal.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "SpeechPhrase.h"
#include "hbe/AudioSourceSequenceInterface.h"
#include "hbe/BasicOAudioInterface.h"
#include "hbe/VoxmatchAnalysis.h"
#include "hbe/VoxmatchAnalyzeOperation.h"

using namespace hbe;
using namespace rendertest;

namespace {

// Times in the tests are written as seconds times this rate, so a tolerance of 0.020 * kRate is
// 320 samples and 0.005 * kRate is 80.
constexpr int kRate = 16000;

class Voxmatch : public asynctest::AsyncFixture {};

using InterfacePtr = boost::intrusive_ptr<AudioSourceSequenceInterface>;
using OperationPtr = boost::intrusive_ptr<VoxmatchAnalyzeOperation>;

// The generator ignores its channel argument, so every channel carries the same samples. The
// stereo run relies on this when it expects two identical output planes.
boost::intrusive_ptr<AudioSourceSequence> SequenceOf(const std::vector<float>& samples, int channels = 1,
                                                     int rate = kRate)
{
    return Generated(channels, int64_t(samples.size()), rate, [&](int, int64_t i) { return samples[size_t(i)]; });
}

/// Keeps what it is given, channel by channel; refuses every write with `refuse`.
class CollectingDestination : public BasicOAudioInterface {
public:
    // At least one channel is needed, because WriteAudio reads the length so far from planes[0].
    explicit CollectingDestination(int channels, bool refuse = false) : planes(size_t(channels)), refuse_(refuse) {}
    int GetChannelCount() const override { return int(planes.size()); }
    // Accepts a block only if it starts where the last one ended. After 4096 kept samples the next
    // position must be 4096, so a gap, an overlap or a repeated block is refused. All planes grow
    // by the same count, which is why the first can stand for the rest.
    bool WriteAudio(int64_t position, int64_t count, const float* const* channels) override
    {
        if (refuse_ || position != int64_t(planes[0].size()))
            return false;
        for (size_t c = 0; c < planes.size(); ++c)
            planes[c].insert(planes[c].end(), channels[c], channels[c] + count);
        return true;
    }
    // The failure test searches for part of the refusal text, so its wording has to change
    // together with that case.
    zvcore::UTF16String GetErrorText() const override { return refuse_ ? u"The disk is full." : u"Out of order."; }
    std::vector<std::vector<float>> planes;

private:
    bool refuse_;
};
using DestinationPtr = boost::intrusive_ptr<CollectingDestination>;

// Runs one alignment to its end and hands back the operation, whatever its status, so that the
// caller checks the outcome. A null source or target is given length 0 instead of being
// dereferenced. The 7 and 9 are there to be read back through GetOption2 and GetOption3.
OperationPtr Align(const InterfacePtr& source, const InterfacePtr& target, const DestinationPtr& out, int band = 0,
                   bool endAtSource = true)
{
    OperationPtr op(new VoxmatchAnalyzeOperation(source, target, out, source ? source->GetLength() : 0,
                                                 target ? target->GetLength() : 0, band, 7, 9, endAtSource));
    // An ASSERT macro returns without a value on failure and so cannot be used in a function that
    // returns one.
    EXPECT_TRUE(RunQueued(op));
    return op;
}

std::string Why(const AsyncOperation& op) { return zvcore::UTF16to8(op.GetOperationError().GetErrorText()); }

} // namespace

TEST_F(Voxmatch, TakeAtAnotherTimingFollowsTheReferenceWithItsPitchKept)
{
    const speechphrase::Take reference = speechphrase::MakeTake(kRate);
    const speechphrase::Take take =
        speechphrase::MakeTake(kRate, speechphrase::BurstFactors(), speechphrase::GapFactors());
    // With equal lengths the later check of the output length could not tell the source's length
    // from the target's.
    ASSERT_NE(reference.samples.size(), take.samples.size());
    const InterfacePtr source(new AudioSourceSequenceInterface(SequenceOf(reference.samples), 0));
    const InterfacePtr target(new AudioSourceSequenceInterface(SequenceOf(take.samples), 0));
    const DestinationPtr out(new CollectingDestination(1));
    const OperationPtr op = Align(source, target, out);
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed) << Why(*op);
    EXPECT_EQ(op->GetOption2(), 7);
    EXPECT_EQ(op->GetOption3(), 9);
    // The source's length, as asked.
    ASSERT_EQ(int64_t(out->planes[0].size()), int64_t(reference.samples.size()));
    EXPECT_EQ(op->GetOutputLength(), int64_t(reference.samples.size()));

    // The onsets are measured in the output itself, not taken from the time map, so this checks
    // the rendered audio. The counts must agree before the loop indexes both lists with the same
    // b.
    const std::vector<int64_t> onsets = speechphrase::Onsets(out->planes[0], kRate);
    ASSERT_EQ(onsets.size(), reference.onsets.size());
    for (size_t b = 0; b < onsets.size(); ++b)
        EXPECT_NEAR(double(onsets[b]), double(reference.onsets[b]), 0.020 * kRate) << "burst " << b;
    const std::vector<speechphrase::Burst> phrase = speechphrase::Phrase();
    for (size_t b = 0; b < phrase.size(); ++b) {
        // An entry with a frequency of 0 has no tone to measure.
        if (phrase[b].hz == 0)
            continue;
        // The middle half of the burst, away from its edges.
        const int64_t length = reference.lengths[b];
        // The window sits at the reference's onset, not at the measured one. For a burst of 3200
        // samples it starts 800 in and covers 1600, and the quarter left out at each end leaves
        // room for the onset tolerance.
        const double hz = speechphrase::ToneFrequency(out->planes[0], kRate, reference.onsets[b] + length / 4, length / 2);
        // One percent is tight enough to tell stretching from plain resampling: playing a tone 1.1
        // times slower would lower its pitch by about nine percent.
        EXPECT_NEAR(hz, phrase[b].hz, phrase[b].hz * 0.01) << "burst " << b;
    }
    // The map starts and ends at the two takes' ends and never goes back.
    const std::vector<voxmatch::TimeMapPoint> map = op->GetTimeMap();
    // Two points would be a single straight line between the ends, which could not follow bursts
    // and gaps that each have their own factor.
    ASSERT_GE(map.size(), 3u);
    EXPECT_EQ(map.front().reference, 0);
    EXPECT_EQ(map.back().reference, int64_t(reference.samples.size()));
    EXPECT_EQ(map.back().target, int64_t(take.samples.size()));
    // Both sides must strictly grow. A repeated position on either side fails too, so no segment
    // of the map has zero length.
    for (size_t k = 1; k < map.size(); ++k) {
        EXPECT_GT(map[k].reference, map[k - 1].reference);
        EXPECT_GT(map[k].target, map[k - 1].target);
    }
}

TEST_F(Voxmatch, RunsRepeatExactlyAndATakeWithItselfMapsToItself)
{
    const speechphrase::Take reference = speechphrase::MakeTake(kRate);
    const speechphrase::Take take =
        speechphrase::MakeTake(kRate, speechphrase::BurstFactors(), speechphrase::GapFactors());
    // Stereo: both channels go through the stretcher together.
    const auto targetSequence = SequenceOf(take.samples, 2);
    const InterfacePtr source(new AudioSourceSequenceInterface(SequenceOf(reference.samples), 0));
    std::vector<std::vector<float>> runs;
    for (int run = 0; run < 2; ++run) {
        const DestinationPtr out(new CollectingDestination(2));
        // The source stays mono while target and destination are stereo: the output takes its
        // channel count from the target. Each run gets a new interface and destination, so nothing
        // is carried over from the first in those objects.
        const OperationPtr op = Align(source, InterfacePtr(new AudioSourceSequenceInterface(targetSequence, 0)), out);
        ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed) << Why(*op);
        EXPECT_EQ(out->planes[0], out->planes[1]);
        runs.push_back(out->planes[0]);
    }
    // The samples are compared for exact equality, with no tolerance, so any dependence on thread
    // timing or leftover state that alters a sample fails here.
    EXPECT_EQ(runs[0], runs[1]);

    // Aligned with itself, the map is the identity within a hop and the bursts stay in place.
    const DestinationPtr out(new CollectingDestination(1));
    // One interface object serves as both source and target, so the operation has to cope with
    // reading the same input in both roles.
    const OperationPtr self = Align(source, source, out);
    ASSERT_EQ(self->GetOperationStatus(), kAsyncOperationStatus_Completed) << Why(*self);
    for (const voxmatch::TimeMapPoint& p : self->GetTimeMap())
        EXPECT_LE(std::abs(p.reference - p.target), voxmatch::HopLength(kRate));
    const std::vector<int64_t> onsets = speechphrase::Onsets(out->planes[0], kRate);
    ASSERT_EQ(onsets.size(), reference.onsets.size());
    for (size_t b = 0; b < onsets.size(); ++b)
        EXPECT_NEAR(double(onsets[b]), double(reference.onsets[b]), 0.005 * kRate) << "burst " << b;
}

TEST_F(Voxmatch, WithoutTheSourceLengthTheOutputIsWhatTheStretcherGives)
{
    const speechphrase::Take reference = speechphrase::MakeTake(kRate);
    // All the bursts are lengthened by the same factor, and the gaps keep their default timing.
    const speechphrase::Take take = speechphrase::MakeTake(kRate, {1.1, 1.1, 1.1, 1.1, 1.1, 1.1, 1.1, 1.1});
    const InterfacePtr source(new AudioSourceSequenceInterface(SequenceOf(reference.samples), 0));
    const InterfacePtr target(new AudioSourceSequenceInterface(SequenceOf(take.samples), 0));
    const DestinationPtr out(new CollectingDestination(1));
    // With the last argument false the output is not held to the source's length. The reported
    // length must then equal what was written, and only come within 160 samples of the reference.
    const OperationPtr op = Align(source, target, out, 20, false);
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed) << Why(*op);
    EXPECT_EQ(op->GetOutputLength(), int64_t(out->planes[0].size()));
    EXPECT_NEAR(double(op->GetOutputLength()), double(reference.samples.size()), 0.010 * kRate);
}

namespace {

/// Reads as the sequence does, and asks the operation to cancel at its `cancelAt`-th read; counts
/// the reads after that.
class CancellingInput : public AudioSourceSequenceInterface {
public:
    CancellingInput(const boost::intrusive_ptr<AudioSourceSequence>& sequence, int cancelAt)
        : AudioSourceSequenceInterface(sequence, 0), cancelAt_(cancelAt)
    {
    }
    bool ReadChannel(int channel, int64_t position, int64_t count, float* destination) const override
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Tested before the flag is set below, so the read that cancels is not counted itself.
        // With cancelAt 2, the second read sets the flag and a third would make the count 1.
        if (cancelled_)
            ++readsAfterCancel;
        // The counter moves on even while no operation is set, and comparing for equality makes
        // the cancel happen at most once. Cancel runs with lock_ held, and std::mutex is not
        // recursive, so it must not lead back into ReadChannel on this thread.
        if (++reads_ == cancelAt_ && operation) {
            operation->Cancel();
            cancelled_ = true;
        }
        // The cancelling read still delivers its data, so the run ends through the cancel and not
        // through a failed read.
        return AudioSourceSequenceInterface::ReadChannel(channel, position, count, destination);
    }
    // Not owned. It is set after construction, because the operation takes this input as a
    // constructor argument, and must be set before the run starts.
    AsyncOperation* operation = nullptr;
    mutable int readsAfterCancel = 0;

private:
    // Mutable, like the counters, because ReadChannel is const.
    mutable std::mutex lock_;
    mutable int reads_ = 0;
    mutable bool cancelled_ = false;
    int cancelAt_;
};

} // namespace

TEST_F(Voxmatch, ACancelIsHeardWithinOneBlock)
{
    // Long enough for many blocks at every step; a cancel during the features, the study and the
    // render each ends the run before the next block is read.
    const speechphrase::Take reference = speechphrase::MakeTake(kRate, {}, {}, 6);
    const auto sequence = SequenceOf(reference.samples);
    // Rounds up, so a last partial block counts: 16384 samples make one block, 16385 make two.
    const int64_t blocks = (int64_t(reference.samples.size()) + 16383) / 16384;
    ASSERT_GE(blocks, 4);
    // Each value is the second read of a pass over the mono target. With 4 blocks to a pass they
    // are reads 2, 6 and 10. A change in block size or in the number of passes moves these points
    // to another stage.
    for (int cancelAt : {2, int(blocks) + 2, int(2 * blocks) + 2}) {
        const InterfacePtr source(new AudioSourceSequenceInterface(sequence, 0));
        const boost::intrusive_ptr<CancellingInput> target(new CancellingInput(sequence, cancelAt));
        const DestinationPtr out(new CollectingDestination(1));
        // Built here and not through Align, because the input needs the operation's pointer before
        // the run begins.
        const OperationPtr op(new VoxmatchAnalyzeOperation(source, target, out, source->GetLength(),
                                                           target->GetLength(), 0, 0, 0, true));
        target->operation = op.get();
        ASSERT_TRUE(RunQueued(op));
        EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Cancelled) << "read " << cancelAt;
        EXPECT_EQ(target->readsAfterCancel, 0) << "read " << cancelAt;
        // Even the cancel during the render must leave the output short of its full length.
        EXPECT_LT(int64_t(out->planes[0].size()), int64_t(reference.samples.size()));
    }
}

TEST_F(Voxmatch, FailuresReachTheFinishedSignalWithTheirReason)
{
    const speechphrase::Take reference = speechphrase::MakeTake(kRate);
    const auto mono = SequenceOf(reference.samples);
    const InterfacePtr good(new AudioSourceSequenceInterface(mono, 0));
    const InterfacePtr otherRate(new AudioSourceSequenceInterface(SequenceOf(reference.samples, 1, 22050), 0));
    const InterfacePtr stereo(new AudioSourceSequenceInterface(SequenceOf(reference.samples, 2), 0));
    // Starts at the sequence's end, so no samples are left to read.
    const InterfacePtr pastTheEnd(new AudioSourceSequenceInterface(mono, int64_t(reference.samples.size())));
    struct Case {
        const char* what;
        InterfacePtr source, target;
        DestinationPtr out;
        std::string reason;
    } cases[] = {
        {"no destination", good, good, nullptr, "missing"},
        {"rates differ", good, otherRate, DestinationPtr(new CollectingDestination(1)), "sample rates"},
        {"channels differ", good, stereo, DestinationPtr(new CollectingDestination(1)), "channels"},
        {"empty target", good, pastTheEnd, DestinationPtr(new CollectingDestination(1)), "outside"},
        {"write refused", good, good, DestinationPtr(new CollectingDestination(1, true)), "disk is full"},
    };
    for (const Case& c : cases) {
        int heard = 0;
        // The target length is raised to at least 1, so the empty target is asked for a sample it
        // does not have instead of for nothing.
        const OperationPtr op(new VoxmatchAnalyzeOperation(c.source, c.target, c.out, c.source->GetLength(),
                                                           std::max<int64_t>(c.target->GetLength(), 1), 0, 0, 0, true));
        // Connected before the run, so the signal cannot be missed. The status must already be
        // Failed when the handler is called, and the count below requires exactly one call.
        op->ConnectToProcessingFinishedSignal(
            [&](AsyncOperationPtr ended) {
                ++heard;
                EXPECT_EQ(ended->GetOperationStatus(), kAsyncOperationStatus_Failed) << c.what;
            },
            50);
        // True here means that the run came to an end, not that it succeeded; the cancelled runs
        // expect true as well.
        ASSERT_TRUE(RunQueued(op)) << c.what;
        EXPECT_EQ(heard, 1) << c.what;
        EXPECT_NE(Why(*op).find(c.reason), std::string::npos) << c.what << ": " << Why(*op);
    }
}

TEST(VoxmatchAnalysis, TheBandedPathFindsAKnownWarpAndStaysInsideItsBand)
{
    // Two series whose frames are their positions along a ramp: target frame j matches reference
    // frame 2j for the first half, then runs at one to one.
    auto series = [](const std::vector<double>& positions) {
        // Every band is a multiple of the position, so frames match exactly only at equal
        // positions, and differ more the further apart they are. Position 50 gives 5.0 in the
        // first band and 10.0 in the second. Values are stored frame by frame.
        voxmatch::FeatureSeries s;
        s.frames = int64_t(positions.size());
        for (double p : positions)
            for (int b = 0; b < voxmatch::kBandCount; ++b)
                s.values.push_back(float(p * (b + 1) / 10.0));
        return s;
    };
    std::vector<double> reference, target;
    for (int i = 0; i < 400; ++i)
        reference.push_back(i);
    // Covers positions 0 to 198 in steps of 2; the second loop goes on from 200 to 399. The target
    // thus has 300 frames and ends on the same position as the reference's 400.
    for (int j = 0; j < 100; ++j)
        target.push_back(2 * j);
    for (int j = 100; j < 300; ++j)
        target.push_back(200 + (j - 100));
    int64_t bytes = 0;
    const auto path = voxmatch::AlignBanded(series(reference), series(target), 40, {}, &bytes);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front().reference, 0);
    EXPECT_EQ(path.front().target, 0);
    EXPECT_EQ(path.back().reference, 399);
    EXPECT_EQ(path.back().target, 299);
    // Since reference[0] is 0, this compares the path with the known warp: target frame 50 must
    // meet reference frame 99, 100 or 101, and frame 150 must meet 249, 250 or 251.
    for (const auto& p : path)
        EXPECT_LE(std::abs(double(p.reference) - reference[0] - target[size_t(p.target)]), 1.0)
            << p.reference << ":" << p.target;
    // Memory: two rows of costs and two bits per banded cell, far below the full grid.
    const int64_t half = voxmatch::BandHalfWidth(400, 300, 40);
    // Two bits per cell put four cells in a byte, hence the division by 4, with 1 added for
    // rounding; the two cost rows take 8 bytes a cell. For a half width of 40 that is 8100 + 1 +
    // 1296 = 9397 bytes, against 30000 for the full grid's bits.
    EXPECT_LE(bytes, 400 * (2 * half + 1) / 4 + 1 + 2 * (2 * half + 1) * 8);
    EXPECT_LT(bytes, 400 * 300 / 4);
    // A band too narrow for the warp still gives a path end to end.
    const auto narrow = voxmatch::AlignBanded(series(reference), series(target), 1);
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(narrow.back().reference, 399);
}
