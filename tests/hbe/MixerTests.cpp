// The offline mixer against plain per-sample sums of generated sessions: clips, fades and
// crossfades, loops, what is silent, routing through buses and sends, the pan law, a clip's pan, racks and the
// stretch; a surround clip folded down as sox folds it; the same bits on any number of workers.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MediaTestFiles.h"
#include "MixTestSupport.h"
#include "TempFolders.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/ClipChannelMix.h"
#include "hbe/MediaReader.h"
#include "hbe/PanLaw.h"
#include "hbe/PerfSettings.h"
#include "zvaudiofilterhost/AudioFilter.h"

using namespace mixtest;

namespace {

// The pan mode, the pan power and the number of mixer threads are set through free functions and
// are not part of a session, so a value set by one test would still hold in the next. TearDown
// puts them at fixed values; it runs after a fatal assertion too, so a test that stops early
// leaves nothing behind.
class Mixer : public asynctest::AsyncFixture {
protected:
    void TearDown() override
    {
        hbe::SetPanMode(hbe::kPanModeLinear);
        hbe::SetPanPower(-3.0);
        hbe::perf::SetMixerThreadCount(0);
        asynctest::AsyncFixture::TearDown();
    }
};

/// Adds f(c, t) to every sample of [from, to).
void AddTo(Planes& planes, int64_t from, int64_t to, const std::function<float(int, int64_t)>& f)
{
    // The range is clipped to the planes, and f still receives the session's time rather than an
    // offset from the start of the range. Samples are added, not replaced, so calls on overlapping
    // ranges sum up as clips on separate tracks do.
    for (size_t c = 0; c < planes.size(); ++c)
        for (int64_t t = std::max<int64_t>(from, 0); t < std::min<int64_t>(to, int64_t(planes[c].size())); ++t)
            planes[c][size_t(t)] += f(int(c), t);
}

// Turns decibels into an amplitude factor. -6 dB gives about 0.5012, not 0.5, so references use
// this function wherever a level is given in decibels.
float Gain(double db) { return float(std::pow(10.0, db / 20.0)); }

// The parameter is set on the filter before the filter is wrapped and placed in the slot. The
// fatal assertions need a function returning void, and they leave just this function: the caller
// carries on, and the missing effect then shows up in its comparison as well.
void PutEffect(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack, unsigned slot, const zvcore::UTF16String& id,
               const std::string& parameter, double value)
{
    auto effect = zvaudiofilterhost::utility::CreateAudioFilter(id);
    ASSERT_TRUE(effect);
    ASSERT_TRUE(effect->SetParameter(parameter, value));
    ASSERT_TRUE(rack->SetSlotInfo(slot, {hbe::AudioHvComp::Create(effect)}));
}

// Each case builds a session and what its mix of [0, length) must be.
struct SessionCase {
    const char* what;
    int64_t length;
    // Receives an empty stereo session, fills it, and returns the reference computed from Signal
    // without the mixer.
    std::function<Planes(const SessionPtr&)> build;
};

TEST_F(Mixer, SessionsMixAsThePlainSumOfWhatTheyPlay)
{
    // Both sources are longer than what the cases take from them, apart from the looped case,
    // which makes its own short one. The lambdas hold them by reference and run inside this test.
    const auto source = Source(2, 200000, Signal);
    const auto mono = Source(1, 100000, Signal);
    const SessionCase cases[] = {
        {"two tracks at unity, one clip from an in-point", 180000,
         [&](const SessionPtr& s) {
             AddClip(s, AddTrack(s), source, 1000, 150000);
             AddClip(s, AddTrack(s), source, 70000, 100000, 5000);
             Planes r = Zeros(2, 180000);
             AddTo(r, 1000, 151000, [](int c, int64_t t) { return Signal(c, t - 1000); });
             // From 70000 to 151000 both clips sound and their samples add up. The second starts
             // 5000 samples into its source, so time 70000 plays sample 5000.
             AddTo(r, 70000, 170000, [](int c, int64_t t) { return Signal(c, t - 70000 + 5000); });
             return r;
         }},
        {"a linear crossfade of two clips on one track", 120000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             auto a = AddClip(s, track, source, 0, 60000);
             auto b = AddClip(s, track, source, 40000, 70000, 100000);
             // Fade positions count from the clip's own start, not from the session's. The
             // fade-out at 40000 to 60000 of the first clip and the fade-in at 0 to 20000 of the
             // second, which starts at 40000, therefore cover the same stretch of the session.
             hbe::FadeParams out{40000, 60000, false, true, 0, 0.0f, true};
             hbe::FadeParams in{0, 20000, true, true, 0, 0.0f, true};
             a->SetFadeOutParams(out);
             b->SetFadeInParams(in);
             // The link is made on both sides: the tail of the first clip names the second, and
             // the head of the second names the first.
             a->SetTailCrossfadeClip(b);
             b->SetHeadCrossfadeClip(a);
             Planes r = Zeros(2, 120000);
             AddTo(r, 0, 60000, [](int c, int64_t t) {
                 // The two gains add up to 1 throughout the overlap: at 45000 the outgoing clip is
                 // at 0.75 and the incoming one at 0.25, at 50000 both are at 0.5.
                 return Signal(c, t) * (t < 40000 ? 1.0f : float(1.0 - double(t - 40000) / 20000.0));
             });
             AddTo(r, 40000, 110000, [](int c, int64_t t) {
                 return Signal(c, t - 40000 + 100000) * (t >= 60000 ? 1.0f : float(double(t - 40000) / 20000.0));
             });
             return r;
         }},
        {"a clip on top hides the one below it", 90000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             AddClip(s, track, source, 0, 90000);
             auto top = AddClip(s, track, source, 30000, 20000, 150000);
             // The higher order wins where clips of one track overlap. The lower clip is replaced
             // there, not summed, and comes back at 50000 at the sample it would have reached
             // anyway.
             top->SetZOrder(1);
             Planes r = Zeros(2, 90000);
             AddTo(r, 0, 90000, [](int c, int64_t t) {
                 return t >= 30000 && t < 50000 ? Signal(c, t - 30000 + 150000) : Signal(c, t);
             });
             return r;
         }},
        {"a looped short clip starts over", 12000,
         [&](const SessionPtr& s) {
             auto shortSource = Source(2, 1000, Signal);
             auto clip = AddClip(s, AddTrack(s), shortSource, 500, 10000, 300);
             clip->SetLooped(true);
             Planes r = Zeros(2, 12000);
             // The loop goes back to the start of the source, not to the in-point: time 500 plays
             // sample 300, time 1199 plays sample 999, and time 1200 plays sample 0.
             AddTo(r, 500, 10500, [](int c, int64_t t) { return Signal(c, (t - 500 + 300) % 1000); });
             return r;
         }},
        {"offline and muted clips are silent", 60000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             // Three clips lie end to end on one track, so a silenced clip must leave a gap of
             // zeros without moving or silencing the one that follows.
             AddClip(s, track, source, 0, 20000)->SetOffline(true, false);
             AddClip(s, track, source, 20000, 20000)->SetMuted(true);
             AddClip(s, track, source, 40000, 20000);
             Planes r = Zeros(2, 60000);
             AddTo(r, 40000, 60000, [](int c, int64_t t) { return Signal(c, t - 40000); });
             return r;
         }},
        {"a +6 dB amplify rack", 50000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             // The effect goes into slot 3 while this case puts nothing into the slots before it,
             // so the signal has to get through those unchanged.
             PutEffect(track->GetAudioHvCompRack(), 3, u"hv.Amplify", "GainDb", 6.0);
             AddClip(s, track, source, 0, 50000);
             const float gain = float(std::pow(10.0, 6.0 / 20.0));
             Planes r = Zeros(2, 50000);
             AddTo(r, 0, 50000, [&](int c, int64_t t) { return Signal(c, t) * gain; });
             return r;
         }},
        {"a clip's own rack plays on what it plays", 50000,
         [&](const SessionPtr& s) {
             auto clip = AddClip(s, AddTrack(s), source, 10000, 30000);
             // The rack belongs to the clip and is made on request. The gain therefore acts on the
             // clip's own range, 10000 to 40000, and the rest of the track stays at zero.
             PutEffect(clip->GetOrCreateAudioHvCompRack(), 0, u"hv.Amplify", "GainDb", 6.0);
             const float gain = float(std::pow(10.0, 6.0 / 20.0));
             Planes r = Zeros(2, 50000);
             AddTo(r, 10000, 40000, [&](int c, int64_t t) { return Signal(c, t - 10000) * gain; });
             return r;
         }},
        {"a -3 dB send to a bus into the master beside the track's own output", 40000,
         [&](const SessionPtr& s) {
             auto bus = AddBus(s);
             PutEffect(bus->GetAudioHvCompRack(), 0, u"hv.Amplify", "GainDb", -6.0);
             auto routed = AddTrack(s);
             auto sending = AddTrack(s);
             // Assigning the output moves this track from the master to the bus, so its signal
             // reaches the mix once, through the bus. The sending track keeps its own output and
             // gets a second path.
             EXPECT_TRUE(s->AssignAudioOutput(routed, bus->GetID(), false, true));
             EXPECT_TRUE(s->AssignAudioSend(sending, 0, bus->GetID(), -1));
             // The send's volume is an amplitude factor, hence the conversion from decibels.
             sending->GetAudioSendComp(0)->SetParam(hbe::AudioSendComp::kVolume, Gain(-3.0));
             AddClip(s, routed, source, 0, 40000);
             AddClip(s, sending, source, 0, 40000, 100000);
             Planes r = Zeros(2, 40000);
             AddTo(r, 0, 40000, [&](int c, int64_t t) {
                 // The bus takes the routed track plus the sending one at about 0.708, and its
                 // rack scales that sum by about 0.501. The sending track's direct path is added
                 // after that, at full level.
                 return (Signal(c, t) + Signal(c, t + 100000) * Gain(-3.0)) * Gain(-6.0) + Signal(c, t + 100000);
             });
             return r;
         }},
        {"a pre-fader send keeps its level when the fader goes down", 20000,
         [&](const SessionPtr& s) {
             auto bus = AddBus(s);
             auto track = AddTrack(s);
             EXPECT_TRUE(s->AssignAudioSend(track, 3, bus->GetID(), -1));
             track->GetAudioSendComp(3)->SetParam(hbe::AudioSendComp::kVolume, 1.0f);
             // Taken before the fader, the send stays at 1.0 while the track's own output drops to
             // 0.5, which makes 1.5 in all. A send taken after the fader would give 0.5 + 0.5 =
             // 1.0.
             track->GetAudioSendComp(3)->SetPrePost(true);
             track->GetFaderComp()->SetParam(hbe::AudioFaderComp::kVolume, 0.5f);
             AddClip(s, track, source, 0, 20000);
             Planes r = Zeros(2, 20000);
             AddTo(r, 0, 20000, [&](int c, int64_t t) { return Signal(c, t) * 1.5f; });
             return r;
         }},
        {"clip gain -6 dB", 30000,
         [&](const SessionPtr& s) {
             // The clip's volume is an amplitude factor as well, and it acts on the clip without
             // touching the track's fader.
             AddClip(s, AddTrack(s), source, 0, 30000)->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, Gain(-6.0));
             Planes r = Zeros(2, 30000);
             AddTo(r, 0, 30000, [&](int c, int64_t t) { return Signal(c, t) * Gain(-6.0); });
             return r;
         }},
        {"a clip's volume envelope, on its content's time", 50000,
         [&](const SessionPtr& s) {
             auto clip = AddClip(s, AddTrack(s), source, 5000, 40000, 1000);
             // Normalised keyframes: 0.25 is unity; from unity at the clip's first sample down
             // to silence at its last.
             auto params = clip->GetVolumeComp()->GetAudioParams();
             // Keyframe times are positions in the source. The clip starts at in-point 1000 and
             // lasts 40000, so its ends lie at 1000 and 41000, wherever it sits in the session.
             params->GetAudioParam(hbe::AudioGainComp::kVolume)
                 ->GetKeyframeContainer()
                 .SetKeyframes({{0.25f, 1000}, {0.0f, 41000}});
             Planes r = Zeros(2, 50000);
             AddTo(r, 5000, 45000, [&](int c, int64_t t) {
                 // The session's time turned into the content's: t = 5000 gives 1000 and a gain of
                 // 1, t = 25000 gives 21000 and a gain of 0.5.
                 const double q = double(t - 5000 + 1000);
                 return Signal(c, t - 5000 + 1000) * float(1.0 - (q - 1000.0) / 40000.0);
             });
             return r;
         }},
        {"the track's equaliser after its rack", 30000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             PutEffect(track->GetAudioHvCompRack(), 0, u"hv.Amplify", "GainDb", -6.0);
             track->GetEQComp()->GetAudioFilter()->SetParameter("LowGainDb", 9.0);
             AddClip(s, track, source, 0, 30000);
             // The same equaliser run over the whole of what the rack gives.
             Planes r = Zeros(2, 30000);
             AddTo(r, 0, 30000, [&](int c, int64_t t) { return Signal(c, t) * Gain(-6.0); });
             // The clone is taken once the low gain is set, so that it carries the same setting,
             // and it is prepared and run apart from the equaliser the mix will use.
             auto eq = track->GetEQComp()->GetAudioFilter()->Clone();
             EXPECT_TRUE(eq->PrepareRealTime(kRate, 2));
             float* planes[2] = {r[0].data(), r[1].data()};
             // Works in place: the planes go in holding what the rack gives and come out as the
             // reference.
             EXPECT_TRUE(eq->ProcessRealTime(planes, 30000));
             return r;
         }},
        {"the fader following its volume keyframes", 20000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             // Normalised: 0.25 is unity; a rise from silence to unity over the clip.
             track->GetFaderComp()->GetAudioParams()->GetAudioParam(hbe::AudioFaderComp::kVolume)->GetKeyframeContainer()
                 .SetKeyframes({{0.0f, 0}, {0.25f, 20000}});
             AddClip(s, track, source, 0, 20000);
             Planes r = Zeros(2, 20000);
             // The gain is linear in time between the keyframes: a quarter of the way, at t =
             // 5000, it is 0.25.
             AddTo(r, 0, 20000, [&](int c, int64_t t) { return Signal(c, t) * float(double(t) / 20000.0); });
             return r;
         }},
        {"volume keyframes while the track's automation is off: the fader's value", 20000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             auto fader = track->GetFaderComp();
             fader->SetParam(hbe::AudioFaderComp::kVolume, 0.5f);
             fader->GetAudioParams()->GetAudioParam(hbe::AudioFaderComp::kVolume)->GetKeyframeContainer().SetKeyframes(
                 {{0.0f, 0}, {1.0f, 20000}});
             // With the track's automation off the keyframes are ignored and the value of 0.5 set
             // above holds throughout; followed, they would start from silence.
             track->SetAutomationMode(hbe::kAutomationMode_Off);
             AddClip(s, track, source, 0, 20000);
             Planes r = Zeros(2, 20000);
             AddTo(r, 0, 20000, [&](int c, int64_t t) { return Signal(c, t) * 0.5f; });
             return r;
         }},
        {"volume keyframes of a parameter whose automation is switched off: the fader's value", 20000,
         [&](const SessionPtr& s) {
             auto track = AddTrack(s);
             auto fader = track->GetFaderComp();
             fader->SetParam(hbe::AudioFaderComp::kVolume, 0.5f);
             fader->GetAudioParams()->GetAudioParam(hbe::AudioFaderComp::kVolume)->GetKeyframeContainer().SetKeyframes(
                 {{0.0f, 0}, {1.0f, 20000}});
             // Setting keyframes is enough for the parameter to count as automated. The switch
             // below works on this one parameter, where the case before turned off automation for
             // the whole track.
             EXPECT_TRUE(fader->GetAudioParams()->IsAnyParamAutomated());
             fader->GetAudioParams()->SetAutomation(hbe::AudioFaderComp::kVolume, false);
             EXPECT_FALSE(fader->GetAudioParams()->IsAnyParamAutomated());
             AddClip(s, track, source, 0, 20000);
             Planes r = Zeros(2, 20000);
             AddTo(r, 0, 20000, [&](int c, int64_t t) { return Signal(c, t) * 0.5f; });
             return r;
         }},
        {"the master's fader", 20000,
         [&](const SessionPtr& s) {
             AddClip(s, AddTrack(s), source, 0, 20000);
             // The master belongs to the session's track group, and its fader scales the finished
             // sum, so 0.25 applies to whatever the tracks deliver.
             s->GetAudioTrackGroup()->GetMasterTrack()->GetFaderComp()->SetParam(hbe::AudioFaderComp::kVolume, 0.25f);
             Planes r = Zeros(2, 20000);
             AddTo(r, 0, 20000, [&](int c, int64_t t) { return Signal(c, t) * 0.25f; });
             return r;
         }},
        {"a mono track at the centre of a stereo mix", 30000,
         [&](const SessionPtr& s) {
             // The pan law outlives this case's session. The case stands last in the list; one
             // added after it would start under this law unless it set its own.
             hbe::SetPanMode(hbe::kPanModeLogarithmic);
             hbe::SetPanPower(-3.0);
             AddClip(s, AddTrack(s, 1), mono, 0, 30000);
             // At the centre each side gets the law's centre level, -3 dB or about 0.708, and both
             // sides carry the track's single channel.
             const float centre = float(std::pow(10.0, -3.0 / 20.0));
             Planes r = Zeros(2, 30000);
             AddTo(r, 0, 30000, [&](int, int64_t t) { return Signal(0, t) * centre; });
             return r;
         }},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = Session();
        // The session has to be built before it is mixed; the same call returns the reference, so
        // the setup and the expectation of a case stay together.
        const Planes reference = c.build(session);
        // The tolerance leaves room for float rounding, since the mixer and the reference may
        // multiply and add in different orders.
        EXPECT_LE(MaxDifference(Mix(session, 0, c.length), reference), 1e-6);
    }
}

