/*
 * Checks the position arithmetic and frame accounting of the prefetch source without rendering any
 * audio. A stub fills in the overrides, and MakeSource gives each test a fresh source with its
 * end, loop start, looping and speed already set. The tests then move a position held by the
 * caller, or start the source and read back its own read position. The last test works on frame
 * slots instead: a reset closes a gate while a frame is still out, and the return of that frame
 * opens it again.
 */
#include <vector>

#include <gtest/gtest.h>

#include "zvplayer/AudioFrame.h"
#include "zvplayer/PrefetchSource.h"

namespace {

using zvplayer::PrefetchRegion;

// The bookkeeping only: it hands out no frames.
class Source : public zvplayer::AudioPrefetchSource {
public:
    int64_t GetNextFrame(zvplayer::AudioFrame** frame) override
    {
        *frame = nullptr;
        return -1;
    }
    void RecycleBuffer(zvplayer::AudioFrame*) override {}
    int32_t GetChannelCount() const override { return 1; }
};

// The frame size is left unset here, so a test that uses play list regions or prefetch counts has
// to call SetFrameSize itself.
boost::intrusive_ptr<Source> MakeSource(int64_t end, int64_t loopStart, bool looping, float speed = 1.0f)
{
    boost::intrusive_ptr<Source> source(new Source);
    source->SetEndPosition(end);
    source->SetLoopStartPosition(loopStart);
    source->SetLooping(looping);
    source->SetSpeed(speed);
    return source;
}

TEST(PrefetchSource, AdvanceAlongTheLoopAndTheStart)
{
    struct Row {
        const char* what;
        int64_t end, loopStart;
        bool looping;
        float speed;
        int64_t from, count, expected;
    };
    // Worked through: 98 + 2 = 100 is past 99 and gives 10, while 97 + 2 = 99 is still inside
    // because the end is inclusive. Backward, 11 - 2 = 9 is below the loop start and gives 99, and
    // 1 - 2 = -1 is held at 0. Only the sign of the speed matters to the step, not its size.
    const Row rows[] = {
        {"forward past the end wraps to the loop start", 99, 10, true, 1.0f, 98, 2, 10},
        {"forward onto the end stays", 99, 10, true, 1.0f, 97, 2, 99},
        {"forward without looping runs on", 99, 10, false, 1.0f, 98, 2, 100},
        {"backward below the loop start wraps to the end", 99, 10, true, -1.0f, 11, 2, 99},
        {"backward without looping stops at 0", 99, 10, false, -1.0f, 1, 2, 0},
        {"a speed of 0 counts as backward", 99, 10, false, 0.0f, 5, 1, 4},
    };
    for (const Row& row : rows) {
        const auto source = MakeSource(row.end, row.loopStart, row.looping, row.speed);
        int64_t position = row.from;
        source->AdvancePosition(&position, row.count);
        EXPECT_EQ(position, row.expected) << row.what;
    }
}

TEST(PrefetchSource, RegionsWithRepeatsAndLoopBack)
{
    // Frames of 10 samples; regions in samples: [0, 30) twice, then [100, 120); the list loops
    // back to the second region.
    const auto source = MakeSource(1000, 0, true);
    source->SetFrameSize(10);
    // The last argument is the index of the region to loop back to, counted from 0.
    source->SetPlayListRegions({{0, 30, 2, 0}, {100, 120, 1, 0}}, 0, 1);
    source->SetPlayListActive(true);
    std::vector<int64_t> path;
    int64_t position = 0;
    for (int i = 0; i < 9; ++i) {
        source->AdvancePosition(&position, 1);
        path.push_back(position);
    }
    // Region ends are frames 3 and 12 (inclusive as the source counts them).
    EXPECT_EQ(path, (std::vector<int64_t>{1, 2, 3, 0, 1, 2, 3, 10, 11}));
    // The three steps go from 11 to 12, to 10 (the second region's first frame) and to 11.
    for (int i = 0; i < 3; ++i)
        source->AdvancePosition(&position, 1);
    EXPECT_EQ(position, 11) << "12, then past the last region: back to the second";
    EXPECT_EQ(source->GetCurrentRegionIndex(), 1u);

    // Not looping: past the last region the position runs on.
    const auto once = MakeSource(1000, 0, false);
    once->SetFrameSize(10);
    // With frames of 10 samples this region ends at frame 1, so one step from 1 leaves it and the
    // region index becomes 1, equal to the number of regions.
    once->SetPlayListRegions({{0, 10, 1, 0}}, 0, 0);
    int64_t p = 1;
    once->AdvancePosition(&p, 1);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(once->GetCurrentRegionIndex(), 1u);
}

TEST(PrefetchSource, ADirectionReversalMovesTheReadPosition)
{
    const auto source = MakeSource(99, 0, false);
    source->Start(50, 0);
    source->SetSpeedAtPosition(2.0f, 20);
    EXPECT_EQ(source->GetReadPosition(), 50) << "same direction";
    // The sign change is what moves the read position: 20 - 2 = 18, counted from the position
    // passed in and not from the 50 it was reading at.
    source->SetSpeedAtPosition(-1.0f, 20);
    EXPECT_EQ(source->GetReadPosition(), 18) << "two frames back from the position given";
}

TEST(PrefetchSource, CountsLengthsOffsetsAndAFrameSizeOfZero)
{
    const auto source = MakeSource(300, 100, false);
    source->SetPrefetchAmount(4096);
    EXPECT_EQ(source->GetPrefetchFrameCount(), 1) << "frame size 0";
    int64_t position = 5;
    source->SetPlayListRegions({{0, 10, 1, 0}}, 0, 0);
    source->AdvancePosition(&position, 1);
    EXPECT_EQ(position, 6) << "regions cannot be placed without a frame size";
    source->SetFrameSize(1024);
    // 4096 / 1024 = 4, plus one more frame; with a frame size of 0 just that extra one is left.
    EXPECT_EQ(source->GetPrefetchFrameCount(), 5);
    source->SetFrameCount(3);
    EXPECT_EQ(source->GetFramesCapacity(), 3 * 1024);

    // Without looping the length runs from the start position, 300 - 50 = 250; with looping it
    // runs from the loop start, 300 - 100 = 200.
    source->SetStartPosition(50);
    EXPECT_EQ(source->GetPlayLength(), 250);
    source->SetLooping(true);
    EXPECT_EQ(source->GetPlayLength(), 200);

    source->Start(40, 7);
    EXPECT_TRUE(source->IsRunning());
    EXPECT_EQ(source->GetReadPosition(), 40);
    // The offset given at Start was 7, so a new offset of 10 moves the position by the difference
    // of 3, from 40 to 43.
    source->SetOffset(10);
    EXPECT_EQ(source->GetReadPosition(), 43);
    EXPECT_EQ(source->GetOffsetPosition(), 43);
    EXPECT_EQ(source->GetFixedCount(), 2);
    source->Stop();
    EXPECT_FALSE(source->IsRunning());
}

TEST(PrefetchSource, ResetFramesKeepsTheGateClosedWhileFramesAreOut)
{
    const auto source = MakeSource(100, 0, false);
    // The frame count matches the two entries of the slot arrays below.
    source->SetFrameCount(2);
    int a = 0, b = 0;
    zvplayer::PrefetchFrameSlot used, inPlay, empty;
    used.data1 = &a;
    inPlay.data1 = &b;
    inPlay.state = 1; // being played: not reset
    zvplayer::PrefetchFrameSlot* slots[] = {&used, &inPlay};

    source->ResetFrames(false, slots);
    EXPECT_TRUE(source->GetGate().IsOpen()) << "not ready: nothing happens";
    source->SetReady(true);
    source->ResetFrames(false, slots);
    EXPECT_FALSE(source->GetGate().IsOpen());
    EXPECT_EQ(source->GetOutstandingFrameCount(), 1u);
    EXPECT_EQ(used.second.load(), 1u);
    // The gate waits for the one outstanding frame, so this single return brings it back open.
    source->FrameReturned(&used);
    EXPECT_TRUE(source->GetGate().IsOpen());

    // A slot without data and a slot in play are both passed over, so there is nothing to wait
    // for.
    zvplayer::PrefetchFrameSlot* idle[] = {&empty, &inPlay};
    source->ResetFrames(false, idle);
    EXPECT_TRUE(source->GetGate().IsOpen()) << "nothing outstanding";
    // With true the same used slot is not counted as outstanding, and the gate is not closed for
    // it.
    source->ResetFrames(true, slots);
    EXPECT_TRUE(source->GetGate().IsOpen());
    EXPECT_EQ(source->GetOutstandingFrameCount(), 0u);
}

} // namespace
