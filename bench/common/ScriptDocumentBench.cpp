/*
 * Runs scripts against one generated WAV document and puts its audio back between runs. Start
 * writes and opens the file, brings up scripting, makes the document active and keeps a copy of
 * its blocks and format; Restore sets both again. RunCases registers the cases, runs and reports
 * them, then finishes. Finish must come last, since it gives up the copy and the document.
 */
#include "common/ScriptDocumentBench.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "Document/DocumentManager.h"
#include "common/ExternalTool.h"
#include "MediaTestFiles.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace hvbench {

ScriptDocumentBench::ScriptDocumentBench() = default;
ScriptDocumentBench::~ScriptDocumentBench() = default;

bool ScriptDocumentBench::Start(const std::string& name, double seconds, int channels, int rate,
                                const std::function<float(int64_t, int)>& source)
{
    if (!run_.Start(name, {}))
        return false;
    seconds_ = seconds;
    channels_ = channels;
    rate_ = rate;
    side_.path = run_.File("in.wav");
    // Rounds because seconds * rate may fall just beside a whole number: 2.5 s at 44100 gives
    // 110250 frames. OpenSide then requires exactly this length.
    side_.frames = int64_t(std::llround(seconds * rate));
    if (!mediatest::WriteSoundFile(side_.path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, side_.frames, source) ||
        !OpenSide(side_, false, std::chrono::seconds(600))) {
        std::fprintf(stderr, "cannot write or open %s\n", side_.path.c_str());
        run_.Stop();
        return false;
    }
    zvscripting::InitializeScripting();
    hsc::dom::InitializeScriptClasses();
    scripting_ = true;
    app::DocumentManager::Get().AddDocuments({side_.document});
    app::DocumentManager::Get().SetActiveDocument(side_.document);
    // Taken before any script runs, so that Restore brings back the untouched audio.
    side_.sequence->CopyAllBlocksInTimeRange(original_, 0, side_.frames);
    format_ = side_.sequence->GetAudioFormat();
    return true;
}

bool ScriptDocumentBench::Start(int& argc, char** argv, const std::string& name, double& seconds, int& pairs,
                                int channels, int rate, const std::function<float(int64_t, int)>& source)
{
    // If the options are refused, && keeps the run from being set up at all.
    return TakeBesideSoxOptions(argc, argv, seconds, pairs) && Start(name, seconds, channels, rate, source);
}

// A run that resampled the whole file changed its rate as well.
void ScriptDocumentBench::Restore() { side_.sequence->SetNewFormat(format_, original_); }

bool ScriptDocumentBench::RunScript(const std::string& source, const std::string& fileName,
                                    const std::function<void(const std::string&)>& print)
{
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = source;
    request.fileName = fileName;
    request.settings.ignoreExclusion = true;
    request.settings.timeLimit = std::chrono::minutes(30);
    // Without a `print` the script's output is discarded, while its errors still go to stderr.
    request.print = print ? print : [](const std::string&) {};
    request.printError = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    return zvscripting::vellscript::RunScript(request).succeeded;
}

// The function returned owns its copies of the script and file name but holds `this`, so the bench
// must outlive it. Each call restores first, so no run starts from audio that an earlier one
// edited.
std::function<bool()> ScriptDocumentBench::RestoredRun(std::string source, std::string fileName)
{
    return [this, source = std::move(source), fileName = std::move(fileName)] {
        Restore();
        return RunScript(source, fileName);
    };
}

// The reports read the same case objects that were registered, so `cases` has to stay in place
// until they are printed.
int ScriptDocumentBench::RunCases(int& argc, char** argv, std::vector<SoxCase> cases, int pairs, Goal goal)
{
    for (SoxCase& c : cases)
        RegisterAlternatedPairs(c, pairs);
    RunBenchmarks(&argc, argv);
    PrintSource(seconds_, channels_, rate_, side_.frames, 0.0);
    for (const SoxCase& c : cases)
        ReportCaseOursOverSox(c, goal);
    return Finish();
}

int ScriptDocumentBench::Finish()
{
    StopToolRunner();
    // Comes before Stop, which clears the saved blocks and lets go of the sequence that Restore
    // writes to.
    Restore();
    Stop();
    return hvbench::Finish();
}

void ScriptDocumentBench::Stop()
{
    // The flag keeps the script classes from being terminated twice, or without having been
    // initialized.
    if (scripting_)
        hsc::dom::TerminateScriptClasses();
    scripting_ = false;
    // The saved blocks are released before the run takes down what it set up.
    original_.clear();
    run_.CloseDocuments({&side_});
    run_.Stop();
}

} // namespace hvbench