// The law decides the gains a mono track gets in the two channels of the mix. Its power is the
// level at the centre in decibels; at hard left the near side is at 1 and the far side silent
// under either law.
TEST_F(Mixer, AMonoTrackPansByTheLawInForceAndAStereoOnePassesAtTheCentre)
{
    const auto mono = Source(1, 20000, Signal);
    struct Row {
        int mode;
        // The centre level: 0 dB puts 1.0 in each channel, -3 dB about 0.708. -3.0103 dB is one
        // over the square root of two and -6.0206 dB is one half, the values at which the sine and
        // the linear curve take their plain forms. For the sine, pan 50 lies at three quarters of
        // a quarter turn, giving 0.383 and 0.924, whose squares add up to 1.
        double power;
        float pan;    // the fader's, -100 … 100
        float left;   // what the mono track gets in each channel
        float right;
    } rows[] = {
        {hbe::kPanModeLogarithmic, 0.0, 0.0f, 1.0f, 1.0f},
        {hbe::kPanModeLogarithmic, -3.0, 0.0f, Gain(-3.0), Gain(-3.0)},
        {hbe::kPanModeLinear, 0.0, 0.0f, 1.0f, 1.0f},
        {hbe::kPanModeLinear, -3.0, 0.0f, Gain(-3.0), Gain(-3.0)},
        {hbe::kPanModeLogarithmic, 0.0, -100.0f, 1.0f, 0.0f},
        {hbe::kPanModeLogarithmic, -3.0, -100.0f, 1.0f, 0.0f},
        {hbe::kPanModeLinear, 0.0, -100.0f, 1.0f, 0.0f},
        {hbe::kPanModeLinear, -3.0, -100.0f, 1.0f, 0.0f},
        // Half way to the right: the sine law at -3 dB is constant power, the linear one a line.
        {hbe::kPanModeLogarithmic, -3.0103, 50.0f, float(std::cos(3 * M_PI / 8)), float(std::sin(3 * M_PI / 8))},
        {hbe::kPanModeLinear, -6.0206, 50.0f, 0.25f, 0.75f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.power) + " " + std::to_string(row.pan));
        // The law is in place before the session is built, so that the whole row runs under it.
        hbe::SetPanMode(row.mode);
        hbe::SetPanPower(row.power);
        auto session = Session();
        auto track = AddTrack(session, 1);
        track->GetFaderComp()->SetParam(hbe::AudioFaderComp::kPan, row.pan);
        AddClip(session, track, mono, 0, 20000);
        // A stereo track beside it passes at unity whatever the law.
        AddClip(session, AddTrack(session, 2), Source(2, 20000, Signal), 0, 20000);
        Planes reference = Zeros(2, 20000);
        // The stereo track is added on top at unity. At hard left the left channel holds Signal(0,
        // t) twice, and the right holds the stereo track's second channel alone.
        AddTo(reference, 0, 20000,
              [&](int c, int64_t t) { return Signal(0, t) * (c == 0 ? row.left : row.right) + Signal(c, t); });
        EXPECT_LE(MaxDifference(Mix(session, 0, 20000), reference), 1e-6);
    }
}

