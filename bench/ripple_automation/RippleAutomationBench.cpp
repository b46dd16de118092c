// Ripple delete of time over dense automation: every one of 50 clip tracks carries 10^5 volume
// keyframes, and RippleDeleteTime takes 10^4 samples out of the middle of all of them (keyframes
// inside dropped, later ones shifted), posted on the session's history. Beside it, alternated, a
// plain loop over copies of the same sets builds each cut and shifted set. The undo that puts
// the session back between turns is not timed. With --tiny, 2 tracks of 100 keyframes.
//
// Ends with one RESULT line per goal (hvbench::Finish): ripple_automation (ours / plain).

#include <benchmark/benchmark.h>

#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "common/BenchCommon.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioParam.h"
#include "hbe/AudioParams.h"
#include "hbe/MultitrackSequence.h"
#include "hvc/KeyframeContainer.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(2.0);
constexpr int64_t kSpacing = 10;

struct Session {
    boost::intrusive_ptr<app::MultitrackDocument> document;
    std::vector<boost::intrusive_ptr<hbe::AudioClipTrack>> tracks;
    std::vector<hvc::KeyframeSet> copies;
    int64_t start = 0, length = 0;

    Session(size_t trackCount, size_t keyframes)
    {
        document = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(u"/bench/Automation.hvsx"), 48000,
                                                      zvmediatypes::CreateStereoChannelLayout(), false);
        hvc::KeyframeSet set;
        for (size_t k = 0; k < keyframes; ++k)
            set.emplace_hint(set.end(), float(k % 7) / 7.0f, int64_t(k) * kSpacing);
        for (size_t t = 0; t < trackCount; ++t) {
            auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"T");
            document->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
            Container(track).SetKeyframes(set);
            tracks.push_back(track);
            copies.push_back(set);
        }
        // A tenth of the keyframes, from the middle.
        start = int64_t(keyframes / 2) * kSpacing + 5;
        length = int64_t(keyframes / 10) * kSpacing;
    }
    ~Session() { document->SetDocumentReadyForClose(); }

    static hvc::KeyframeContainer& Container(const boost::intrusive_ptr<hbe::AudioClipTrack>& track)
    {
        return track->GetFaderComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer();
    }

    void Ripple() { document->RippleDeleteTime(start, length, true, false); }
    void Undo() { document->GetUndoer()->Undo(); }

    /// What a user would write: for each set, the keyframes before the range kept, those inside
    /// dropped, those after it shifted.
    size_t Plain() const
    {
        size_t kept = 0;
        const int64_t end = start + length;
        for (const hvc::KeyframeSet& set : copies) {
            hvc::KeyframeSet result;
            for (const auto& k : set) {
                if (k.GetTime() < start) {
                    result.insert(result.end(), k);
                } else if (k.GetTime() > end) {
                    hvc::KeyframeBase<float> moved = k;
                    moved.SetTime(k.GetTime() - length);
                    result.insert(result.end(), moved);
                }
            }
            kept += result.size();
        }
        return kept;
    }

    size_t Kept() const
    {
        size_t kept = 0;
        for (const auto& track : tracks)
            kept += Container(track).GetCurve()->GetKeyframes().size();
        return kept;
    }
};

void RippleAutomation(benchmark::State& state)
{
    Session session(hvbench::Size(size_t(50), size_t(2)), hvbench::Size(size_t(100000), size_t(100)));
    const size_t before = session.Kept();
    hvbench::Alternation pairs;
    bool correct = true;
    size_t plainKept = 0, rippledKept = 0;
    for (auto _ : state) {
        pairs.Run(
            [&] {
                session.Ripple();
                rippledKept = session.Kept();
            },
            [&] { plainKept = session.Plain(); });
        session.Undo();
        correct = correct && rippledKept == plainKept && rippledKept < before && session.Kept() == before;
    }
    if (!correct) {
        state.SkipWithError("the ripple left other keyframes than the plain loop, or undo did not put them back");
        return;
    }
    hvbench::Judge(state, pairs, "ripple_automation", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    zvcore::threads::RegisterMainThread();
    app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    hvbench::Expect("ripple_automation", kGoal);
    hvbench::RegisterPairs("RippleAutomation", RippleAutomation, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    const int status = hvbench::Finish();
    app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    return status;
}
