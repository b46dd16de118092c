// A session's clip selection under a large change: 10,000 selected clips, a replace by a list
// equal to the selection (nothing changes), then 5,000 of them deselected in shuffled order, with
// one listener connected. Beside it, alternated, the plain loop a caller would write for the same
// removal: a std::vector in order with a std::unordered_set for lookup. Ours may take at most 2x
// the plain loop's time (it also gathers the changed clips and signals them); a removal that
// searched the order per clip would be hundreds of times slower. With --tiny, 200 clips.
//
// Ends with one RESULT line per goal (hvbench::Finish): selection_sets.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <vector>

#include "Multitrack/Editors/SelectionManager.h"
#include "common/BenchCommon.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"

namespace {

using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
using ClipList = std::vector<ClipPtr>;
using Manager = app::utility::SelectionManager<ClipPtr>;

const hvbench::Goal kGoal = hvbench::AtMost(2.0);

struct Clips {
    ClipList all;     // the selection, in order
    ClipList removed; // half of it, shuffled
};

const Clips& TheClips()
{
    static const Clips clips = [] {
        Clips c;
        const size_t count = hvbench::Size<size_t>(10000, 200);
        for (size_t i = 0; i < count; ++i)
            c.all.push_back(hbe::AudioSourceSequenceClip::Create(nullptr));
        c.removed.assign(c.all.begin(), c.all.begin() + static_cast<std::ptrdiff_t>(count / 2));
        std::shuffle(c.removed.begin(), c.removed.end(), std::mt19937(7));
        return c;
    }();
    return clips;
}

/// What a caller would keep without the manager.
struct PlainSelection {
    ClipList order;
    std::unordered_set<const hbe::Clip*> lookup;
};

PlainSelection MakePlain(const ClipList& all)
{
    PlainSelection plain{all, {}};
    plain.lookup.reserve(all.size());
    for (const ClipPtr& clip : all)
        plain.lookup.insert(clip.get());
    return plain;
}

void PlainRemoval(PlainSelection& plain, const ClipList& equal, const ClipList& removed)
{
    if (equal != plain.order) {
        plain.order = equal;
        benchmark::DoNotOptimize(plain.order.data());
    }
    for (const ClipPtr& clip : removed)
        plain.lookup.erase(clip.get());
    std::erase_if(plain.order, [&](const ClipPtr& clip) { return !plain.lookup.count(clip.get()); });
}

void DeselectHalf(benchmark::State& state)
{
    const Clips& clips = TheClips();
    hvbench::Alternation pairs;
    size_t reported = 0;
    bool correct = true;
    for (auto _ : state) {
        const boost::intrusive_ptr<Manager> manager(new Manager);
        manager->ReplaceSelection(clips.all, true);
        const boost::signals2::scoped_connection listener =
            manager->mSelectionChangedSignal.connect([&](const ClipList& changed) { reported += changed.size(); });
        PlainSelection plain = MakePlain(clips.all);
        reported = 0;

        pairs.Run(
            [&] {
                manager->ReplaceSelection(clips.all, true);
                manager->DeselectItems(clips.removed);
            },
            [&] { PlainRemoval(plain, clips.all, clips.removed); });

        const ClipList kept = manager->GetSelection();
        correct = correct && reported == clips.removed.size() && kept == plain.order &&
                  kept.size() == clips.all.size() - clips.removed.size();
    }
    if (!correct) {
        state.SkipWithError("the manager and the plain loop disagree");
        return;
    }
    hvbench::Judge(state, pairs, "selection_sets", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("selection_sets", kGoal);
    TheClips();
    hvbench::RegisterPairs("DeselectHalf", DeselectHalf, 60, benchmark::kMicrosecond);
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::Finish();
}
