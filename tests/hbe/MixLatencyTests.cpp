// Effects that delay their output (look-ahead limiters, a test effect that only lags) in clip,
// track, bus and master racks: the offline mix, a mix from any start, playback in blocks and
// after jumps, and a track's pre-render stay in time with the dry audio, sample for sample, and
// whole at both ends.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "LaggingFilter.h"
#include "MediaTestFiles.h"
#include "MixTestSupport.h"
#include "TempFolders.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/MultitrackSequenceRenderer.h"
#include "hbe/StretchParameters.h"
#include "hbe/TrackMixdownOperation.h"
#include "zvaudiofilterhost/AudioFilter.h"

using namespace mixtest;

namespace {

class MixLatency : public asynctest::AsyncFixture {
protected:
    hvtest::TempDir dir;
};

using RackPtr = boost::intrusive_ptr<hbe::AudioHvCompRack>;

/// Puts an effect lagging by `lag` in the slot (nothing for 0: the dry session).
void PutLag(const RackPtr& rack, unsigned slot, int lag)
{
    // A lag that integer division brought down to 0 leaves the slot empty, as in the dry session.
    // ASSERT_TRUE in a helper leaves only the helper, and the test goes on with the failure
    // recorded.
    if (lag > 0)
        ASSERT_TRUE(rack->SetSlotInfo(slot, {hbe::AudioHvComp::Create(new hbetest::LaggingFilter(lag))}));
}

/// Puts the built-in hard limiter at its defaults (ceiling -0.1 dB, 12 ms look-ahead) in the slot.
void PutLimiter(const RackPtr& rack, unsigned slot)
{
    auto limiter = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.HardLimiter");
    ASSERT_TRUE(limiter);
    ASSERT_TRUE(rack->SetSlotInfo(slot, {hbe::AudioHvComp::Create(limiter)}));
}

/// Below the limiter's ceiling everywhere, and different at every sample of a channel.
float Quiet(int c, int64_t i) { return float(0.3 * std::sin(0.0037 * double(i) * (c + 1) + c) + 1e-6 * double(i % 7)); }

/// Whether every channel of the mix holds sound (a case that mixes silence proves nothing).
bool Sounds(const Planes& planes)
{
    if (planes.empty())
        return false;
    for (const auto& p : planes) {
        // Taken per channel, so one silent channel is enough to fail; Quiet peaks near 0.3, well
        // over the 0.01 asked.
        float peak = 0.0f;
        for (float v : p)
            peak = std::max(peak, std::abs(v));
        if (peak < 0.01f)
            return false;
    }
    return true;
}

// A session built with effects lagging by `lag` (none at 0), which must mix as it does without.
struct LagCase {
    const char* what;
    // Frames to mix. Each case below runs past the end of its last clip, so sound arriving late
    // shows up there.
    int64_t length;
    // Called twice per lag, with 0 on one session and with the lag on another, so whatever else it
    // sets applies to both mixes.
    std::function<void(const SessionPtr&, int lag)> build;
};

const int kLags[] = {1, 576, 70001}; // a sample, the limiter's look-ahead, more than a mix slice

TEST_F(MixLatency, AClipThroughALaggingRackMixesToItsSourceWholeAtAnyPosition)
{
    const auto stereo = Source(2, 100000, Quiet);
    const auto mono = Source(1, 100000, Quiet);
    struct Place {
        int64_t start, length, inPoint;
        bool mono;
    };
    // At 0, at odd offsets, across the mix's 64k slices, from an in-point, a mono clip.
    const Place places[] = {{0, 50000, 0, false},     {1, 49999, 0, false},   {1001, 30001, 333, false},
                            {65535, 3, 0, false},     {65000, 20000, 7, true}, {12345, 87655, 0, true}};
    // The latest clip end is 12345 + 87655 = 100000, so the 40000 frames after it must be silent.
    // The clip of 3 frames at 65535 lies across 65536, where a new 64k slice starts.
    const int64_t length = 140000;
    for (int lag : {0, 1, 576, 70001, -1}) { // -1: the limiter of the sound panel's volume
        for (const Place& p : places) {
            SCOPED_TRACE("lag " + std::to_string(lag) + ", clip at " + std::to_string(p.start));
            auto session = Session();
            auto clip = AddClip(session, AddTrack(session), p.mono ? mono : stereo, p.start, p.length, p.inPoint);
            // Both branches create the clip's rack, so lag 0 tests an empty rack rather than none.
            if (lag < 0)
                PutLimiter(clip->GetOrCreateAudioHvCompRack(), 0);
            else
                PutLag(clip->GetOrCreateAudioHvCompRack(), 2, lag);
            // Starts silent, and only the clip's own frames are filled, so sound one frame early
            // or late counts as an error. With start 1001 and in-point 333, mix frame 1001 is
            // source frame 333. A mono clip is expected at full level on both channels.
            Planes expected = Zeros(2, length);
            for (int c = 0; c < 2; ++c)
                for (int64_t t = p.start; t < p.start + p.length; ++t)
                    expected[size_t(c)][size_t(t)] = Quiet(p.mono ? 0 : c, t - p.start + p.inPoint);
            // A shift by one frame moves channel 0 by up to about 0.3 * 0.0037 = 0.0011, far above
            // this tolerance, which leaves room for float rounding alone.
            EXPECT_LE(MaxDifference(Mix(session, 0, length), expected), 1e-6);
        }
    }
}

TEST_F(MixLatency, TracksWithLaggingRacksStayInTimeWithDryTracksOnTheSameBus)
{
    const auto a = Source(2, 90000, Quiet);
    const auto b = Source(2, 90000, [](int c, int64_t i) { return Quiet(1 - c, i + 5000); });
    const auto m = Source(1, 90000, [](int, int64_t i) { return Quiet(0, 3 * i); });
    const LagCase cases[] = {
        {"a lagging track beside a dry one into the master", 100000,
         [&](const SessionPtr& s, int lag) {
             auto limited = AddTrack(s);
             PutLag(limited->GetAudioHvCompRack(), 0, lag);
             AddClip(s, limited, a, 0, 90000);
             AddClip(s, AddTrack(s), b, 1001, 80000);
         }},
        {"three tracks lagging by different amounts, one mono", 100000,
         [&](const SessionPtr& s, int lag) {
             auto one = AddTrack(s);
             PutLag(one->GetAudioHvCompRack(), 0, lag);
             AddClip(s, one, a, 10, 90000);
             auto two = AddTrack(s);
             // Two effects in one rack add up. Lag 576 gives 192 + 288 = 480 here, 576 on the
             // first track and 82 on the mono one; lag 1 leaves only the first track lagging.
             PutLag(two->GetAudioHvCompRack(), 0, lag / 3);
             PutLag(two->GetAudioHvCompRack(), 5, lag / 2);
             AddClip(s, two, b, 0, 90000);
             auto three = AddTrack(s, 1);
             PutLag(three->GetAudioHvCompRack(), 1, lag / 7);
             AddClip(s, three, m, 333, 90000);
         }},
        {"a lagging bus beside a dry track, and a lagging track in the bus", 100000,
         [&](const SessionPtr& s, int lag) {
             auto bus = AddBus(s);
             // For lag 576 the three ways to the master are late by different sums: 288 + 576 =
             // 864 for the routed track, 576 for the dry one in the bus, and 0 for the track
             // outside it.
             PutLag(bus->GetAudioHvCompRack(), 0, lag);
             auto routed = AddTrack(s);
             PutLag(routed->GetAudioHvCompRack(), 0, lag / 2);
             EXPECT_TRUE(s->AssignAudioOutput(routed, bus->GetID(), false, true));
             auto dryRouted = AddTrack(s);
             EXPECT_TRUE(s->AssignAudioOutput(dryRouted, bus->GetID(), false, true));
             AddClip(s, routed, a, 0, 90000);
             AddClip(s, dryRouted, m, 77, 80000);
             AddClip(s, AddTrack(s), b, 5, 90000);
         }},
        {"a track's output and its send into a lagging bus", 100000,
         [&](const SessionPtr& s, int lag) {
             auto bus = AddBus(s);
             PutLag(bus->GetAudioHvCompRack(), 0, lag);
             auto track = AddTrack(s);
             PutLag(track->GetAudioHvCompRack(), 3, lag / 5);
             // The same audio reaches the master twice, straight and through the bus. With lag 576
             // both ways share the track's 115 frames and only the send adds the bus's 576; out of
             // step, the copies would no longer add up as in the dry mix.
             EXPECT_TRUE(s->AssignAudioSend(track, 0, bus->GetID(), -1));
             track->GetAudioSendComp(0)->SetParam(hbe::AudioSendComp::kVolume, 0.5f);
             AddClip(s, track, a, 0, 90000);
         }},
        {"the master's own rack and a track's equaliser", 100000,
         [&](const SessionPtr& s, int lag) {
             // Everything passes the master's rack, so it puts no track out of step with another;
             // uncompensated, the whole mix would be late and lose its end instead.
             PutLag(s->GetAudioTrackGroup()->GetMasterTrack()->GetAudioHvCompRack(), 0, lag);
             auto track = AddTrack(s);
             // Set at lag 0 as well, so the reference has the same equaliser and the lag is the
             // one difference.
             track->GetEQComp()->GetAudioFilter()->SetParameter("LowGainDb", 6.0);
             PutLag(track->GetAudioHvCompRack(), 0, lag);
             AddClip(s, track, a, 0, 90000);
             AddClip(s, AddTrack(s), b, 100, 90000);
         }},
        {"fader keyframes of a track into a lagging bus, on the session's time", 100000,
         [&](const SessionPtr& s, int lag) {
             auto bus = AddBus(s);
             PutLag(bus->GetAudioHvCompRack(), 0, lag);
             auto track = AddTrack(s);
             EXPECT_TRUE(s->AssignAudioOutput(track, bus->GetID(), false, true));
             // From the first key to the second the volume climbs 0.25 over 30000 frames, so a
             // curve that followed the delayed audio, 576 frames off, would be wrong by about
             // 0.0048.
             track->GetFaderComp()->GetAudioParams()->GetAudioParam(hbe::AudioFaderComp::kVolume)->GetKeyframeContainer()
                 .SetKeyframes({{0.0f, 0}, {0.25f, 30000}, {0.05f, 60000}});
             AddClip(s, track, a, 0, 90000);
             AddClip(s, AddTrack(s), b, 0, 90000);
         }},
        {"a clip's fades and gain keyframes after its lagging rack", 100000,
         [&](const SessionPtr& s, int lag) {
             auto clip = AddClip(s, AddTrack(s), a, 1000, 80000, 500);
             PutLag(clip->GetOrCreateAudioHvCompRack(), 0, lag);
             // The fade ranges run within the clip, 0 to 80000, while the gain keyframes run from
             // the in-point 500 to 500 + 80000 in the source.
             clip->SetFadeInParams({0, 20000, true, true, 0, 0.0f, true});
             clip->SetFadeOutParams({70000, 80000, false, true, 0, 0.0f, true});
             clip->GetVolumeComp()->GetAudioParams()->GetAudioParam(hbe::AudioGainComp::kVolume)
                 ->GetKeyframeContainer()
                 .SetKeyframes({{0.25f, 500}, {0.1f, 80500}});
         }},
    };
    for (const LagCase& c : cases)
        for (int lag : kLags) {
            SCOPED_TRACE(std::string(c.what) + ", lag " + std::to_string(lag));
            auto dry = Session();
            c.build(dry, 0);
            auto lagged = Session();
            c.build(lagged, lag);
            const Planes reference = Mix(dry, 0, c.length);
            ASSERT_TRUE(Sounds(reference));
            EXPECT_LE(MaxDifference(Mix(lagged, 0, c.length), reference), 1e-6);
        }
}

TEST_F(MixLatency, TheLimiterOnATrackKeepsItInTimeWithADryTrack)
{
    // The dry track plays the limited one's audio inverted: in time, the mix is silence.
    const auto a = Source(2, 60000, Quiet);
    const auto inverted = Source(2, 60000, [](int c, int64_t i) { return -Quiet(c, i); });
    auto session = Session();
    auto limited = AddTrack(session);
    PutLimiter(limited->GetAudioHvCompRack(), 0);
    AddClip(session, limited, a, 1001, 60000);
    AddClip(session, AddTrack(session), inverted, 1001, 60000);
    // The clips end at 61001, so the last 999 frames catch a tail of the limited track that came
    // too late and was left uncancelled.
    EXPECT_LE(MaxDifference(Mix(session, 0, 62000), Zeros(2, 62000)), 1e-6);
}

TEST_F(MixLatency, AMixFromAnyStartIsThatPartOfTheWholeMix)
{
    auto session = Session();
    auto bus = AddBus(session);
    // The clip's way adds up to 1234 + 576 + 300 = 2110 frames of lag, beside a dry track with
    // none.
    PutLag(bus->GetAudioHvCompRack(), 0, 300);
    auto track = AddTrack(session);
    PutLag(track->GetAudioHvCompRack(), 0, 576);
    EXPECT_TRUE(session->AssignAudioOutput(track, bus->GetID(), false, true));
    auto clip = AddClip(session, track, Source(2, 150000, Quiet), 10, 149990);
    PutLag(clip->GetOrCreateAudioHvCompRack(), 0, 1234);
    AddClip(session, AddTrack(session), Source(2, 150000, Signal), 0, 150000);
    const Planes whole = Mix(session, 0, 150000);
    ASSERT_TRUE(Sounds(whole));
    // 1 and 575 lie closer to the session's start than the 2110 frames of lag, 70000 is past the
    // first 64k slice, and 149000 + 1000 ends exactly where the clips do, so the held-back last
    // samples must still come out.
    for (int64_t start : {int64_t(1), int64_t(575), int64_t(70000), int64_t(149000)}) {
        SCOPED_TRACE(start);
        Planes part = Zeros(2, 1000);
        for (int c = 0; c < 2; ++c)
            std::copy_n(whole[size_t(c)].begin() + start, 1000, part[size_t(c)].begin());
        EXPECT_LE(MaxDifference(Mix(session, start, 1000), part), 1e-6);
    }
}

TEST_F(MixLatency, PlaybackInBlocksAndAfterJumpsIsTheCompensatedMix)
{
    auto session = Session();
    auto track = AddTrack(session);
    PutLimiter(track->GetAudioHvCompRack(), 0);
    auto clip = AddClip(session, track, Source(2, 100000, Quiet), 1001, 90000);
    PutLag(clip->GetOrCreateAudioHvCompRack(), 0, 333);
    // The same clip without effects gives the expected mix; Quiet stays under the limiter's
    // ceiling, so the limiter should change nothing but the timing.
    auto dry = Session();
    AddClip(dry, AddTrack(dry), Source(2, 100000, Quiet), 1001, 90000);
    const Planes mixed = Mix(dry, 0, 100000);
    ASSERT_TRUE(Sounds(mixed));

    boost::intrusive_ptr<hbe::MultitrackSequencePlaybackStream> stream(
        new hbe::MultitrackSequencePlaybackStream(session));
    const auto renderer = stream->GetMultitrackSequenceRenderer();
    ASSERT_TRUE(renderer);
    // Render plays the snapshot that Refresh takes, and gives silence without one.
    ASSERT_TRUE(renderer->Refresh());
    // Blocks in order (small and large), then jumps back and forth.
    struct Block {
        int64_t at, count;
    };
    // The first four blocks join up (0, 100, 4196, 24196), so the effects' state must carry over
    // from one to the next. 50000, 1234 and 88000 are jumps, after which audio of the old place
    // must not be heard; the last block runs past the clip's end at 91001.
    const Block blocks[] = {{0, 100}, {100, 4096}, {4196, 20000}, {24196, 1}, {50000, 3000}, {1234, 2000}, {88000, 12000}};
    for (const Block& b : blocks) {
        // Filled with 1, which Quiet never reaches, so a sample Render leaves unwritten fails the
        // test.
        Planes out(2, std::vector<float>(size_t(b.count), 1.0f));
        float* planes[2] = {out[0].data(), out[1].data()};
        renderer->Render(b.at, b.count, 2, planes);
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < b.count; ++i)
                ASSERT_NEAR(out[size_t(c)][size_t(i)], mixed[size_t(c)][size_t(b.at + i)], 1e-6) << b.at << " " << i;
    }
}

