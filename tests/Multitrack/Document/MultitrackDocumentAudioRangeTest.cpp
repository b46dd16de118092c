// Whether a range of a session would sound, and the range narrowed to the span of its clips.

#include <functional>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioParam.h"
#include "hbe/AudioParams.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/ComponentSlot.h"

namespace {

using namespace sessiontest;

/// Keyframes of value 0 on the clip's volume envelope at the content positions, and of value 1 at
/// the `loud` ones.
void HoldAtZero(const ClipPtr& clip, std::initializer_list<int64_t> times, std::initializer_list<int64_t> loud = {})
{
    hvc::KeyframeSet keyframes;
    // The calls do not follow time order: in one row the loud keyframe at 3000 is added after the
    // zero at 30000.
    for (int64_t t : times)
        keyframes.emplace(0.0f, t);
    for (int64_t t : loud)
        keyframes.emplace(1.0f, t);
    clip->GetComponent(hbe::kComponentSlot_ClipGain)->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(
        keyframes);
}

TEST(MultitrackDocumentAudioRange, AnswersAndNarrowsAsTheClipsAndTheirLevelsSay)
{
    // Holds one case: a change to the two clips, the range asked about, and the answer with the
    // range as it should come back. Where nothing sounds, the range is expected back unchanged.
    struct Row {
        const char* what;
        std::function<void(const SessionPtr&, const ClipPtr&, const ClipPtr&)> setUp;
        int64_t start, end;
        bool sounds;
        int64_t narrowedStart, narrowedEnd;
    };
    // Clips over [48000, 96000) (from in-point 2000) and [120000, 150000).
    const auto none = [](const SessionPtr&, const ClipPtr&, const ClipPtr&) {};
    // Keyframes are in content time, ranges in session time. Session 50000 is content 50000 -
    // 48000 + 2000 = 4000, and 60000 is 14000. So zeros at 2500 and 30000 enclose the range, a
    // full level at 10000 lies inside it, and one at 3000 lies behind the zero at 4000, which sits
    // right on the range's start.
    const Row rows[] = {
        {"a range before the first clip", none, 0, 1000, false, 0, 1000},
        {"a range over every clip, one of them audible", none, 0, 200000, true, 48000, 150000},
        {"a range inside a clip without zero keyframes", none, 50000, 60000, true, 50000, 60000},
        {"a range running past the last clip", none, 130000, 180000, true, 130000, 150000},
        {"the only clip held at zero before and after the range",
         [](const SessionPtr&, const ClipPtr& a, const ClipPtr&) { HoldAtZero(a, {2500, 30000}); }, 50000, 60000, false,
         50000, 60000},
        {"zero before and after the range but a full level between",
         [](const SessionPtr&, const ClipPtr& a, const ClipPtr&) { HoldAtZero(a, {2500, 30000}, {10000}); }, 50000, 60000,
         true, 50000, 60000},
        {"a full level before the last zero ahead of the range does not count",
         [](const SessionPtr&, const ClipPtr& a, const ClipPtr&) { HoldAtZero(a, {2500, 4000, 30000}, {3000}); }, 50000,
         60000, false, 50000, 60000},
        {"a zero keyframe only before the range",
         [](const SessionPtr&, const ClipPtr& a, const ClipPtr&) { HoldAtZero(a, {2500}); }, 50000, 60000, true, 50000,
         60000},
        {"a muted master",
         [](const SessionPtr& s, const ClipPtr&, const ClipPtr&) {
             s->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack()->SetMute(true);
         },
         0, 200000, false, 0, 200000},
        {"an empty range", none, 50000, 50000, false, 50000, 50000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a session of its own, because keyframes and a muted master would otherwise
        // carry over into the next.
        const SessionPtr session = NewSession(200000);
        const TrackPtr track = AddTrack(session);
        const ClipPtr a = AddClip(session, track, 48000, 96000);
        a->SetContentInPoint(2000);
        // Placed on a second track and left alone by the rows. It starts at 120000, so it cannot
        // make the range from 50000 to 60000 sound.
        const ClipPtr b = AddClip(session, AddTrack(session), 120000, 150000);
        row.setUp(session, a, b);
        // The call narrows its arguments in place, so it is given copies; the row itself is const.
        int64_t start = row.start, end = row.end;
        EXPECT_EQ(session->HasAudioData(start, end), row.sounds);
        EXPECT_EQ(start, row.narrowedStart);
        EXPECT_EQ(end, row.narrowedEnd);
        session->SetDocumentReadyForClose();
    }
}

} // namespace