// A clip's pan works as a balance: the side it leans to stays at full level and the other one is
// turned down. This differs from a mono track's fader, which lowers both sides at the centre.
TEST_F(Mixer, AClipsPanBalancesAStereoClipAndTurnsAMonoOnesFarSideDownByTheLaw)
{
    // The sine law's value at the centre, about 0.7071. Dividing by it makes a mono clip's gain 1
    // at the centre: at pan 50 the far side has sin(π/8) / sin(π/4), about 0.541, where a stereo
    // clip's far side has 0.7071.
    const double s4 = std::sin(M_PI / 4);
    struct Row {
        int mode;
        double power;
        int channels; // the clip's, on a stereo track
        float pan;    // the clip's, -100 … 100
        float left;
        float right;
    } rows[] = {
        {hbe::kPanModeLogarithmic, -3.0103, 2, -100.0f, 1.0f, 0.0f},
        {hbe::kPanModeLogarithmic, -3.0103, 2, 0.0f, 1.0f, 1.0f},
        {hbe::kPanModeLogarithmic, -3.0103, 2, 50.0f, float(s4), 1.0f},
        {hbe::kPanModeLogarithmic, -3.0103, 2, 100.0f, 0.0f, 1.0f},
        // A mono clip plays into both channels at its level at the centre; the far side follows
        // the law relative to its centre level.
        {hbe::kPanModeLogarithmic, -3.0103, 1, -100.0f, 1.0f, 0.0f},
        {hbe::kPanModeLogarithmic, -3.0103, 1, 0.0f, 1.0f, 1.0f},
        {hbe::kPanModeLogarithmic, -3.0103, 1, 50.0f, float(std::sin(M_PI / 8) / s4), 1.0f},
        {hbe::kPanModeLogarithmic, -3.0103, 1, 100.0f, 0.0f, 1.0f},
        {hbe::kPanModeLinear, -6.0206, 1, 50.0f, 0.5f, 1.0f},
        {hbe::kPanModeLinear, -6.0206, 1, -50.0f, 1.0f, 0.5f},
        {hbe::kPanModeLinear, -3.0, 2, -50.0f, 1.0f, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.channels) + " " + std::to_string(row.pan));
        hbe::SetPanMode(row.mode);
        hbe::SetPanPower(row.power);
        auto session = Session();
        AddClip(session, AddTrack(session, 2), Source(row.channels, 20000, Signal), 0, 20000)
            ->GetVolumeComp()
            ->SetParam(hbe::AudioGainComp::kPan, row.pan);
        Planes reference = Zeros(2, 20000);
        AddTo(reference, 0, 20000, [&](int c, int64_t t) {
            // A mono clip feeds its one channel to both sides; a stereo clip keeps its channels
            // apart, and no part of one is moved into the other.
            return Signal(row.channels == 1 ? 0 : c, t) * (c == 0 ? row.left : row.right);
        });
        const Planes mixed = Mix(session, 0, 20000);
        // At the centre the comparison is exact, so even a gain a rounding step away from 1 would
        // fail here.
        if (row.pan == 0.0f)
            EXPECT_EQ(mixed, reference) << "the centre leaves the clip as it is";
        else
            EXPECT_LE(MaxDifference(mixed, reference), 1e-6);
    }
}

