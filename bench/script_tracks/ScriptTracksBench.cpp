// Script reads of a session's tracks against a plain array. One side runs a script through the
// engine binding (zvscripting::vellscript::RunScript, its own heap and thread, the module's classes
// published) that reads `audioTracks[i].name` for every track of a 200-track session (199 clip
// tracks and the master), 100 times:
// each index read hops to the main thread, which pumps while the script waits, and each name read
// looks at the track where the script runs (the main thread parked for it).
// The other side runs the same loop in a plain heap of the same engine over a Duktape array of the
// same names. The sides alternate; the goal is the script within 20 times the plain time.
//
// Options: --tiny: 20 tracks read 3 times, one pair, a smoke run.
//
// Ends with `RESULT script_tracks ratio=<script/plain> goal=<=20 <met|MISSED>`.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "duktape.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(20.0);

hvbench::DocumentBenchRun gRun;
std::vector<std::string> gNames;

/// Every track of the session: its clip tracks and the master.
int Tracks() { return hvbench::Size(200, 20); }
int Rounds() { return hvbench::Size(100, 3); }

/// The loop both sides run over `tracks` (a collection or an array of names).
std::string Loop(const std::string& tracks)
{
    return "var t = " + tracks + ", n = t.length, s = 0;\n"
           "for (var r = 0; r < " + std::to_string(Rounds()) + "; ++r)\n"
           "    for (var i = 0; i < n; ++i) s += t[i]" + (tracks == "names" ? "" : ".name") + ".length;\n"
           "if (n !== " + std::to_string(Tracks()) + " || s === 0) throw new Error('wrong reads ' + n + ' ' + s);\n";
}

void RunBinding(const std::string& source)
{
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = source;
    request.fileName = "bench.js";
    request.settings.timeLimit = std::chrono::seconds(600);
    request.settings.ignoreExclusion = true;
    const auto outcome = zvscripting::vellscript::RunScript(request);
    if (!outcome.succeeded) {
        std::fprintf(stderr, "script side failed: %s\n", outcome.error.c_str());
        std::abort();
    }
}

/// The plain side: a heap with the global array `names`.
void RunPlain(const std::string& source)
{
    duk_context* ctx = duk_create_heap_default();
    duk_push_array(ctx);
    for (size_t i = 0; i < gNames.size(); ++i) {
        duk_push_lstring(ctx, gNames[i].data(), gNames[i].size());
        duk_put_prop_index(ctx, -2, duk_uarridx_t(i));
    }
    duk_put_global_literal(ctx, "names");
    if (duk_peval_lstring(ctx, source.data(), source.size()) != 0) {
        std::fprintf(stderr, "plain side failed: %s\n", duk_safe_to_string(ctx, -1));
        std::abort();
    }
    duk_destroy_heap(ctx);
}

void TrackNameReads(benchmark::State& state)
{
    const std::string script = Loop("app.activeDocument.audioTracks"), plain = Loop("names");
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { RunBinding(script); }, [&] { RunPlain(plain); });
    const double reads = double(Tracks()) * Rounds();
    if (pairs.PairCount()) {
        state.counters["script_us_per_read"] = pairs.MedianA() * 1e6 / reads;
        state.counters["plain_us_per_read"] = pairs.MedianB() * 1e6 / reads;
    }
    hvbench::Judge(state, pairs, "script_tracks", kGoal);
}

boost::intrusive_ptr<app::MultitrackDocument> MakeSession()
{
    const zvcore::UTF16String path = zvcore::UTF8to16(gRun.File("tracks.hvsx"));
    boost::intrusive_ptr<app::MultitrackDocument> session = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(path), 48000, zvmediatypes::CreateStereoChannelLayout(), false);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    for (int i = 0; i + 1 < Tracks(); ++i) {
        const std::string name = "Track " + std::to_string(i + 1);
        const auto track =
            hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), zvcore::UTF8to16(name));
        sequence->InsertAudioClipTrack(track, 1 << 20, false);
        gNames.push_back(name);
    }
    gNames.push_back(zvcore::UTF16to8(sequence->GetAudioTrackGroup()->GetMasterTrack()->GetName()));
    return session;
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    if (!gRun.Start("hv-script-tracks", {.mediaHost = false, .limit = std::chrono::seconds(600)}))
        return 1;
    hsc::dom::InitializeScriptClasses();
    {
        const boost::intrusive_ptr<app::MultitrackDocument> session = MakeSession();
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }

    hvbench::Expect("script_tracks", kGoal);
    hvbench::RegisterPairs("TrackNameReads", TrackNameReads, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    gRun.CloseDocuments({});
    hsc::dom::TerminateScriptClasses();
    gRun.Stop();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return hvbench::Finish();
}
