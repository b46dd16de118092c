// Trim and move compounds of the multitrack sequence editor over one track of clips that each
// crossfade into the next, built (records, their fade fields, the compound) and posted on a
// history, then undone. The 2000-clip edit and the 200-clip edit alternate; the ratio
// t2000 / (10 t200) shows whether a record's cost grows with the list (a partner search per
// record would make it about 10). The 2000-clip trim build is also set beside a 16 ms frame, the
// budget of an edit the user drags. With --tiny, 20 and 2 clips.
//
// Ends with one RESULT line per goal (hvbench::Finish): trim_scaling, move_scaling, trim_frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "common/BenchCommon.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"
#include "zvundo/Action.h"
#include "zvundo/MultiUndoer.h"

namespace {

using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;
using ClipMoveList = app::MultitrackSequenceEditor::ClipMoveList;

const hvbench::Goal kScaling = hvbench::AtMost(1.5);
const hvbench::Goal kFrame = hvbench::AtMost(1.0);
constexpr double kFrameSeconds = 0.016;

/// One track of `count` clips of 4800 samples, each overlapping the next by 480 with a crossfade.
struct Track {
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    boost::intrusive_ptr<hbe::AudioClipTrack> track;
    std::vector<boost::intrusive_ptr<hbe::AudioSourceSequenceClip>> clips;
    boost::intrusive_ptr<zvundo::MultiUndoer> history = new zvundo::MultiUndoer(100);

    explicit Track(size_t count)
    {
        const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        sequence = hbe::MultitrackSequence::Create(u"bench", zvmediatypes::CreateStereoChannelLayout(), 48000);
        track = hbe::AudioClipTrack::Create(format, u"T");
        sequence->AppendAudioClipTrack(track);
        for (size_t i = 0; i < count; ++i) {
            const int64_t start = int64_t(i) * 4320;
            auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + 4800, 0, format, nullptr);
            sequence->AddAudioSourceSequenceClip(clip, track, false, true);
            if (!clips.empty()) {
                auto& previous = clips.back();
                previous->SetTailCrossfadeClip(clip);
                clip->SetHeadCrossfadeClip(previous);
                hbe::FadeParams out = previous->GetFadeOutParams();
                out.beginOffset = 4320;
                out.endOffset = 4800;
                previous->SetFadeOutParams(out);
                hbe::FadeParams in = clip->GetFadeInParams();
                in.beginOffset = 0;
                in.endOffset = 480;
                clip->SetFadeInParams(in);
            }
            clips.push_back(clip);
        }
    }

    /// Every tail trimmed back by 100 samples: still crossfading with the next clip.
    boost::intrusive_ptr<zvundo::Action> BuildTrim() const
    {
        auto editor = app::MultitrackSequenceEditor::Create(sequence);
        ClipMoveList moves;
        moves.reserve(clips.size());
        for (const auto& clip : clips) {
            ClipMovePtr move(new hbe::ClipMove(clip, track));
            move->newEndTime -= 100;
            editor->UpdateTrimmedFades(move, false);
            moves.push_back(move);
        }
        editor->UpdateCrossfadedClipsInTrimInfo(moves);
        return editor->CreateTrimClipsAction(moves, false, true);
    }

    /// Every clip 100 samples later, partners and fades kept.
    boost::intrusive_ptr<zvundo::Action> BuildMove() const
    {
        auto editor = app::MultitrackSequenceEditor::Create(sequence);
        ClipMoveList moves;
        moves.reserve(clips.size());
        for (const auto& clip : clips) {
            ClipMovePtr move(new hbe::ClipMove(clip, track));
            move->newStartTime += 100;
            move->newEndTime += 100;
            moves.push_back(move);
        }
        editor->UpdateCrossfadedClipsInTrimInfo(moves);
        return editor->CreateMoveClipsAction(moves);
    }

    /// Posts and takes back; false when the edit did not land.
    bool PostAndUndo(const boost::intrusive_ptr<zvundo::Action>& action)
    {
        const int64_t end = clips.back()->GetEndTime();
        const bool posted = history->PostAction(action) && clips.back()->GetEndTime() != end;
        return history->Undo() && posted && clips.back()->GetEndTime() == end;
    }
};

const size_t kLarge = 2000, kSmall = 200;

void Compare(benchmark::State& state, bool trim)
{
    Track large(hvbench::Size(kLarge, size_t(20))), small(hvbench::Size(kSmall, size_t(2)));
    hvbench::Alternation pairs;
    std::vector<double> builds;
    bool correct = true;
    for (auto _ : state) {
        pairs.Run(
            [&] {
                const auto begin = std::chrono::steady_clock::now();
                auto action = trim ? large.BuildTrim() : large.BuildMove();
                builds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
                correct = large.PostAndUndo(action) && correct;
            },
            [&] { correct = small.PostAndUndo(trim ? small.BuildTrim() : small.BuildMove()) && correct; });
    }
    if (!correct) {
        state.SkipWithError("an edit did not change the clips, or its undo did not put them back");
        return;
    }
    hvbench::Show(state, pairs);
    hvbench::Record(trim ? "trim_scaling" : "move_scaling", pairs.MedianRatio() / 10.0, kScaling);
    if (trim) {
        const double build = hvbench::Median(builds);
        state.counters["build_ms"] = build * 1000.0;
        hvbench::Record("trim_frame", build / kFrameSeconds, kFrame);
    }
}

void TrimCompounds(benchmark::State& state) { Compare(state, true); }
void MoveCompounds(benchmark::State& state) { Compare(state, false); }

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    zvcore::threads::RegisterMainThread();
    hvbench::Expect("trim_scaling", kScaling);
    hvbench::Expect("move_scaling", kScaling);
    hvbench::Expect("trim_frame", kFrame);
    hvbench::RegisterPairs("TrimCompounds", TrimCompounds, 15, benchmark::kMillisecond);
    hvbench::RegisterPairs("MoveCompounds", MoveCompounds, 15, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::Finish();
}
