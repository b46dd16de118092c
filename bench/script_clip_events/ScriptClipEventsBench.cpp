// The cost of the script clip events to the edit that raises them. A session of 100 clip tracks
// with 100 clips each, listed by the document manager, with a script run under way (so each moved
// clip queues one "AudioClipEvent.Moved"): one turn moves every one of its 10,000 clips by one
// ripple (one move of the sequence). One side moves with the script event dispatcher connected,
// the other with the dispatcher shut down (everything else that follows the session is connected
// on both); the sides alternate, each moving the clips away from where the other left them, and the
// queue is emptied after each pair, untimed. The goal: the move with the events queued within 1.5
// times the move without.
//
// Beside it: a script with one listener on the session undoes a 10,000-clip ripple posted on its
// history; the time from the undo's end to the 10,000th event heard, and the peak memory.
//
// Options: --tiny: 4 tracks of 10 clips, one pair, a smoke run.
//
// Ends with `RESULT script_clip_events ratio=<with/without> goal=<=1.5 <met|MISSED>`.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Scripting/Documents/DocumentEventDispatcher.h"
#include "Undo/MultiUndoer.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ScriptClipSides.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscripting/ScriptRun.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(1.5);

int Tracks() { return hvbench::Size(100, 4); }
int ClipsPerTrack() { return hvbench::Size(100, 10); }

using SessionPtr = boost::intrusive_ptr<app::MultitrackDocument>;

/// Room before the first clip for a move back.
constexpr int64_t kFirstStart = 10000;

SessionPtr gSession;

SessionPtr MakeSession(const std::string& path)
{
    const SessionPtr session = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(zvcore::UTF8to16(path)), 48000, zvmediatypes::CreateStereoChannelLayout(), false);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    for (int t = 0; t < Tracks(); ++t) {
        const auto track = hbe::AudioClipTrack::Create(format, zvcore::UTF8to16("Track " + std::to_string(t + 1)));
        sequence->InsertAudioClipTrack(track, 1 << 20, false);
        for (int i = 0; i < ClipsPerTrack(); ++i)
            sequence->AddAudioSourceSequenceClip(
                hbe::AudioSourceSequenceClip::CreateClip(kFirstStart + int64_t(i) * 2000,
                                                         kFirstStart + int64_t(i) * 2000 + 100, 0, format, nullptr),
                track, true, false);
    }
    return session;
}

/// One move of every clip of the session by `offset` samples, on its own track.
hbe::MultitrackSequence::ClipMoveList Ripple(const SessionPtr& session, int64_t offset)
{
    hbe::MultitrackSequence::ClipMoveList moves;
    const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        for (auto clip = (*track)->ClipBegin(); clip != (*track)->ClipEnd(); ++clip) {
            boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(*clip, *track));
            move->newStartTime += offset;
            move->newEndTime += offset;
            moves.push_back(move);
        }
    return moves;
}

void Drain(zvscripting::ScriptRun& run)
{
    zvscripting::QueuedWork work;
    while (run.TakeNext(work)) {
    }
}

void MoveWithEvents(benchmark::State& state)
{
    zvscripting::ScriptRun run{zvscripting::ScriptRunSettings()};
    const auto sequence = gSession->GetMultitrackSequence();
    hvbench::Alternation pairs;
    for (auto _ : state) {
        // Built untimed, both from where the clips stand: whichever side runs second moves them
        // from where the first left them to the other side of their place.
        const auto forward = Ripple(gSession, 1000), back = Ripple(gSession, -1000);
        pairs.Run(
            [&] {
                hsc::dom::DocumentEventDispatcher::Start();
                sequence->MoveClips(forward);
            },
            [&] {
                hsc::dom::DocumentEventDispatcher::Shutdown();
                sequence->MoveClips(back);
            });
        Drain(run);
    }
    hsc::dom::DocumentEventDispatcher::Start();
    hvbench::Judge(state, pairs, "script_clip_events", kGoal);
}

/// The undo of a 10,000-clip ripple heard by one script listener: milliseconds from the undo's
/// end to the last event heard.
void PrintDelivery()
{
    const auto editor = app::MultitrackSequenceEditor::Create(gSession->GetMultitrackSequence());
    const auto action = editor->CreateMoveClipsAction(Ripple(gSession, 1000));
    if (!action || !gSession->GetUndoer()->PostAction(action)) {
        std::printf("delivery: the ripple could not be posted\n");
        return;
    }
    const int events = Tracks() * ClipsPerTrack();
    std::string printed;
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = "var s = app.activeDocument, heard = 0, start = 0;\n"
                     "s.addEventListener(AudioClipEvent.EVENT_MOVED, function (e) {\n"
                     "    if (++heard === " + std::to_string(events) + ") console.log(heard, Date.now() - start);\n"
                     "});\n"
                     "s.undoStack.undo();\n"
                     "start = Date.now();\n";
    request.fileName = "events.js";
    request.settings.ignoreExclusion = true;
    request.settings.timeLimit = std::chrono::seconds(600);
    request.print = [&printed](const std::string& line) { printed = line; };
    const auto outcome = zvscripting::vellscript::RunScript(request);
    if (!outcome.succeeded)
        std::printf("delivery: the script failed: %s\n", outcome.error.c_str());
    else
        std::printf("delivery to one listener (events, ms): %s\n", printed.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::DocumentBenchRun run;
    if (!hvbench::clips::Start(run, "hv-script-clip-events", std::chrono::seconds(900)))
        return 1;
    gSession = MakeSession(run.File("ripple.hvsx"));
    hvbench::clips::Activate(gSession);
    hsc::dom::DocumentEventDispatcher::Start();

    hvbench::Expect("script_clip_events", kGoal);
    hvbench::RegisterPairs("MoveWithEvents", MoveWithEvents, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    PrintDelivery();

    gSession.reset();
    return hvbench::clips::Finish(run);
}