TEST_F(Mixer, AClipsPanFollowsItsKeyframesOnItsContentsTimeAndTellsThatThePlayedAudioChanged)
{
    hbe::SetPanMode(hbe::kPanModeLogarithmic);
    hbe::SetPanPower(-3.0103);
    auto session = Session();
    auto track = AddTrack(session, 2);
    auto clip = AddClip(session, track, Source(1, 40000, Signal), 5000, 20000, 1000);
    // A reference into the clip's own parameters, so that the keyframes set through it further
    // down change this clip's pan.
    auto& keys = clip->GetVolumeComp()->GetAudioParams()->GetAudioParam(hbe::AudioGainComp::kPan)->GetKeyframeContainer();

    // A change of the pan's value or keyframes leaves the track's pre-render behind.
    track->SetPreRenderDirtyState(false);
    // This value also serves the mix below: once there are keyframes, 30 must have no effect on
    // the result.
    clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kPan, 30.0f);
    EXPECT_TRUE(track->GetPreRenderDirtyState()) << "the pan's value";
    // Cleared again, so that the next check answers to the keyframes and not to the change of
    // value just made.
    track->SetPreRenderDirtyState(false);
    // Normalised: 0 is hard left, 1 hard right; across the clip from its first sample.
    keys.SetKeyframes({{0.0f, 1000}, {1.0f, 21000}});
    EXPECT_TRUE(track->GetPreRenderDirtyState()) << "the pan's keyframes";

    // The keyframes, not the value, while there are any.
    const double s4 = std::sin(M_PI / 4);
    // The content runs from 1000 to 21000 while the session runs from 5000 to 25000, so the pan
    // goes from hard left to hard right exactly across the clip.
    Planes reference = Zeros(2, 30000);
    AddTo(reference, 5000, 25000, [&](int c, int64_t t) {
        const double p = -1.0 + 2.0 * double(t - 5000) / 20000.0;
        const double side = c == 0 ? 1.0 - p : 1.0 + p; // 2 × how far it leans to this side
        // The gain is the sine law relative to its centre, capped at 1 so that the near side never
        // rises. At t = 20000 the pan is 0.5: the left gets about 0.541, and the right would get
        // 1.307 but stays at 1. This is the row for pan 50 of a mono clip in the test above.
        return Signal(0, t - 5000 + 1000) * float(std::min(1.0, std::sin(M_PI / 4 * side) / s4));
    });
    EXPECT_LE(MaxDifference(Mix(session, 0, 30000), reference), 1e-5);
}

