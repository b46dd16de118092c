// The interactive drag on a large session: 200 tracks of 50 clips each (10,000 clips of random
// lengths from a fixed seed, fades on every clip, the clips of every second pair crossfaded). Each
// gesture is timed as the view drives it, one pointer step after another:
//   move: ContinueClipMove then UpdateFades, one clip in the middle of a track moving in time, and
//         50 selected clips (one per track) moving a row up and down;
//   trim: ContinueTrimHead then UpdateFades, one clip and 50 clips;
//   fade: ContinueFadeOut, one clip and 50 clips. The step works out the dragged fade itself;
//         UpdateFades would rework the records' fades from their extents and drop the handle's.
// Beside each, alternated turn by turn, the least work a step needs: the moving clips re-keyed in
// a plain std::multimap per track and tested for overlap against their two neighbours there. The
// begin call and the first step (which indexes the staying records) are timed apart and shown as
// counters. With --tiny, 20 tracks of 10 clips and 5 selected.
//
// Ends with one RESULT line per goal (hvbench::Finish), per gesture: <gesture>_step (one clip's
// step in ms, at most 1), <gesture>_frame (50 clips' step beside a 16.7 ms frame) and
// <gesture>_vs_plain (the 50 clips' step beside the plain re-key).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Asset/AssetSpecifier.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "common/BenchCommon.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using app::MultitrackDocument;
using ClipMoveList = MultitrackDocument::ClipMoveList;
using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

constexpr double kStepBudgetMs = 1.0;
constexpr double kFrameMs = 16.7;
const hvbench::Goal kStepGoal = hvbench::AtMost(1.0);
const hvbench::Goal kFrameGoal = hvbench::AtMost(1.0);
const hvbench::Goal kPlainGoal = hvbench::AtMost(20.0);
constexpr int64_t kMinLength = 480;

enum class Gesture { Move, Trim, Fade };

const char* NameOf(Gesture gesture)
{
    switch (gesture) {
    case Gesture::Move:
        return "drag";
    case Gesture::Trim:
        return "trim";
    case Gesture::Fade:
        return "fade";
    }
    return "";
}

/// The generated session, made once for every benchmark.
struct Session {
    boost::intrusive_ptr<MultitrackDocument> document;
    std::vector<boost::intrusive_ptr<hbe::AudioClipTrack>> tracks;
    /// Per track, its clips in start order.
    std::vector<std::vector<ClipPtr>> clips;

    Session(size_t trackCount, size_t clipsPerTrack)
    {
        document = MultitrackDocument::CreateNew(new app::AssetSpecifier(u"/bench/Drag.hvsx"), 48000,
                                                 zvmediatypes::CreateStereoChannelLayout(), false);
        const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        // One silent source long enough for every clip's in-point and length.
        const boost::intrusive_ptr<hbe::AudioSourceSequence> source = edtest::MakeSource(480000);
        std::mt19937 random(20270101);
        const auto between = [&](int64_t lo, int64_t hi) {
            return lo + int64_t(random() % uint64_t(hi - lo + 1));
        };
        const auto sequence = document->GetMultitrackSequence();
        for (size_t t = 0; t < trackCount; ++t) {
            auto track = hbe::AudioClipTrack::Create(format, u"T" + zvcore::UTF8to16(std::to_string(t + 1)));
            sequence->AppendAudioClipTrack(track);
            tracks.push_back(track);
            clips.emplace_back();
            int64_t at = between(0, 48000);
            for (size_t c = 0; c < clipsPerTrack; ++c) {
                const int64_t length = between(24000, 144000);
                const int64_t inPoint = between(0, 96000);
                // The second clip of each pair starts inside the first, with a crossfade.
                const bool crossfaded = c % 2 == 1;
                const int64_t start = crossfaded ? at - between(2000, 8000) : at;
                ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + length, inPoint, format, source);
                sequence->AddAudioSourceSequenceClip(clip, track, false, true);
                clip->SetFadeInParams(edtest::Fade(0, length / 10, true));
                clip->SetFadeOutParams(edtest::Fade(length - length / 10, length, false));
                if (crossfaded)
                    edtest::Crossfade(clips.back().back(), clip);
                clips.back().push_back(clip);
                at = clip->GetEndTime() + (crossfaded ? between(4800, 48000) : 0);
            }
        }
    }
    ~Session() { document->SetDocumentReadyForClose(); }

    void Select(const std::vector<ClipPtr>& selected)
    {
        document->GetClipSelectionManager()->ReplaceSelection({selected.begin(), selected.end()}, true);
    }
};

