// One long track: the edits a user makes on one clip, on a session whose only track holds 10,000
// clips beside the same edit on one of 1,000 clips, alternated pair by pair. An edit of one clip
// should cost the same however many clips share its track.
//   move:  MoveAudioClip of one clip in the middle of the track by a second (one history entry);
//   undo:  undoing that move;
//   split: SplitClips at a time selection inside one selected clip; its undo is not timed;
//   drag:  one pointer step of the selected clip, ContinueClipMove then UpdateFades (the begin
//          call is not timed).
// Goals per edit: <edit>_10k_ms (ms at 10,000 clips, at most 1) and <edit>_growth (10,000 clips
// over 1,000, at most 1.5). With --tiny, 100 clips beside 10.

#include "LongTrackBench.h"

#include <memory>
#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "common/BenchCommon.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using app::MultitrackDocument;
using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

constexpr int64_t kClipLength = 48000;
constexpr int64_t kPitch = 96000; // a second of silence between clips

struct LongTrack {
    boost::intrusive_ptr<MultitrackDocument> document;
    boost::intrusive_ptr<hbe::AudioClipTrack> track;
    std::vector<ClipPtr> clips;

    explicit LongTrack(size_t count)
    {
        document = MultitrackDocument::CreateNew(new app::AssetSpecifier(u"/bench/LongTrack.hvsx"), 48000,
                                                 zvmediatypes::CreateStereoChannelLayout(), false);
        const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        const auto sequence = document->GetMultitrackSequence();
        track = hbe::AudioClipTrack::Create(format, u"Long");
        sequence->AppendAudioClipTrack(track);
        for (size_t c = 0; c < count; ++c) {
            const int64_t start = int64_t(c) * kPitch;
            ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + kClipLength, 0, format, nullptr);
            sequence->AddAudioSourceSequenceClip(clip, track, false, true);
            clip->SetZOrder(track->GetTopClipZOrder() + 1);
            clips.push_back(clip);
        }
    }
    ~LongTrack() { document->SetDocumentReadyForClose(); }

    const ClipPtr& Middle() const { return clips[clips.size() / 2]; }
    void SelectMiddle() { document->GetClipSelectionManager()->ReplaceSelection({Middle()}, true); }
};

std::unique_ptr<LongTrack> gLong, gShort;

const hvbench::Goal kStepGoal = hvbench::AtMost(1.0);
const hvbench::Goal kGrowthGoal = hvbench::AtMost(1.5);

void Judge(benchmark::State& state, const hvbench::Alternation& pairs, const std::string& edit)
{
    hvbench::Judge(state, pairs, edit + "_growth", kGrowthGoal);
    hvbench::Record(edit + "_10k_ms", pairs.MedianA() * 1e3, kStepGoal);
    state.counters["ms_10k"] = pairs.MedianA() * 1e3;
}

// A move and its undo, each judged on its own.
void MoveAndUndo(benchmark::State& state)
{
    hvbench::Alternation moves, undos;
    const auto move = [](LongTrack& t) {
        const ClipPtr& clip = t.Middle();
        app::utility::MoveAudioClip(t.document, clip, t.track, clip->GetStartTime() + 48000);
    };
    const auto undo = [](LongTrack& t) { t.document->GetUndoer()->Undo(); };
    for (auto _ : state) {
        moves.Run([&] { move(*gLong); }, [&] { move(*gShort); });
        undos.Run([&] { undo(*gLong); }, [&] { undo(*gShort); });
    }
    if (gLong->Middle()->GetStartTime() != int64_t(gLong->clips.size() / 2) * kPitch)
        state.SkipWithError("the undo did not put the clip back");
    Judge(state, moves, "move");
    hvbench::Judge(state, undos, "undo_growth", kGrowthGoal);
    hvbench::Record("undo_10k_ms", undos.MedianA() * 1e3, kStepGoal);
}

void Split(benchmark::State& state)
{
    hvbench::Alternation pairs;
    const auto prepare = [](LongTrack& t) {
        t.SelectMiddle();
        t.document->SetTimeSelection(t.Middle()->GetStartTime() + 12000, 24000, app::kCTISync_None, true);
    };
    prepare(*gLong);
    prepare(*gShort);
    const auto split = [](LongTrack& t) { t.document->SplitClips(false); };
    const auto undo = [](LongTrack& t) {
        t.document->GetUndoer()->Undo();
        t.SelectMiddle();
    };
    for (auto _ : state) {
        const size_t before = gLong->track->Count();
        pairs.Run([&] { split(*gLong); }, [&] { split(*gShort); });
        if (gLong->track->Count() != before + 2) {
            state.SkipWithError("the split did not cut the clip in three");
            return;
        }
        undo(*gLong);
        undo(*gShort);
    }
    Judge(state, pairs, "split");
}

void DragStep(benchmark::State& state)
{
    struct Drag {
        MultitrackDocument::ClipMoveList moving;
        MultitrackDocument::TrackClipMoves staying;
        MultitrackDocument::GroupMap groups;
    } big, small;
    const auto begin = [](LongTrack& t, Drag& d) {
        t.SelectMiddle();
        t.document->BeginClipMove(d.moving, d.staying, app::kClipCopyType_Move, false, d.groups);
    };
    begin(*gLong, big);
    begin(*gShort, small);
    int k = 0;
    const auto step = [&k](LongTrack& t, Drag& d) {
        int64_t timeDelta = k % 2 ? 1920 : -1920;
        int trackDelta = 0;
        t.document->ContinueClipMove(timeDelta, trackDelta, d.moving);
        t.document->UpdateFades(d.moving, d.staying);
    };
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run([&] { step(*gLong, big); }, [&] { step(*gShort, small); });
        ++k;
    }
    Judge(state, pairs, "drag");
}

} // namespace

namespace longtrack {

void Register()
{
    for (const char* edit : {"move", "undo", "split", "drag"}) {
        hvbench::Expect(std::string(edit) + "_growth", kGrowthGoal);
        hvbench::Expect(std::string(edit) + "_10k_ms", kStepGoal);
    }
    hvbench::RegisterPairs("LongTrackMoveAndUndo", MoveAndUndo, 200, benchmark::kMicrosecond);
    hvbench::RegisterPairs("LongTrackSplit", Split, 200, benchmark::kMicrosecond);
    hvbench::RegisterPairs("LongTrackDragStep", DragStep, 400, benchmark::kMicrosecond);
}

void SetUp()
{
    zvcore::threads::RegisterMainThread();
    // Documents read the time and fade preferences: in memory only.
    app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    gLong = std::make_unique<LongTrack>(hvbench::Size(size_t(10000), size_t(100)));
    gShort = std::make_unique<LongTrack>(hvbench::Size(size_t(1000), size_t(10)));
}

void TearDown()
{
    gLong.reset();
    gShort.reset();
    app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
}

} // namespace longtrack
