// A section of the sound panel through its script object against the plain library loop. One side
// runs a script through the engine binding (its own heap and scripting thread, everything
// published) that makes a "Tonewise" object over a session's 10 clips, takes its pan section and
// calls "setParamNormalized" 20 times: each call runs on the main thread, building the section's
// model of the 10 clips and running the set action without undo. What the calls cost is that run's
// time less the time of a run of the same script without the calls (the run's start, the objects
// made), timed beside it. The other side is what a C++ caller writes for the same: on the main
// thread, 20 times, the clips' models, the section model from tonewise::factory::CreateSectionModel,
// the set action and its execution without undo. The sides alternate, the run without the calls
// between them; the goal is the calls within twice the plain time.
//
// Options: --tiny: 2 clips, 2 calls, one pair, a smoke run.
//
// Ends with `RESULT script_sound_panel ratio=<script/plain> goal=<=2.0 <met|MISSED>`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/Tonewise.h"
#include "common/ScriptClipSides.h"
#include "common/ScriptSessionRun.h"
#include "hbe/AudioClipTrack.h"
#include "tonewise/Actions.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/SectionParams.h"
#include "tonewise/Tonewise.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(2.0);
constexpr const char* kMode = "mode_dialogue";

hvbench::DocumentBenchRun gRun;

int Clips() { return hvbench::Size(10, 2); }
int Calls() { return hvbench::Size(20, 2); }

/// The value of call i: every call changes the position.
float ValueOf(int i) { return i % 2 ? 0.75f : 0.25f; }

/// The script with `calls` calls; with none it only makes its objects.
std::string Script(int calls)
{
    return "var s = app.activeDocument, clips = s.audioTracks.audioClipTracks[0].audioClips, list = [];\n"
           "for (var i = 0; i < clips.length; ++i) list.push(clips[i]);\n"
           "var pan = new Tonewise(s, list).getSection(TonewiseSection.PAN);\n"
           "if (pan.getNumParams() === 0) throw new Error('no pan section');\n"
           "for (var i = 0; i < " + std::to_string(calls) + "; ++i)\n"
           "    if (!pan.setParamNormalized(TonewiseSection.PAN_POSITION, i % 2 ? 0.75 : 0.25))\n"
           "        throw new Error('refused ' + i);\n";
}

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunPlain()
{
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = hvbench::clips::PlainTrack();
    for (int call = 0; call < Calls(); ++call) {
        tonewise::ClipModelList models;
        for (size_t i = 0; i < track->Count(); ++i)
            models.push_back(new app::Tonewise::MixTypeClipModel(track->ClipAt(i)));
        boost::intrusive_ptr<tonewise::SectionModelInterface> model;
        if (!tonewise::factory::CreateSectionModel(tonewise::kModelPan, kMode, tonewise::GetSessionHandler(), models,
                                                   false, model)) {
            std::fprintf(stderr, "plain side made no model\n");
            std::abort();
        }
        model->SetActive(true);
        if (!tonewise::ExecuteTonewiseActionWithoutUndo(
                tonewise::CreateSetModelParamAction(model, tonewise::SectionModelPanParams::kPan, ValueOf(call), u""),
                false)) {
            std::fprintf(stderr, "plain side refused %d\n", call);
            std::abort();
        }
    }
}

void PanWrites(benchmark::State& state)
{
    const std::string script = Script(Calls()), bare = Script(0);
    std::vector<double> calls, plain, ratios;
    for (auto _ : state) {
        // Alternated: script, bare run, plain; then plain, bare run, script.
        double withCalls = 0, without = 0, loop = 0;
        if (calls.size() % 2 == 0) {
            withCalls = Seconds([&] { hvbench::clips::RunBinding(script); });
            without = Seconds([&] { hvbench::clips::RunBinding(bare); });
            loop = Seconds(RunPlain);
        } else {
            loop = Seconds(RunPlain);
            without = Seconds([&] { hvbench::clips::RunBinding(bare); });
            withCalls = Seconds([&] { hvbench::clips::RunBinding(script); });
        }
        calls.push_back(withCalls - without);
        plain.push_back(loop);
        ratios.push_back(loop > 0 ? calls.back() / loop : 0);
    }
    if (calls.empty() || state.error_occurred())
        return;
    state.counters["script_us_per_call"] = hvbench::Median(calls) * 1e6 / Calls();
    state.counters["plain_us_per_call"] = hvbench::Median(plain) * 1e6 / Calls();
    state.counters["ratio"] = hvbench::Median(ratios);
    state.counters["pairs"] = double(calls.size());
    hvbench::Record("script_sound_panel", hvbench::Median(ratios), kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    if (!hvbench::clips::Start(gRun, "hv-script-sound-panel", std::chrono::seconds(600)))
        return 1;
    app::Tonewise::InitializeTonewise();
    {
        const boost::intrusive_ptr<app::MultitrackDocument> session =
            hvbench::clips::MakeSession(gRun.File("panel.hvsx"), Clips());
        hvbench::clips::Activate(session);
        // The clips' mix type, as the panel sets it, so both sides write the same section.
        const boost::intrusive_ptr<hbe::AudioClipTrack> track = hvbench::clips::PlainTrack();
        for (size_t i = 0; i < track->Count(); ++i)
            if (boost::intrusive_ptr<app::Tonewise::MixTypeClipModel>(
                    new app::Tonewise::MixTypeClipModel(track->ClipAt(i)))
                    ->SetAdjustmentsMode(kMode) != 0)
                return 1;
    }

    hvbench::Expect("script_sound_panel", kGoal);
    hvbench::RegisterPairs("PanWrites", PanWrites, 15, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    app::Tonewise::TerminateTonewise();
    return hvbench::clips::Finish(gRun);
}