std::unique_ptr<Session> gSession;

/// The least a drag step needs: every clip keyed by start in a multimap per track; a step takes
/// the moving clips out, puts them back under their new track and start, and tests each against
/// the clips before and after it there.
class PlainDrag {
public:
    explicit PlainDrag(const Session& session) : mTracks(session.tracks.size())
    {
        for (size_t t = 0; t < session.clips.size(); ++t)
            for (const ClipPtr& clip : session.clips[t])
                mTracks[t].emplace(clip->GetStartTime(), Clip{clip->GetEndTime(), clip.get()});
    }

    /// Makes the clips the moving ones; a clip is found by its track and start.
    void Take(const std::vector<std::pair<size_t, ClipPtr>>& moving)
    {
        mMoving.clear();
        for (const auto& [track, clip] : moving) {
            auto range = mTracks[track].equal_range(clip->GetStartTime());
            auto at = std::find_if(range.first, range.second, [&](const auto& e) { return e.second.clip == clip.get(); });
            mMoving.push_back({track, at, track, clip->GetStartTime(), clip->GetEndTime(), clip->GetContentInPoint()});
        }
    }

    /// One step: `to` makes each moving clip's new start and end from its original ones (and its
    /// in-point); it goes `rows` rows away from its original track.
    size_t Step(const std::function<void(int64_t&, int64_t&, int64_t)>& to, int rows)
    {
        size_t overlaps = 0;
        for (Mover& mover : mMoving) {
            int64_t start = mover.start, end = mover.end;
            to(start, end, mover.inPoint);
            const hbe::Clip* clip = mover.at->second.clip;
            mTracks[mover.track].erase(mover.at);
            mover.track = size_t(std::clamp<int64_t>(int64_t(mover.origin) + rows, 0, int64_t(mTracks.size()) - 1));
            auto& track = mTracks[mover.track];
            mover.at = track.emplace(start, Clip{end, clip});
            if (mover.at != track.begin() && std::prev(mover.at)->second.end > start)
                ++overlaps;
            if (auto next = std::next(mover.at); next != track.end() && next->first < end)
                ++overlaps;
        }
        return overlaps;
    }

    /// Where the step put the moving clips.
    std::vector<std::pair<size_t, int64_t>> Places() const
    {
        std::vector<std::pair<size_t, int64_t>> places;
        for (const Mover& mover : mMoving)
            places.emplace_back(mover.track, mover.at->first);
        return places;
    }

    /// Puts the moving clips back where they were.
    void Restore()
    {
        Step([](int64_t&, int64_t&, int64_t) {}, 0);
    }

private:
    struct Clip {
        int64_t end;
        const hbe::Clip* clip;
    };
    using Track = std::multimap<int64_t, Clip>;
    struct Mover {
        size_t track;
        Track::iterator at;
        size_t origin;
        int64_t start, end, inPoint;
    };
    std::vector<Track> mTracks;
    std::vector<Mover> mMoving;
};

