// The fades and crossfades a session works out for a ripple move: every clip of one track moved
// 100 samples later, each clip crossfading into the next. The 2000-clip pass and the 200-clip pass
// alternate; t2000 / (10 t200) shows whether a clip's cost grows with the track (a search of every
// pair would make it about 10, of every third about 100). The 2000-clip pass is also set beside a
// 16.7 ms frame, the budget of one drag step. The plain walk of the tests (every pair, every third)
// is timed beside the 200-clip pass and shown as reference_ratio. With --tiny, 20 and 2 clips.
//
// Ends with one RESULT line per goal (hvbench::Finish): clip_fades_scaling, clip_fades_frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "MoveFadesReference.h"
#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "common/BenchCommon.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using ClipMoveList = app::MultitrackDocument::ClipMoveList;

const hvbench::Goal kScaling = hvbench::AtMost(1.5);
const hvbench::Goal kFrame = hvbench::AtMost(1.0);
constexpr double kFrameSeconds = 0.0167;

/// A session with one track of `count` clips of 4800 samples, each overlapping the next by 480
/// with a crossfade, and the records of all of them moved 100 samples later.
struct Ripple {
    boost::intrusive_ptr<app::MultitrackDocument> session;
    boost::intrusive_ptr<hbe::AudioClipTrack> track;
    ClipMoveList moves;

    explicit Ripple(size_t count)
    {
        session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(u"/bench/Ripple.hvsx"), 48000,
                                                     zvmediatypes::CreateStereoChannelLayout(), false);
        const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        track = hbe::AudioClipTrack::Create(format, u"T");
        session->GetMultitrackSequence()->InsertAudioClipTrack(track, 0, false);
        boost::intrusive_ptr<hbe::AudioSourceSequenceClip> previous;
        for (size_t i = 0; i < count; ++i) {
            const int64_t start = int64_t(i) * 4320;
            auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + 4800, 0, format, nullptr);
            clip->SetFadeOutParams({4800, 4800, false, true, 0, 0.0f, true});
            if (previous) {
                previous->SetTailCrossfadeClip(clip);
                clip->SetHeadCrossfadeClip(previous);
                previous->SetFadeOutParams({4320, 4800, false, true, 0, 0.0f, true});
                clip->SetFadeInParams({0, 480, true, true, 0, 0.0f, true});
            }
            boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, track));
            move->newStartTime += 100;
            move->newEndTime += 100;
            moves.push_back(move);
            previous = clip;
        }
    }

    void Process() { session->ProcessTrackFades(track, moves); }
    void ProcessPlainly() { fadesref::ProcessTrackFades(true, hbe::FadeParams{}, track, moves); }

    /// Every clip but the first and last keeps both partners.
    bool Linked() const
    {
        for (size_t i = 0; i + 1 < moves.size(); ++i)
            if (moves[i]->newTailCrossfadeClip != moves[i + 1]->clip ||
                moves[i + 1]->newHeadCrossfadeClip != moves[i]->clip)
                return false;
        return true;
    }
};

const size_t kLarge = 2000, kSmall = 200;

void RippleFades(benchmark::State& state)
{
    Ripple large(hvbench::Size(kLarge, size_t(20))), small(hvbench::Size(kSmall, size_t(2)));
    hvbench::Alternation pairs;
    std::vector<double> passes;
    for (auto _ : state) {
        pairs.Run(
            [&] {
                const auto begin = std::chrono::steady_clock::now();
                large.Process();
                passes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            },
            [&] { small.Process(); });
    }
    if (!large.Linked() || !small.Linked()) {
        state.SkipWithError("a ripple move lost a crossfade");
        return;
    }
    hvbench::Show(state, pairs);
    hvbench::Record("clip_fades_scaling", pairs.MedianRatio() / 10.0, kScaling);
    const double pass = hvbench::Median(passes);
    state.counters["pass_ms"] = pass * 1000.0;
    hvbench::Record("clip_fades_frame", pass / kFrameSeconds, kFrame);
}

/// The plain walk beside the indexed pass at 200 clips; shown, not judged.
void BesidePlainWalk(benchmark::State& state)
{
    Ripple small(hvbench::Size(kSmall, size_t(2)));
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { small.ProcessPlainly(); }, [&] { small.Process(); });
    if (!small.Linked()) {
        state.SkipWithError("the plain walk lost a crossfade");
        return;
    }
    hvbench::Show(state, pairs);
    state.counters["reference_ratio"] = pairs.MedianRatio();
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    zvcore::threads::RegisterMainThread();
    // Documents read the time preferences when they are made: in memory only.
    app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    hvbench::Expect("clip_fades_scaling", kScaling);
    hvbench::Expect("clip_fades_frame", kFrame);
    hvbench::RegisterPairs("RippleFades", RippleFades, 15, benchmark::kMillisecond);
    hvbench::RegisterPairs("BesidePlainWalk", BesidePlainWalk, 5, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    const int status = hvbench::Finish();
    app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    return status;
}