TEST_F(Mixer, MutedAndUnsoloedTracksAreLeftOutButASoloedBusKeepsItsSources)
{
    const auto source = Source(2, 30000, Signal);
    auto session = Session();
    auto bus = AddBus(session);
    std::vector<TrackPtr> tracks;
    // The three tracks play the same samples at the same time, so the level of the mix tells how
    // many of them are heard.
    for (int k = 0; k < 3; ++k) {
        tracks.push_back(AddTrack(session));
        AddClip(session, tracks.back(), source, 0, 30000, 0);
    }
    // The third track reaches the master through the bus, which stays at unity, so it counts for
    // as much as the other two.
    ASSERT_TRUE(session->AssignAudioOutput(tracks[2], bus->GetID(), false, true));
    auto group = session->GetAudioTrackGroup();
    // The rows build on one another: each changes the state left by the one before, so their order
    // matters. The first track stays muted until the last row. Soloing the bus must also end the
    // second track's solo, since the expected level is 1 and not 2.
    struct Row {
        const char* what;
        std::function<void()> set;
        float heard; // how many tracks' worth of the signal the mix holds
    } rows[] = {
        {"all", [] {}, 3.0f},
        {"one of three muted", [&] { tracks[0]->SetMute(true); }, 2.0f},
        {"one soloed", [&] { group->SetTrackSolo(tracks[1], true, true, false); }, 1.0f},
        {"the bus soloed keeps the track it takes", [&] { group->SetTrackSolo(bus, true, true, false); }, 1.0f},
        {"solo off, mute off", [&] {
             group->SetTrackSolo(bus, false, false, false);
             tracks[0]->SetMute(false);
         }, 3.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.set();
        Planes reference = Zeros(2, 30000);
        AddTo(reference, 0, 30000, [&](int c, int64_t t) { return Signal(c, t) * row.heard; });
        EXPECT_LE(MaxDifference(Mix(session, 0, 30000), reference), 1e-6);
    }
}

// A track's fader, mute and output stage are made on first use: a track that never made them mixes
// bit for bit as it does once they are made at their defaults, with the switches it kept for them.
TEST_F(Mixer, UnmadeMixerStagesMixAsTheOnesTheyBecome)
{
    const auto source = Source(2, 30000, Signal);
    auto session = Session();
    auto bus = AddBus(session);
    std::vector<TrackPtr> tracks;
    for (int k = 0; k < 3; ++k) {
        tracks.push_back(AddTrack(session));
        AddClip(session, tracks.back(), source, 1000 * k, 20000, 0);
    }
    ASSERT_TRUE(session->AssignAudioOutput(tracks[2], bus->GetID(), false, true));
    // Both switches are set while the stages they concern do not exist yet, so the track has to
    // keep them and hand them on when the stages are made.
    tracks[1]->SetSumToMono(true);
    tracks[2]->SetMixerStageBypass(hbe::AudioTrack::kMixerStage_Fader, true);
    // Plain pointers are enough here, as the session and the vector of tracks keep the objects
    // alive to the end of the test.
    std::vector<hbe::AudioTrack*> all{tracks[0].get(), tracks[1].get(), tracks[2].get(), bus.get(),
                                      session->GetAudioTrackGroup()->GetMasterTrack().get()};
    // Peeking returns a stage without making it, so this check does not spoil the state it looks
    // at.
    for (const hbe::AudioTrack* track : all)
        ASSERT_FALSE(track->PeekFaderComp() || track->PeekMuteComp() || track->PeekOutputComp());
    const Planes unmade = Mix(session, 0, 30000);
    // Two failed mixes would both be empty and compare as equal, so the first one has to hold
    // something.
    ASSERT_FALSE(unmade.empty());
    for (const hbe::AudioTrack* track : all)
        EXPECT_FALSE(track->PeekFaderComp() || track->PeekMuteComp() || track->PeekOutputComp()) << "a mix makes none";
    // The getters are called for their effect of making the stages. This must come after the first
    // mix, which needs the tracks without them.
    for (const hbe::AudioTrack* track : all) {
        track->GetFaderComp();
        track->GetMuteComp();
        track->GetOutputComp();
    }
    EXPECT_TRUE(tracks[1]->GetOutputComp()->IsSumToMono());
    // Zero, not a tolerance: making the stages must not change a single sample.
    EXPECT_EQ(MaxDifference(Mix(session, 0, 30000), unmade), 0.0);
}

// Clicks at known times: where the stretched mix has its onsets.
TEST_F(Mixer, AClipStretchedInRealTimeSoundsForTheStretchedLengthWithItsOnsetsInPlace)
{
    constexpr double kRatio = 1.25;
    constexpr int64_t kLength = 96000; // 2 s
    // Clicks fall at 4800, 16800 and so on up to 88800. Stretched by 1.25 they are due at 6000,
    // 21000 and up to 111000.
    auto clickAt = [](int64_t k) { return 4800 + 12000 * k; };
    // Each click is a burst of 64 samples that starts at 0.8, dies away and changes sign from
    // sample to sample, so its onset is steep and easy to find.
    const auto clicks = Source(1, kLength, [&](int, int64_t i) {
        for (int64_t k = 0; k < 8; ++k) {
            const int64_t d = i - clickAt(k);
            if (d >= 0 && d < 64)
                return float(0.8 * std::exp(-double(d) / 16.0) * (d % 2 ? -1.0 : 1.0));
        }
        return 0.0f;
    });
    auto session = Session(1);
    const int64_t stretched = int64_t(std::llround(kRatio * double(kLength)));
    // A clip's length is session time, so it is given the stretched 120000 samples and not the
    // 96000 of its source.
    auto clip = AddClip(session, AddTrack(session, 1), clicks, 0, stretched);
    hbe::StretchParameters p;
    p.stretchMode = hbe::StretchParameters::MODE_REALTIME;
    p.stretchRatio = kRatio;
    clip->SetStretchParameters(p);

    // The range goes 10000 samples past the clip's end, to have something to look at for the
    // silence check at the bottom.
    const Planes mixed = Mix(session, 0, stretched + 10000);
    ASSERT_EQ(mixed.size(), 1u);
    const std::vector<float>& x = mixed[0];
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    // The onsets are searched against a quarter of the peak, because the stretch may change how
    // loud a click is. A nearly silent mix would make that threshold meaningless.
    ASSERT_GT(peak, 0.1f);
    for (int64_t k = 0; k < 8; ++k) {
        const int64_t expected = int64_t(std::llround(kRatio * double(clickAt(k))));
        int64_t onset = -1;
        // The window of 4000 samples to either side cannot reach a neighbouring click, as these
        // are 15000 apart after stretching, and it stays inside the mix for the first and the last
        // one. If nothing is found the onset stays at -1, which is too far from any expected place
        // to pass.
        for (int64_t i = expected - 4000; i < expected + 4000 && onset < 0; ++i)
            if (std::abs(x[size_t(i)]) > 0.25f * peak)
                onset = i;
        // 480 samples are 10 ms at this rate.
        EXPECT_NEAR(double(onset), double(expected), 480.0) << "click " << k;
    }
    // Nothing sounds past the clip's stretched end.
    for (int64_t i = stretched; i < int64_t(x.size()); ++i)
        ASSERT_EQ(x[size_t(i)], 0.0f) << i;
}

// The session brings together what could depend on the order of the work: mono and stereo tracks,
// a bus taking two outputs and a send, a delay with feedback on that bus, and a stretched clip.
// The runs are compared with one another, not with a computed sum.
TEST_F(Mixer, AnyNumberOfWorkersGivesTheSameBits)
{
    auto session = Session();
    auto bus = AddBus(session);
    PutEffect(bus->GetAudioHvCompRack(), 0, u"hv.AnalogDelay", "Feedback", 40.0);
    for (int k = 0; k < 6; ++k) {
        auto track = AddTrack(session, k % 2 ? 1 : 2);
        // The shift by k gives each track different samples, so a track that was dropped, doubled
        // or swapped would change the mix.
        auto source = Source(k % 2 ? 1 : 2, 150000, [k](int c, int64_t i) { return Signal(c + k, i); });
        AddClip(session, track, source, 3000 * k, 140000, 1000 * k);
        if (k % 3 == 0)
            ASSERT_TRUE(session->AssignAudioOutput(track, bus->GetID(), false, true));
        if (k == 1)
            ASSERT_TRUE(session->AssignAudioSend(track, 0, bus->GetID(), -1));
        if (k == 4) {
            hbe::StretchParameters p;
            p.stretchMode = hbe::StretchParameters::MODE_REALTIME;
            p.stretchRatio = 0.8;
            track->GetClips().front()->Select(false);
            boost::static_pointer_cast<hbe::AudioSourceSequenceClip>(track->GetClips().front())->SetStretchParameters(p);
        }
    }
    Planes first;
    for (unsigned workers : {1u, 2u, 8u}) {
        SCOPED_TRACE(workers);
        hbe::perf::SetMixerThreadCount(workers);
        // Starts inside the first clip and goes on past 155000, where the last one ends, so the
        // range also takes in what the delay on the bus still gives.
        const Planes mixed = Mix(session, 500, 170000);
        // A failed mix would be empty, and the test for an empty first result below would then
        // take the next run as the reference.
        ASSERT_EQ(mixed.size(), 2u);
        if (first.empty())
            first = mixed;
        else
            EXPECT_TRUE(mixed == first);
    }
}

// Clips read in place from files over several blocks: with workers the mix reads the next block
// of each clip ahead on the pool; alone it reads where it mixes. Both give the plain sum, bit for
// bit: across block boundaries, from in-points off the grid, a clip looping back to its first
// block, a mono file panned, a range starting mid-file.
TEST_F(Mixer, ReadingAheadAcrossBlocksGivesTheSameBitsAsReadingInPlace)
{
    hvtest::TempDir folder;
    constexpr int64_t kBlock = hbe::AudioSourceBlock::kDefaultBlockLength;
    // Longer than two blocks, so playing the file through crosses at least two block boundaries.
    const int64_t frames = 2 * kBlock + 70001;
    // Whole numbers from -1000 to 1000 over 4096 are exact in a float, and so are the sums of a
    // few of them: sample 1 of channel 0 is -993 / 4096. The arguments come as sample, then
    // channel, the other way round from Signal.
    const auto value = [](int64_t i, int c) { return float(((i * 7 + c * 3) % 2001) - 1000) / 4096.0f; };
    std::vector<boost::intrusive_ptr<hbe::AudioSourceSequence>> files;
    for (int channels : {2, 1}) {
        const std::string path = (folder / ("in" + std::to_string(channels) + ".wav")).string();
        // Float samples come back from the file as they were written, so the expected sum can be
        // computed from the same function.
        ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, kRate, frames, value));
        auto reader = hbe::MediaReader::OpenAudioFile(path);
        ASSERT_TRUE(reader);
        files.push_back(hbe::AudioSourceSequence::Create(zvcore::UTF8to16(path), reader, u""));
        ASSERT_TRUE(files.back());
    }
    auto session = Session();
    AddClip(session, AddTrack(session), files[0], 0, frames);
    // The second clip starts off the block grid and stops before the end of the file. The third
    // begins just inside the second block and loops, so it has to come back to the first block
    // while the others read further on.
    AddClip(session, AddTrack(session), files[0], 3000, frames - 40000, 33333);
    AddClip(session, AddTrack(session), files[0], 1000, frames, kBlock + 5)->SetLooped(true);
    // Half way to the right by the linear law at -6 dB: a quarter left, three quarters right.
    hbe::SetPanMode(hbe::kPanModeLinear);
    hbe::SetPanPower(-6.0206);
    auto mono = AddTrack(session, 1);
    mono->GetFaderComp()->SetParam(hbe::AudioFaderComp::kPan, 50.0f);
    AddClip(session, mono, files[1], 0, frames - 1);
    // Begins in the middle of the first block and runs 2000 samples past the file's length. The
    // looped clip ends last, at 1000 + frames, so the final 1000 samples have to be silent.
    const int64_t from = kBlock / 2 + 17, length = frames - from + 2000;
    // The plain sum, from the file's samples.
    Planes expected = Zeros(2, length);
    const float l = 0.25f, r = 0.75f;
    // Each condition below stands for one clip, in the order they were added, with the same start,
    // end and in-point.
    for (int c = 0; c < 2; ++c)
        for (int64_t k = 0; k < length; ++k) {
            const int64_t t = from + k;
            float sum = 0.0f;
            if (t < frames)
                sum += value(t, c);
            if (t >= 3000 && t < 3000 + frames - 40000)
                sum += value(t - 3000 + 33333, c);
            if (t >= 1000 && t < 1000 + frames)
                sum += value((t - 1000 + kBlock + 5) % frames, c);
            // The mono clip is one sample shorter than its file, so that last sample must not be
            // heard.
            if (t < frames - 1)
                sum += value(t, 0) * (c == 0 ? l : r);
            expected[size_t(c)][size_t(k)] = sum;
        }
    // A cache of a few regions: every pass reads the files again.
    struct CacheLimit {
        // Initialised before the constructor's body runs, so it holds the limit from before the
        // change. The destructor puts it back, also when a fatal assertion leaves the test early.
        int64_t saved = hbe::AudioSourceBlock::GetBlockCacheLimit();
        CacheLimit() { hbe::AudioSourceBlock::SetBlockCacheLimit(int64_t(6) << 20); }
        ~CacheLimit() { hbe::AudioSourceBlock::SetBlockCacheLimit(saved); }
    } small;
    Planes first;
    for (unsigned workers : {1u, 3u, 0u}) {
        SCOPED_TRACE(workers);
        hbe::perf::SetMixerThreadCount(workers);
        const Planes mixed = Mix(session, from, length);
        ASSERT_EQ(mixed.size(), 2u);
        // Checked in two ways: near the plain sum, as the pan gains are rounded, and then bit for
        // bit against the first run, which had one worker.
        EXPECT_LE(MaxDifference(mixed, expected), 1e-6);
        if (first.empty())
            first = mixed;
        else
            EXPECT_TRUE(mixed == first);
    }
}