double Milliseconds(const std::function<void()>& f)
{
    const auto begin = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

/// One gesture over `count` selected clips: clip 24 (or the middle one) of consecutive tracks from
/// the middle of the session.
void Drag(benchmark::State& state, Gesture gesture, size_t count, int stepsPerTurn)
{
    Session& session = *gSession;
    const size_t firstTrack = (session.tracks.size() - count) / 2;
    const size_t index = std::min<size_t>(24, session.clips[0].size() / 2 & ~size_t(1));
    std::vector<ClipPtr> selected;
    std::vector<std::pair<size_t, ClipPtr>> plainMoving;
    for (size_t t = firstTrack; t < firstTrack + count; ++t) {
        selected.push_back(session.clips[t][index]);
        plainMoving.emplace_back(t, session.clips[t][index]);
    }
    session.Select(selected);
    MultitrackDocument& document = *session.document;

    ClipMoveList moving;
    MultitrackDocument::TrackClipMoves staying;
    MultitrackDocument::GroupMap groups;
    const double beginMs = Milliseconds([&] {
        if (gesture == Gesture::Move)
            document.BeginClipMove(moving, staying, app::kClipCopyType_Move, false, groups);
        else if (gesture == Gesture::Trim)
            document.BeginClipTrim(moving, staying, false);
        else
            document.BeginClipFade(moving, staying, false);
    });
    if (moving.size() != count) {
        state.SkipWithError("the begin call did not take the selected clips");
        return;
    }

    // Where the pointer went down: the first selected clip's edge or handle. A trim or fade of
    // several clips engages each once the pointer passed over its edge, so the first step sweeps
    // over all of them.
    int64_t anchor = 0, sweep = 0;
    {
        std::vector<int64_t> edges;
        for (const ClipPtr& clip : selected)
            edges.push_back(gesture == Gesture::Trim ? clip->GetStartTime()
                                                     : clip->GetStartTime() + clip->GetFadeOutParams().beginOffset);
        anchor = *std::min_element(edges.begin(), edges.end());
        sweep = *std::max_element(edges.begin(), edges.end()) - anchor + 1;
    }
    // Step k: a shift that alternates, and for the 50 clips' move a row down and back up.
    const auto timeShift = [](int k) { return k % 2 ? int64_t(1920) : int64_t(960); };
    const auto rowShift = [count](int k) { return count > 1 && k % 2 ? 1 : 0; };
    // Trims and fades: the first step sweeps over every edge, the later ones go half a frame of
    // samples either side of the last edge.
    const auto edgeShift = [](int k) { return k == 0 ? int64_t(0) : k % 2 ? int64_t(480) : int64_t(-480); };
    const auto ourStep = [&](int k) {
        switch (gesture) {
        case Gesture::Move: {
            int64_t timeDelta = timeShift(k);
            int trackDelta = rowShift(k);
            document.ContinueClipMove(timeDelta, trackDelta, moving);
            document.UpdateFades(moving, staying);
            break;
        }
        case Gesture::Trim:
            document.ContinueTrimHead(anchor, sweep + edgeShift(k), kMinLength, moving);
            document.UpdateFades(moving, staying);
            break;
        case Gesture::Fade:
            document.ContinueFadeOut(anchor, sweep + edgeShift(k), 0, moving, MultitrackDocument::kForceFadeShape_None,
                                     {});
            break;
        }
    };
    PlainDrag plain(session);
    plain.Take(plainMoving);
    const auto plainStep = [&](int k) {
        switch (gesture) {
        case Gesture::Move:
            return plain.Step(
                [&](int64_t& s, int64_t& e, int64_t) {
                    s += timeShift(k);
                    e += timeShift(k);
                },
                rowShift(k));
        case Gesture::Trim:
            // The head goes to the pointer, never before 0 or the source start, nor too near the end.
            return plain.Step(
                [&](int64_t& s, int64_t& e, int64_t inPoint) {
                    const int64_t p = anchor + sweep + edgeShift(k);
                    int64_t d = p < 0 ? -s : p - s;
                    d = std::max(d, -inPoint);
                    s += std::min(d, e - kMinLength - s);
                },
                0);
        case Gesture::Fade:
            break;
        }
        return plain.Step([](int64_t&, int64_t&, int64_t) {}, 0);
    };

    const double firstStepMs = Milliseconds([&] { ourStep(0); });
    hvbench::Alternation pairs;
    int k = 1;
    size_t overlaps = 0;
    for (auto _ : state) {
        const int from = k;
        pairs.Run(
            [&] {
                for (int i = 0; i < stepsPerTurn; ++i)
                    ourStep(from + i);
            },
            [&] {
                for (int i = 0; i < stepsPerTurn; ++i)
                    overlaps += plainStep(from + i);
            });
        k += stepsPerTurn;
    }
    benchmark::DoNotOptimize(overlaps);

    // Both sides must have put the clips in the same places.
    bool agree = true;
    const auto places = plain.Places();
    const auto rows = [&](const boost::intrusive_ptr<hbe::Track>& track) {
        return size_t(std::find(session.tracks.begin(), session.tracks.end(), track) - session.tracks.begin());
    };
    for (size_t i = 0; i < moving.size() && gesture != Gesture::Fade; ++i)
        agree = agree && places[i].first == rows(moving[i]->newTrack) && places[i].second == moving[i]->newStartTime;
    // A one-clip move stays crossfaded with the partner it was dragged into.
    if (gesture == Gesture::Move && count == 1)
        agree = agree && moving[0]->newTailCrossfadeClip == session.clips[firstTrack][index + 1];
    if (gesture == Gesture::Fade) {
        bool changed = false;
        for (const auto& move : moving) {
            agree = agree && move->engaged;
            changed = changed || move->newFadeOut.beginOffset != move->oldFadeOut.beginOffset;
        }
        agree = agree && changed;
    }
    plain.Restore();
    if (!agree) {
        state.SkipWithError("the drag and the plain re-key put the clips in different places");
        return;
    }

    hvbench::Show(state, pairs);
    state.counters["begin_ms"] = beginMs;
    state.counters["first_step_ms"] = firstStepMs;
    const double stepMs = pairs.MedianA() * 1000.0 / stepsPerTurn;
    state.counters["step_ms"] = stepMs;
    const std::string name = NameOf(gesture);
    if (count == 1) {
        hvbench::Record(name + "_step", stepMs / kStepBudgetMs, kStepGoal);
    } else {
        hvbench::Record(name + "_frame", stepMs / kFrameMs, kFrameGoal);
        hvbench::Judge(state, pairs, name + "_vs_plain", kPlainGoal);
    }
}

void Register(Gesture gesture)
{
    const std::string name = NameOf(gesture);
    const size_t many = hvbench::Size(size_t(50), size_t(5));
    benchmark::RegisterBenchmark((name + "/one_clip").c_str(),
                                 [gesture](benchmark::State& state) { Drag(state, gesture, 1, 50); })
        ->Iterations(hvbench::Pairs(21))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/" + std::to_string(many) + "_clips").c_str(),
                                 [gesture, many](benchmark::State& state) { Drag(state, gesture, many, 10); })
        ->Iterations(hvbench::Pairs(21))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    zvcore::threads::RegisterMainThread();
    // Documents read the time and fade preferences: in memory only.
    app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    for (Gesture gesture : {Gesture::Move, Gesture::Trim, Gesture::Fade}) {
        const std::string name = NameOf(gesture);
        hvbench::Expect(name + "_step", kStepGoal);
        hvbench::Expect(name + "_frame", kFrameGoal);
        hvbench::Expect(name + "_vs_plain", kPlainGoal);
    }
    gSession = std::make_unique<Session>(hvbench::Size(size_t(200), size_t(20)), hvbench::Size(size_t(50), size_t(10)));
    for (Gesture gesture : {Gesture::Move, Gesture::Trim, Gesture::Fade})
        Register(gesture);
    hvbench::RunBenchmarks(&argc, argv);
    const int status = hvbench::Finish();
    gSession.reset();
    app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    return status;
}
