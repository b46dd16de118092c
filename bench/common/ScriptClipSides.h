#pragma once
// What the clip script benchmarks share: a one-track session of evenly spaced clips made active,
// the binding side (a script run through the engine binding, its own heap and scripting thread,
// everything published, the run pumping the main thread's queue itself), and the plain side (the
// same engine in a plain heap on a thread of its own, with a Duktape C function clipStart(i) that
// returns the start of the track's clip at position i through one call on the main thread, which
// pumps meanwhile); and the start and end the clip script benchmarks share. Header only: each
// benchmark links hv_benchdocument, HvApplication, zvscriptingVS and zvcore.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Asset/AssetSpecifier.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ScriptSessionRun.h"
#include "duktape.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/MainThreadCall.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace hvbench::clips {

/// The track the plain side reads.
inline boost::intrusive_ptr<hbe::AudioClipTrack>& PlainTrack()
{
    static boost::intrusive_ptr<hbe::AudioClipTrack> track;
    return track;
}

/// A session at `path` with one clip track of `count` clips of 100 samples, 1000 apart; not yet
/// listed by the document manager. The plain side reads its track from now on.
inline boost::intrusive_ptr<app::MultitrackDocument> MakeSession(const std::string& path, int count)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(zvcore::UTF8to16(path)), 48000, zvmediatypes::CreateStereoChannelLayout(), false);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    const auto track = hbe::AudioClipTrack::Create(format, u"Track");
    sequence->InsertAudioClipTrack(track, 1000, false);
    for (int i = 0; i < count; ++i)
        sequence->AddAudioSourceSequenceClip(
            hbe::AudioSourceSequenceClip::CreateClip(int64_t(i) * 1000, int64_t(i) * 1000 + 100, 0, format, nullptr),
            track, true, false);
    PlainTrack() = track;
    return session;
}

/// Starts the run (its own folder, no media host) and the script classes; false when the run
/// cannot start.
inline bool Start(hvbench::DocumentBenchRun& run, const std::string& name, std::chrono::seconds limit)
{
    return script::StartSessionRun(run, name, limit);
}

/// Lists the session with the document manager and makes it the active document.
inline void Activate(const boost::intrusive_ptr<app::MultitrackDocument>& session) { script::ActivateSession(session); }

/// Closes the documents, takes the script classes and the run down, prints the peak memory; the
/// exit status of hvbench::Finish.
inline int Finish(hvbench::DocumentBenchRun& run)
{
    PlainTrack().reset();
    return script::FinishSessionRun(run);
}

/// Runs the script through the binding; aborts the benchmark when it fails.
inline void RunBinding(const std::string& source)
{
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = source;
    request.fileName = "bench.js";
    request.settings.ignoreExclusion = true;
    request.settings.timeLimit = std::chrono::seconds(600);
    const zvscripting::vellscript::ScriptRunOutcome outcome = zvscripting::vellscript::RunScript(request);
    if (!outcome.succeeded) {
        std::fprintf(stderr, "binding side failed: %s\n", outcome.error.c_str());
        std::abort();
    }
}

inline duk_ret_t ClipStart(duk_context* ctx)
{
    const auto index = size_t(duk_require_uint(ctx, 0));
    double start = -1;
    zvcore::threads::CallFunctionOnMainThread(
        [index, &start] {
            if (const boost::intrusive_ptr<hbe::Clip> clip = PlainTrack()->ClipAt(index))
                start = double(clip->GetStartTime());
        },
        10000);
    duk_push_number(ctx, start);
    return 1;
}

/// Runs the script in a plain heap with clipStart(i) on a thread of its own while the main thread
/// pumps; aborts the benchmark when it fails.
inline void RunPlain(const std::string& source)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        duk_context* ctx = duk_create_heap_default();
        duk_push_c_function(ctx, &ClipStart, 1);
        duk_put_global_literal(ctx, "clipStart");
        if (duk_peval_lstring(ctx, source.data(), source.size()) != 0) {
            std::fprintf(stderr, "plain side failed: %s\n", duk_safe_to_string(ctx, -1));
            std::abort();
        }
        duk_destroy_heap(ctx);
        done = true;
    });
    zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return done.load(); }, std::chrono::minutes(10));
    worker.join();
}

} // namespace hvbench::clips