TEST_F(Mixer, ASurroundClipFoldsDownIntoAStereoOrMonoTrackAsTheStandardDownmixDoes)
{
    // Six distinct channels (L R C LFE Ls Rs), the same in memory and in a file for sox.
    constexpr int64_t kFrames = 24000;
    hvtest::TempDir files;
    const std::string wav = (files / "surround.wav").string();
    // The lambda swaps its arguments, as the file writer asks for sample then channel and Signal
    // takes channel then sample.
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 6, kRate, kFrames,
                                          [](int64_t i, int c) { return Signal(c, i); }));
    // The 5.1 layout is given explicitly, because folding down depends on which channel is the
    // centre, the LFE or a surround.
    const auto surround = rendertest::Generated(6, kFrames, kRate, Signal, zvmediatypes::CreateBroadcast51ChannelLayout());
    struct Row {
        const char* what;
        int channels;
        // The channels summed into each output, with their gains. In stereo the left is L + 0.7071
        // C + 0.7071 Ls; in mono the centre is at full level, L and R at 0.7071 and the surrounds
        // at 0.5. The fourth channel, the LFE, is in neither.
        const char* remix;
    } rows[] = {
        {"stereo", 2, "remix 1,3v0.7071,5v0.7071 2,3v0.7071,6v0.7071"},
        {"mono", 1, "remix 1v0.7071,2v0.7071,3,5v0.5,6v0.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string theirs = (files / (std::string(row.what) + ".wav")).string();
        // Needs sox on the path. Dithering is turned off and the output is 32-bit float, so that
        // no noise or coarse rounding gets into the comparison.
        ASSERT_EQ(std::system(("sox -D '" + wav + "' -e floating-point -b 32 '" + theirs + "' " + row.remix).c_str()), 0);
        const mediatest::SoundFile expected = mediatest::ReadSoundFile(theirs);
        ASSERT_EQ(expected.channels, row.channels);
        ASSERT_EQ(expected.frames, kFrames);

        // The session has the same number of channels as the track, so the folding happens between
        // the clip and its track and nothing is folded again on the way out.
        const SessionPtr session = Session(row.channels);
        AddClip(session, AddTrack(session, row.channels), surround, 0, kFrames);
        const Planes mix = Mix(session, 0, kFrames);
        // Wider than elsewhere, as 0.7071 is itself rounded by about 7e-6: two channels of up to
        // 0.25 can shift a sum by about 3.4e-6.
        EXPECT_LE(MaxDifference(mix, expected.Planes()), 1e-5);
    }
}

