// The record at the target rate: every position of the session moves with the rate.

#include <limits>

#include "ExportToOMFHelperTestPeer.h"

namespace {

using omftest::Take;

// Checks the scaling by itself, on plain numbers, before the next test applies it to a whole
// record.
TEST(SampleRateChange, PositionsAreRoundedToTheNearestSample)
{
    // The position is multiplied by the new rate and divided by the old one. 12345 at 44100
    // becomes 12345 * 48000 / 44100 = 13436.73, rounded up to 13437, and 1 becomes 1.09, rounded
    // down to 1. The last row would come out 24 times too large for int64_t.
    const struct {
        int64_t position;
        uint32_t newRate;
        uint32_t oldRate;
        int64_t expected;
    } rows[] = {
        {44100, 48000, 44100, 48000},
        {88200, 48000, 44100, 96000},
        {12345, 48000, 44100, 13437},
        {1, 48000, 44100, 1},
        {0, 48000, 44100, 0},
        {48000, 44100, 48000, 44100},
        // A record without a rate has nothing to scale from.
        {12345, 48000, 0, 12345},
        // Far past the range: held at its end.
        {std::numeric_limits<int64_t>::max(), 192000, 8000, std::numeric_limits<int64_t>::max()},
    };
    for (const auto& row : rows)
        EXPECT_EQ(app::ExportToOMFHelperTestPeer::GetNewSampleIndex(row.position, row.newRate, row.oldRate),
                  row.expected)
            << row.position << " at " << row.oldRate << " to " << row.newRate;
}

// The same few positions are spread over the fields, so the results are easy to recognise: 44100
// becomes 48000, 88200 becomes 96000, 12345 becomes 13437, and 1 stays 1.
TEST(SampleRateChange, EveryPositionOfTheRecordMoves)
{
    omftest::Record record;
    record.edit->SetSampleRate(44100);
    record.edit->SetDuration(88200);
    // Start and length, not start and end: both are scaled on their own.
    record.edit->SetTimeSelection(44100, 88200);
    record.edit->SetViewState(1, 88200, 10, 20);
    record.edit->SetPlayPosition(12345);
    record.edit->SetSMPTEStart(44100);
    const auto track = record.AddTrack(1, 1);
    const auto clip = omftest::AddClip(*track, 0, 44100, 88200, 12345);
    // Fade offsets count from the clip and are scaled like absolute positions.
    const auto fadeIn = Take(clip->GetFadeIn());
    fadeIn->SetStartTime(1);
    fadeIn->SetEndTime(44100);
    const auto fadeOut = Take(clip->GetFadeOut());
    fadeOut->SetStartTime(12345);
    fadeOut->SetEndTime(88200);
    omftest::AddVolumeKeyframe(*clip, 88200);
    // An automation point on the track's output, which moves although it belongs to no clip.
    Take(Take(track->GetOutputComponent())->GetParameterKeyframes(0))->AddKeyframe(-100.0f, 12345, 0, 0);
    // The counterexample: a keyframe on the clip's mute component, which has to keep its time.
    const auto untouched = Take(clip->GetMuteComponent());
    Take(untouched->GetParameterKeyframes(0))->AddKeyframe(1.0f, 44100, 0, 0);

    app::ExportToOMFHelperTestPeer peer(record.info);
    // The target has to be set before the conversion, which reads it from the peer.
    peer.SetTargetRate(48000);
    peer.ConvertRecordToTargetRate();

    const app::session::SessionInfo& info = *record.info;
    EXPECT_EQ(info.sampleRate, 48000u);
    EXPECT_EQ(info.duration, 96000);
    EXPECT_EQ(info.state.selectionStart, 48000);
    EXPECT_EQ(info.state.selectionLength, 96000);
    EXPECT_EQ(info.state.viewStart, 1);
    EXPECT_EQ(info.state.viewLength, 96000);
    EXPECT_EQ(info.state.playPosition, 13437);
    EXPECT_EQ(info.state.smpteStart, 48000);
    const auto& track0 = *info.audioTracks[0];
    const auto& clip0 = *track0.clips[0];
    EXPECT_EQ(clip0.startTime, 48000);
    EXPECT_EQ(clip0.duration, 96000);
    EXPECT_EQ(clip0.sourceStart, 13437);
    EXPECT_EQ(clip0.fadeIn->beginOffset, 1);
    EXPECT_EQ(clip0.fadeIn->endOffset, 48000);
    EXPECT_EQ(clip0.fadeOut->beginOffset, 13437);
    EXPECT_EQ(clip0.fadeOut->endOffset, 96000);
    EXPECT_EQ(omftest::FirstVolumeKeyframe(clip0), 96000);
    EXPECT_EQ(track0.audio.output->parameters[0]->keyframes[0].time, 13437);
    EXPECT_EQ(clip0.mute.parameters[0]->keyframes[0].time, 44100) << "only the clip's volume envelope moves";
}

// The special cases of the conversion, seen through the rate and the duration of the session.
TEST(SampleRateChange, TheRateAlwaysBecomesTheTargetUnlessTheTargetIsNone)
{
    // A negative duration is raised to 0 just when scaling takes place: -5 becomes 0 from 44100 to
    // 48000 but stays -5 when the rates agree. An old rate of 0 adopts the target and leaves 100
    // at 100, which avoids a division by zero. A target of 0 leaves both values alone.
    const struct {
        const char* what;
        uint32_t oldRate;
        uint32_t target;
        int64_t duration;
        uint32_t rateAfter;
        int64_t durationAfter;
    } rows[] = {
        {"a negative duration becomes no length", 44100, 48000, -5, 48000, 0},
        {"the same rate changes nothing", 48000, 48000, -5, 48000, -5},
        {"a record without a rate takes the target's", 0, 48000, 100, 48000, 100},
        {"no target keeps the session's rate", 44100, 0, 44100, 44100, 44100},
    };
    // A record is converted once and then discarded, because the conversion overwrites the rate it
    // started from.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        omftest::Record record;
        record.edit->SetSampleRate(row.oldRate);
        record.edit->SetDuration(row.duration);
        app::ExportToOMFHelperTestPeer peer(record.info);
        peer.SetTargetRate(row.target);
        peer.ConvertRecordToTargetRate();
        EXPECT_EQ(record.info->sampleRate, row.rateAfter);
        EXPECT_EQ(record.info->duration, row.durationAfter);
    }
}

} // namespace
