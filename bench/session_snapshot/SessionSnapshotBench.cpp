// The session snapshot auto-save takes on the main thread: a generated session of 200 clip tracks
// of 50 clips each, every clip with its volume, mute and output components and 10 volume keyframes
// (10^5 in all), described into fresh session records through the edit-session interface. Beside
// it, alternated, a plain copy of the same values (track and clip fields, fades, every component's
// parameters and keyframes) into plain structs. With --tiny, 2 tracks of 5 clips.
//
// Ends with one RESULT line per goal (hvbench::Finish): session_snapshot (ours / plain), and
// prints the snapshot's median time in milliseconds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "common/BenchCommon.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioParam.h"
#include "hbe/AudioParams.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hvc/KeyframeContainer.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

// Builds one multitrack document in memory, then times two ways of reading it in turn: the
// document's own description into session records, and a hand-written walk that copies the same
// values into plain structs. Both sides return the number of clips they produced, and the ratio is
// judged only when each count equals the number of clips inserted. The document is built before
// the timed loop and both sides only read it. Settings and the main thread registration are set up
// before the document exists, and the settings are taken down after it is gone.
const hvbench::Goal kGoal = hvbench::AtMost(3.0);
// In samples: at 48000 Hz a clip lasts 0.1 s, so a track of 50 clips laid end to end spans 240000
// samples, or 5 s.
constexpr int64_t kClipLength = 4800;
// Must divide the clip length to keep the spacing exact: 4800 / 10 puts a keyframe every 480
// samples, the last at 4320, still inside the clip.
constexpr size_t kKeyframesPerClip = 10;

// --- the plain side: what a user would copy the same values into
struct PlainKeyframe {
    float value;
    int64_t time;
    bool flag1, flag2;
};
struct PlainParameter {
    float value;
    zvcore::UTF16String name;
    bool safe;
    std::vector<PlainKeyframe> keyframes;
};
struct PlainComponent {
    zvcore::utility::Guid guid;
    zvcore::UTF16String identifier, displayName;
    bool enabled;
    std::vector<PlainParameter> parameters;
};
struct PlainClip {
    int64_t start, duration, inPoint;
    double hue;
    zvcore::UTF16String name;
    bool looped, offline, locked;
    int32_t zOrder;
    hbe::FadeParams fadeIn, fadeOut;
    PlainComponent volume, mute, output;
};
struct PlainTrack {
    int32_t id, index;
    zvcore::UTF16String name;
    double hue;
    int height;
    PlainComponent fader, mute, output, eq;
    std::vector<PlainClip> clips;
};

// Overwrites every field of the target, clearing old parameters first. The enabled flag is the
// inverse of the component's bypass.
void Copy(const hbe::AudioComponent& from, PlainComponent& to)
{
    to.guid = from.GetGuid();
    to.identifier = from.GetIdentifier();
    to.displayName = from.GetDisplayName();
    to.enabled = !from.GetBypass();
    to.parameters.clear();
    // A component without a parameter set ends with an empty parameter list.
    if (const auto params = from.GetAudioParams())
        for (unsigned p = 0; p < params->GetNumParams(); ++p) {
            const auto param = params->GetAudioParam(int(p));
            // The reference holds only until the next emplace_back, so it is used within this one
            // pass.
            PlainParameter& out = to.parameters.emplace_back();
            out.value = from.GetParam(int(p));
            out.name = param->GetName();
            out.safe = param->IsSafeDuringWrite();
            // Nothing is reserved, so the vector's regrowth counts as part of the plain side's
            // time.
            for (const auto& k : param->GetKeyframeContainer().GetCurve()->GetKeyframes())
                out.keyframes.push_back({k.GetValue(), k.GetTime(), k.GetFirstFlag(), k.GetSecondFlag()});
        }
}

// Holds the document that both sides read, and the clip count they are checked against.
struct Session {
    boost::intrusive_ptr<app::MultitrackDocument> document;
    size_t clips = 0;

