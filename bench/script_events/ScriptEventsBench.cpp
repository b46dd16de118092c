// Script events against plain engine calls. One side runs a script through the engine binding
// with the module's classes up: it listens on an open waveform document for
// "DocumentEvent.TimeselectionChanged" with a function that counts, then has the bench's own class
// change the document's selection 10,000 times on the main thread; each change queues an event
// (the dispatcher's copies of the document's identifier and path), delivered after the script's
// code: an event object made, filled and handed to the listener. The other side, in a plain heap
// of the same engine, calls the same counting function 10,000 times from C with a fresh object
// holding the two texts, the way one hands data to a script by hand. The sides alternate; the goal
// is the events within ten times the plain calls. Peak memory follows: the queue holds copies
// only, so 10,000 queued events stay small.
//
// Ends with one RESULT line (hvbench::Finish): script_events.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdio>
#include <string>

#include "Document/DocumentManager.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/OpenWaveDocument.h"
#include "common/RunFolder.h"
#include "duktape.h"
#include "hbe/AudioSourceSequence.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(10.0);
constexpr int kRate = 48000;

long Count() { return hvbench::Size(10000L, 100L); }

hvbench::DocumentBenchRun gRun;
hvbench::DocumentSide gSide;

/// "BenchSelection": changes the document's selection, each change finished (so each is heard).
class BenchSelection : public zvscripting::ScriptObject {
public:
    BenchSelection() : zvscripting::ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "BenchSelection"; }
    static const char* GetDescription() { return "Selection changes for the events benchmark"; }
    static void DefineObject()
    {
        using namespace zvscripting;
        definition::Items<BenchSelection> items;
        items.Method("change", &BenchSelection::Change, kAccess_MainThread, "Changes the selection n times",
                     ParameterType<int>("n"));
    }
    int Change(int n)
    {
        for (int i = 0; i < n; ++i)
            gSide.document->SetTimeSelection(1 + i % 500, 10, app::kCTISync_None, true);
        return n;
    }
};

} // namespace

HV_REGISTER_SCRIPT_CLASS(BenchSelection);

namespace {

const char* kListener = "function (e) { if (e.path.length > 0) ++n; }";

/// The events side: every event heard, checked at the end by the last one.
void RunEvents()
{
    const std::string n = std::to_string(Count());
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = "var n = 0, d = app.documents[0];\n"
                     "d.addEventListener(DocumentEvent.EVENT_TIMESELECTIONCHANGED, " + std::string(kListener) + ");\n"
                     "d.addEventListener(DocumentEvent.EVENT_TIMESELECTIONCHANGED,\n"
                     "    function () { if (n === " + n + ") console.log('heard all'); });\n"
                     "BenchSelection.change(" + n + ");\n";
    request.fileName = "events.js";
    request.settings.timeLimit = std::chrono::seconds(600);
    bool heard = false;
    request.print = [&heard](const std::string& line) { heard = heard || line == "heard all"; };
    const auto outcome = zvscripting::vellscript::RunScript(request);
    if (!outcome.succeeded || !heard) {
        std::fprintf(stderr, "events side failed: %s\n", outcome.succeeded ? "not every event heard" : outcome.error.c_str());
        std::abort();
    }
}

/// The plain side: the same listener called from C with the event's two texts.
void RunPlain()
{
    static const std::string path = gSide.path;
    duk_context* ctx = duk_create_heap_default();
    const std::string source = "var n = 0; var listener = " + std::string(kListener) + ";";
    if (duk_peval_lstring(ctx, source.data(), source.size()) != 0) {
        std::fprintf(stderr, "plain side failed: %s\n", duk_safe_to_string(ctx, -1));
        std::abort();
    }
    duk_pop(ctx);
    for (long i = 0; i < Count(); ++i) {
        duk_get_global_literal(ctx, "listener");
        duk_push_object(ctx);
        duk_push_lstring(ctx, path.data(), path.size());
        duk_put_prop_literal(ctx, -2, "path");
        duk_push_literal(ctx, "{00000000-0000-0000-0000-000000000000}");
        duk_put_prop_literal(ctx, -2, "documentID");
        if (duk_pcall(ctx, 1) != 0) {
            std::fprintf(stderr, "plain side failed: %s\n", duk_safe_to_string(ctx, -1));
            std::abort();
        }
        duk_pop(ctx);
    }
    duk_get_global_literal(ctx, "n");
    if (duk_get_int(ctx, -1) != Count()) {
        std::fprintf(stderr, "plain side counted %d\n", duk_get_int(ctx, -1));
        std::abort();
    }
    duk_destroy_heap(ctx);
}

void SelectionEvents(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([] { RunEvents(); }, [] { RunPlain(); });
    if (pairs.PairCount()) {
        state.counters["events_us_per_event"] = pairs.MedianA() * 1e6 / double(Count());
        state.counters["plain_us_per_call"] = pairs.MedianB() * 1e6 / double(Count());
    }
    hvbench::Judge(state, pairs, "script_events", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("script_events", kGoal);
    if (!gRun.Start("hv-script-events", {.limit = std::chrono::seconds(600)})) {
        gRun.Stop();
        return 1;
    }
    gSide.path = gRun.File("a.wav");
    gSide.frames = kRate;
    int status = 1;
    if (hvbench::WriteAndOpenSides({&gSide}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, false, std::chrono::seconds(600))) {
        app::DocumentManager::Get().AddDocuments({gSide.document});
        hsc::dom::InitializeScriptClasses();
        hvbench::RegisterPairs("SelectionEvents", &SelectionEvents, 9, benchmark::kMillisecond);
        hvbench::RunBenchmarks(&argc, argv);
        hsc::dom::TerminateScriptClasses();
        status = 0;
    }
    hvbench::PrintPeakMemory();
    gRun.CloseDocuments({&gSide});
    gRun.Stop();
    return status == 0 ? hvbench::Finish() : status;
}
