// An effect's parameter set and read through the "Effect" script class against plain engine
// functions. One side runs a script through the engine binding (zvscripting::vellscript::RunScript:
// its own heap and scripting thread, everything published as with --script-all) that takes the
// first effect of a session's track and calls "setParameter" and "getParameter" 10,000 times each;
// the other side runs the same loop in a plain heap of the same engine, on a thread of its own,
// over two Duktape C functions that set and read the same component's parameter by index, each
// through one call on the main thread (what the binding does for a main-thread item). The main
// thread pumps its queue while either side runs. The sides alternate; the goal is the binding
// within three times the plain time.
//
// Ends with one RESULT line per goal (hvbench::Finish): script_effect_params.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ScriptSessionRun.h"
#include "Asset/AssetSpecifier.h"
#include "duktape.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/MainThreadCall.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(3.0);

long Count() { return hvbench::Size(10000L, 200L); }

/// The effect both sides set and read.
boost::intrusive_ptr<hbe::AudioHvComp> gEffect;

/// The loop of both sides: `set` called with a value in Amplify's range, `get` read back and
/// checked.
std::string Loop(const std::string& set, const std::string& get)
{
    return "for (var i = 0; i < " + std::to_string(Count()) + "; i++) {\n"
           "    var v = (i % 40) - 20;\n"
           "    " + set + ";\n"
           "    if (Math.abs(" + get + " - v) > 1e-3) throw new Error('read back ' + " + get + ");\n"
           "}\n";
}

/// Runs `side` on a thread of its own while the main thread pumps until it ends.
template <class Side>
void WhilePumping(const Side& side)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        side();
        done = true;
    });
    zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return done.load(); }, std::chrono::minutes(10));
    worker.join();
}

duk_ret_t PlainSet(duk_context* ctx)
{
    const float value = float(duk_require_number(ctx, 0));
    zvcore::threads::CallFunctionOnMainThread([value] { gEffect->SetParam(0, value); }, 10000);
    return 0;
}

duk_ret_t PlainGet(duk_context* ctx)
{
    float value = 0.0f;
    zvcore::threads::CallFunctionOnMainThread([&value] { value = gEffect->GetParam(0); }, 10000);
    duk_push_number(ctx, value);
    return 1;
}

void RunPlain()
{
    const std::string source = Loop("plainSet(v)", "plainGet()");
    duk_context* ctx = duk_create_heap_default();
    duk_push_c_function(ctx, &PlainSet, 1);
    duk_put_global_literal(ctx, "plainSet");
    duk_push_c_function(ctx, &PlainGet, 0);
    duk_put_global_literal(ctx, "plainGet");
    if (duk_peval_lstring(ctx, source.data(), source.size()) != 0) {
        std::fprintf(stderr, "plain side failed: %s\n", duk_safe_to_string(ctx, -1));
        std::abort();
    }
    duk_destroy_heap(ctx);
}

void RunBinding()
{
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = "var e = app.activeDocument.getAudioTrack(1).effectRack[0];\n" +
                     Loop("e.setParameter('GainDb', v)", "e.getParameter('GainDb')");
    request.fileName = "bench.js";
    request.settings.ignoreExclusion = true;
    request.settings.timeLimit = std::chrono::seconds(600);
    // The run pumps the main thread's queue itself while its scripting thread works.
    const zvscripting::vellscript::ScriptRunOutcome outcome = zvscripting::vellscript::RunScript(request);
    if (!outcome.succeeded) {
        std::fprintf(stderr, "binding side failed: %s\n", outcome.error.c_str());
        std::abort();
    }
}

void EffectParams(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([] { RunBinding(); }, [] { WhilePumping([] { RunPlain(); }); });
    if (pairs.PairCount()) {
        state.counters["binding_us_per_pair"] = pairs.MedianA() * 1e6 / double(Count());
        state.counters["plain_us_per_pair"] = pairs.MedianB() * 1e6 / double(Count());
    }
    hvbench::Judge(state, pairs, "script_effect_params", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::DocumentBenchRun run;
    if (!hvbench::script::StartSessionRun(run, "hv-script-effect-params"))
        return 1;
    {
        const boost::intrusive_ptr<app::MultitrackDocument> session = app::MultitrackDocument::CreateNew(
            new app::AssetSpecifier(zvcore::UTF8to16(run.File("bench.hvsx"))), 48000,
            zvmediatypes::CreateStereoChannelLayout(), false);
        const auto track =
            hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Track");
        session->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        const hbe::AudioHvCompRack::SlotInfo info =
            hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", track->GetAudioHvCompRack()->GetAudioFormat(), true);
        track->GetAudioHvCompRack()->SetSlotInfo(0, info);
        gEffect = info.component;
        hvbench::script::ActivateSession(session);
    }

    hvbench::Expect("script_effect_params", kGoal);
    hvbench::RegisterPairs("EffectParams", EffectParams, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    gEffect.reset();
    return hvbench::script::FinishSessionRun(run);
}