    Session(size_t trackCount, size_t clipsPerTrack)
    {
        document = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(u"/bench/Snapshot.hvsx"), 48000,
                                                      zvmediatypes::CreateStereoChannelLayout(), false);
        const auto sequence = document->GetMultitrackSequence();
        const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        for (size_t t = 0; t < trackCount; ++t) {
            auto track = hbe::AudioClipTrack::Create(format, u"Track " + zvcore::UTF8to16(std::to_string(t + 1)));
            sequence->InsertAudioClipTrack(track, 1000, false);
            for (size_t c = 0; c < clipsPerTrack; ++c) {
                // Clips touch without overlapping: c = 3 runs from 14400 to 19200.
                const int64_t start = int64_t(c) * kClipLength;
                auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + kClipLength, 0, format, nullptr);
                clip->SetName(u"Clip");
                hvc::KeyframeSet keyframes;
                // Times rise with k, so each keyframe belongs at the end, where the hint points.
                // The values cycle through sevenths (0, 1/7 ... 6/7, 0, 1/7, 2/7), so no two
                // neighbours are equal.
                for (size_t k = 0; k < kKeyframesPerClip; ++k)
                    keyframes.emplace_hint(keyframes.end(), float(k % 7) / 7.0f,
                                           int64_t(k) * (kClipLength / int64_t(kKeyframesPerClip)));
                // Only parameter 0 of the volume component is given keyframes; the mute and output
                // components stay as created.
                clip->GetVolumeComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(keyframes);
                sequence->AddAudioSourceSequenceClip(clip, track, true, false);
                // Counted as clips are added, giving 200 * 50 = 10000 in a full run and 10 in a
                // tiny one.
                ++clips;
            }
        }
    }
    // Runs before the member pointer lets go of the document, so the document is told of the close
    // while it is still held.
    ~Session() { document->SetDocumentReadyForClose(); }

    /// The clip records the snapshot wrote.
    size_t Snapshot() const
    {
        // A new record for each call keeps clips of an earlier snapshot out of the count.
        const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
        document->GetSessionInfo(info, app::CreateEditSession(info, {}), false, true, false);
        size_t written = 0;
        for (const auto& track : info->audioTracks)
            written += track->clips.size();
        return written;
    }

    size_t Plain() const
    {
        // Local to the call, so building, counting and freeing the copy all fall within the timed
        // turn.
        std::vector<PlainTrack> tracks;
        const auto group = document->GetMultitrackSequence()->GetAudioTrackGroup();
        for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it) {
            const hbe::AudioClipTrack& track = **it;
            // Stays valid through the clip loop below, because tracks grows only in the outer
            // loop.
            PlainTrack& out = tracks.emplace_back();
            out.id = track.GetID();
            out.index = track.GetIndex();
            out.name = track.GetName();
            out.hue = track.GetHue();
            out.height = track.GetHeight();
            Copy(*track.GetFaderComp(), out.fader);
            Copy(*track.GetMuteComp(), out.mute);
            Copy(*track.GetOutputComp(), out.output);
            Copy(*track.GetEQComp(), out.eq);
            for (auto clipIt = track.ClipBegin(); clipIt != track.ClipEnd(); ++clipIt) {
                const auto* clip = dynamic_cast<const hbe::AudioClip*>(clipIt->get());
                PlainClip& c = out.clips.emplace_back();
                c.start = clip->GetStartTime();
                c.duration = clip->GetDuration();
                c.inPoint = clip->GetContentInPoint();
                c.hue = clip->GetHue();
                c.name = clip->GetName();
                c.looped = clip->IsLooped();
                c.offline = clip->IsOffline();
                c.locked = clip->IsLockedInTime();
                c.zOrder = clip->GetZOrder();
                c.fadeIn = clip->GetFadeInParams();
                c.fadeOut = clip->GetFadeOutParams();
                Copy(*clip->GetVolumeComp(), c.volume);
                Copy(*clip->GetMuteComp(), c.mute);
                Copy(*clip->GetOutputComp(), c.output);
            }
        }
        // Counted from the copy rather than the document, so a clip the walk missed shows up as a
        // mismatch.
        size_t copied = 0;
        for (const PlainTrack& track : tracks)
            copied += track.clips.size();
        return copied;
    }
};

// Carries the median from the benchmark to main. It stays 0.0 when the benchmark fails its check
// or does not run.
double gSnapshotMs = 0.0;

void SessionSnapshot(benchmark::State& state)
{
    // Built outside the timed pairs; the second number of each Size applies to a tiny run.
    Session session(hvbench::Size(size_t(200), size_t(2)), hvbench::Size(size_t(50), size_t(5)));
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        size_t written = 0, copied = 0;
        // The snapshot is side A and the plain copy side B, so the median read below is the
        // snapshot's.
        pairs.Run([&] { written = session.Snapshot(); }, [&] { copied = session.Plain(); });
        // Once false it stays false: a single bad pair spoils the whole run.
        correct = correct && written == session.clips && copied == session.clips;
    }
    if (!correct) {
        state.SkipWithError("the snapshot or the plain copy missed clips");
        return;
    }
    // The median is in seconds: 0.025 becomes 25.0 ms.
    gSnapshotMs = pairs.MedianA() * 1000.0;
    hvbench::Judge(state, pairs, "session_snapshot", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    zvcore::threads::RegisterMainThread();
    app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    // Name and goal match those given to Judge in the benchmark; change them together.
    hvbench::Expect("session_snapshot", kGoal);
    hvbench::RegisterPairs("SessionSnapshot", SessionSnapshot, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    std::printf("snapshot of the session: %.1f ms\n", gSnapshotMs);
    // Kept in a variable so that the settings can be terminated before main returns it.
    const int status = hvbench::Finish();
    app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    return status;
}
