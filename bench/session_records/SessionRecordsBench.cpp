// The session-record utilities the export with copied media runs on the main thread: trimming
// every file of a session to the part its clips need (TrimFilesToNeededArea) over a generated
// record of 5,000 files and 50,000 clips on 100 tracks, each clip with a volume keyframe and an
// effects rack, beside, alternated, a deep copy of the same record (CloneSessionInfo), the plain
// walk of the tree that every caller makes first. Each pair trims a fresh copy made outside the
// timing, so that every turn moves the clips. With --tiny, 50 files and 500 clips.
//
// Ends with one RESULT line per goal (hvbench::Finish): session_trim (trim / clone).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "common/BenchCommon.h"

namespace {

using namespace app::session;

const hvbench::Goal kGoal = hvbench::AtMost(1.0);
constexpr size_t kTracks = 100;

boost::intrusive_ptr<SessionInfo> MakeSession(size_t files, size_t clips)
{
    const boost::intrusive_ptr<SessionInfo> info(new SessionInfo);
    info->sampleRate = 48000;
    for (size_t f = 0; f < files; ++f) {
        const boost::intrusive_ptr<WaveFileInfo> file(new WaveFileInfo);
        file->fileId = uint32_t(f + 1);
        file->duration = 480000;
        info->files.push_back(file);
    }
    for (size_t t = 0; t < kTracks; ++t)
        info->audioTracks.push_back(new AudioTrackInfo);
    for (size_t c = 0; c < clips; ++c) {
        const boost::intrusive_ptr<ClipInfo> clip(new ClipInfo);
        // Clips of one file lie on different tracks, spread over the file.
        clip->fileId = uint32_t(c % files + 1);
        clip->sourceStart = 48000 + int64_t(c / files % 10) * 30000;
        clip->startTime = int64_t(c / kTracks) * 48000;
        clip->duration = 24000;
        clip->looping = c % 7 == 0;
        Keyframe keyframe;
        keyframe.time = 1000;
        GetOrCreateParameter(clip->volume, 0)->keyframes.push_back(keyframe);
        clip->effectsRack = new EffectsRackInfo;
        info->audioTracks[c % kTracks]->clips.push_back(clip);
    }
    return info;
}

void TrimBesideClone(benchmark::State& state)
{
    const boost::intrusive_ptr<SessionInfo> info =
        MakeSession(hvbench::Size(size_t(5000), size_t(50)), hvbench::Size(size_t(50000), size_t(500)));
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        const boost::intrusive_ptr<SessionInfo> fresh = CloneSessionInfo(*info);
        boost::intrusive_ptr<SessionInfo> copy;
        std::map<uint32_t, std::pair<int64_t, int64_t>> ranges;
        pairs.Run([&] { ranges = TrimFilesToNeededArea(*fresh, 1000); }, [&] { copy = CloneSessionInfo(*info); });
        correct = correct && ranges.size() == info->files.size() && ranges.begin()->second.first == 47000 &&
                  fresh->audioTracks[1]->clips[0]->sourceStart == 1000 && copy &&
                  copy->audioTracks.size() == kTracks;
    }
    if (!correct) {
        state.SkipWithError("the trim or the copy gave a wrong record");
        return;
    }
    hvbench::Judge(state, pairs, "session_trim", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("session_trim", kGoal);
    hvbench::RegisterPairs("TrimBesideClone", TrimBesideClone, 15, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::Finish();
}