TEST_F(Mixer, AClipsChannelMixIsWhatTheMixAddsIntoItsTrack)
{
    constexpr int64_t kFrames = 4800;
    struct Row {
        const char* what;
        int clipChannels;
        int trackChannels;
        std::vector<int64_t> partial; // the clip's partial source channels; empty for all
        // One gain for each pair of a source channel and a track channel: 6 × 2 = 12 for surround
        // on stereo, and 1 × 2 = 2 where a single channel of a stereo source is used.
        size_t expectedGains;
    } rows[] = {
        {"mono on stereo", 1, 2, {}, 2},
        {"stereo on mono", 2, 1, {}, 2},
        {"stereo on stereo", 2, 2, {}, 4},
        {"surround on stereo", 6, 2, {}, 12},
        {"surround on mono", 6, 1, {}, 6},
        {"mono on surround", 1, 6, {}, 6},
        {"the second of a stereo source on stereo", 2, 2, {1}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto source = row.clipChannels == 6 ? rendertest::Generated(6, kFrames, kRate, Signal,
                                                                         zvmediatypes::CreateBroadcast51ChannelLayout())
                                                  : Source(row.clipChannels, kFrames, Signal);
        const SessionPtr session = Session(row.trackChannels);
        const TrackPtr track = AddTrack(session, row.trackChannels);
        // Made directly rather than through AddClip, which has no way to pass partial channels.
        auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, kFrames, 0, source->GetAudioFormat(), source,
                                                             row.partial);
        ASSERT_TRUE(session->AddAudioSourceSequenceClip(clip, track, false, true));
        hbe::ClipChannelMix channelMix;
        ASSERT_TRUE(hbe::GetClipChannelMix(*session, clip, channelMix));
        ASSERT_EQ(channelMix.layout.size(), size_t(row.trackChannels));
        ASSERT_EQ(channelMix.gains.size(), row.expectedGains);
        // The number of source channels in use, which is also the width of a row of gains. With
        // partial channels it is less than the source has.
        const size_t cs = channelMix.sourceChannels.size();

        Planes expected = Zeros(row.trackChannels, kFrames);
        for (int d = 0; d < row.trackChannels; ++d)
            for (size_t c = 0; c < cs; ++c)
                AddTo(expected, 0, kFrames, [&](int plane, int64_t t) {
                    // The gains are stored track channel by track channel: with six source
                    // channels, the third one's gain into the right channel is at 1 × 6 + 2 = 8.
                    // The list of source channels turns a column into a channel of the source, so
                    // with the partial list {1} column 0 has to stand for channel 1.
                    return plane == d ? channelMix.gains[size_t(d) * cs + c] * Signal(channelMix.sourceChannels[c], t)
                                      : 0.0f;
                });
        EXPECT_LE(MaxDifference(Mix(session, 0, kFrames), expected), 1e-6);
    }

    // A clip on no track of the session has no mix.
    const SessionPtr other = Session(2);
    const auto source = Source(1, kFrames, Signal);
    hbe::ClipChannelMix none;
    // The clip is valid but was never added to a track, so the query has to return false rather
    // than fill in gains.
    EXPECT_FALSE(hbe::GetClipChannelMix(
        *other, hbe::AudioSourceSequenceClip::CreateClip(0, kFrames, 0, source->GetAudioFormat(), source), none));
}

} // namespace