TEST_F(MixLatency, ATrackPreRenderedThroughALaggingRackIsInTime)
{
    auto session = Session();
    auto track = AddTrack(session, 2, u"Voice");
    PutLimiter(track->GetAudioHvCompRack(), 0);
    PutLag(track->GetAudioHvCompRack(), 1, 70001);
    AddClip(session, track, Source(2, 90000, Quiet), 999, 90000);
    // 999 silent frames, then all 90000 of the source; the 70001 frames of lag, and the limiter's
    // own, must show up neither as extra silence at the front nor as a cut at the end.
    Planes expected = Zeros(2, 90999);
    for (int c = 0; c < 2; ++c)
        for (int64_t t = 999; t < 90999; ++t)
            expected[size_t(c)][size_t(t)] = Quiet(c, t - 999);

    const std::string path = (dir / "Voice.wav").string();
    boost::intrusive_ptr<hbe::TrackMixdownOperation> op(new hbe::TrackMixdownOperation(
        u"", u"", track, zvcore::filesupport::File(zvcore::UTF8to16(path)), true, true));
    ASSERT_TRUE(rendertest::RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    EXPECT_LE(MaxDifference(mediatest::ReadSoundFile(path).Planes(), expected), 1e-6);
}

TEST_F(MixLatency, AStretchedClipThroughALaggingRackSoundsAsWithoutIt)
{
    auto make = [](int lag) {
        auto session = Session();
        // 48000 source frames at ratio 1.25 fill exactly the clip's 60000.
        auto clip = AddClip(session, AddTrack(session), Source(2, 48000, Quiet), 500, 60000);
        hbe::StretchParameters p;
        p.stretchMode = hbe::StretchParameters::MODE_REALTIME;
        p.stretchRatio = 1.25;
        clip->SetStretchParameters(p);
        PutLag(clip->GetOrCreateAudioHvCompRack(), 0, lag);
        return session;
    };
    const Planes reference = Mix(make(0), 0, 70000);
    ASSERT_TRUE(Sounds(reference));
    for (int lag : {1, 576})
        EXPECT_LE(MaxDifference(Mix(make(lag), 0, 70000), reference), 1e-6) << lag;
}

TEST_F(MixLatency, AChainLaggingBeyondTheMostThatCanBeKeptInTimeIsRefused)
{
    for (bool onClip : {false, true}) {
        SCOPED_TRACE(onClip ? "a clip's rack" : "a track's rack");
        auto session = Session();
        auto track = AddTrack(session, 2, u"Slow");
        auto clip = AddClip(session, track, Source(2, 1000, Quiet), 0, 1000);
        // 1048577 frames, one more than 1 << 20, in a single effect; a clip's rack is held to the
        // limit just as a track's is.
        PutLag(onClip ? clip->GetOrCreateAudioHvCompRack() : track->GetAudioHvCompRack(), 0, (1 << 20) + 1);
        boost::intrusive_ptr<hbe::MultitrackMixdownOperation> op(
            new hbe::MultitrackMixdownOperation(u"Mixing...", u"Mix", session, 0, 1000, true));
        ASSERT_TRUE(rendertest::RunQueued(op));
        EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
        // For the clip's rack too, the message has to name the track, in quotes.
        EXPECT_NE(zvcore::UTF16to8(op->GetOperationError().GetErrorText()).find("\"Slow\""), std::string::npos)
            << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    }
}

} // namespace
