// Finding a clip's track and moving one clip in a generated session, beside a plain model: a map
// from clip to track and a std::multimap of clips by start, re-keyed by erase and insert.
// Goal: ours / plain at most 3. Then the one-clip edits on a long track (LongTrackBench.cpp).
//
// Ends with one RESULT line per goal (hvbench::Finish): multitrack_model, and per edit of the
// long track <edit>_growth and <edit>_10k_ms; filling one track through hvhost, insert_10k_s and
// insert_growth (HostInsertBench.cpp); recovering a session of 10,000 clips through hvhost beside
// opening its file, recover_vs_open (HostRecoverBench.cpp).

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "HostInsertBench.h"
#include "HostRecoverBench.h"
#include "LongTrackBench.h"
#include "common/ExternalTool.h"
#include "common/BenchCommon.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MultitrackSequence.h"

namespace {

struct Session {
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    std::vector<boost::intrusive_ptr<hbe::Clip>> clips;
    // The plain model of the same session.
    std::map<const hbe::Clip*, int> trackOf;
    std::vector<std::multimap<int64_t, const hbe::Clip*>> byStart;
    std::vector<int64_t> plainStart;
};

Session MakeSession(int tracks, int clipsPerTrack)
{
    Session s;
    s.sequence = hbe::MultitrackSequence::Create(u"bench", zvmediatypes::CreateStereoChannelLayout(), 48000);
    const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    s.byStart.resize(size_t(tracks));
    for (int t = 0; t < tracks; ++t) {
        auto track = hbe::AudioClipTrack::Create(format, u"T");
        s.sequence->InsertAudioClipTrack(track, t + 1, true);
        for (int c = 0; c < clipsPerTrack; ++c) {
            const int64_t start = int64_t(c) * 96000;
            auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + 48000, 0, format, nullptr);
            s.sequence->AddAudioSourceSequenceClip(clip, track, true, false);
            s.clips.push_back(clip);
            s.trackOf[clip.get()] = t;
            s.byStart[size_t(t)].emplace(start, clip.get());
            s.plainStart.push_back(start);
        }
    }
    return s;
}

void TrackForClipAndMove(benchmark::State& state)
{
    const int tracks = hvbench::Size(200, 4);
    const int clipsPerTrack = hvbench::Size(50, 5);
    const int batch = hvbench::Size(2000, 10);
    Session s = MakeSession(tracks, clipsPerTrack);
    std::mt19937 random(7);
    std::vector<size_t> picks(static_cast<size_t>(batch));
    std::vector<int64_t> shifts(static_cast<size_t>(batch));
    int64_t sink = 0;

    hvbench::Alternation pairs;
    for (auto _ : state) {
        for (auto& p : picks)
            p = random() % s.clips.size();
        for (auto& d : shifts)
            d = int64_t(random() % 4001) - 2000;
        pairs.Run(
            [&] {
                for (int i = 0; i < batch; ++i) {
                    const auto& clip = s.clips[picks[size_t(i)]];
                    boost::intrusive_ptr<hbe::Track> track = s.sequence->TrackForClip(clip);
                    boost::intrusive_ptr<hbe::ClipMove> move = new hbe::ClipMove(clip, track);
                    move->newStartTime += shifts[size_t(i)];
                    move->newEndTime += shifts[size_t(i)];
                    s.sequence->MoveClips({move});
                    sink += track->GetIndex();
                }
            },
            [&] {
                for (int i = 0; i < batch; ++i) {
                    const size_t pick = picks[size_t(i)];
                    const hbe::Clip* clip = s.clips[pick].get();
                    const int track = s.trackOf.find(clip)->second;
                    auto& order = s.byStart[size_t(track)];
                    // The plain re-key: find the clip among those with its start, erase, insert.
                    auto range = order.equal_range(s.plainStart[pick]);
                    for (auto it = range.first; it != range.second; ++it)
                        if (it->second == clip) {
                            order.erase(it);
                            break;
                        }
                    s.plainStart[pick] += shifts[size_t(i)];
                    order.emplace(s.plainStart[pick], clip);
                    sink += track;
                }
            });
    }
    benchmark::DoNotOptimize(sink);
    hvbench::Judge(state, pairs, "multitrack_model", hvbench::AtMost(3.0));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    // hvhost runs from a helper forked before anything here starts a thread.
    if (!hvbench::StartToolRunner() || !hostinsert::SetUp() || !hostrecover::SetUp())
        return 2;
    longtrack::SetUp();
    hvbench::RegisterPairs("TrackForClipAndMove", TrackForClipAndMove, 30, benchmark::kMicrosecond);
    longtrack::Register();
    hvbench::RunBenchmarks(&argc, argv);
    hostinsert::Run();
    hostrecover::Run();
    const int status = hvbench::Finish();
    longtrack::TearDown();
    hostinsert::TearDown();
    hostrecover::TearDown();
    hvbench::StopToolRunner();
    return status;
}
