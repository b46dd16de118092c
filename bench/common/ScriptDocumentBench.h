#pragma once
// What the benchmarks of the DSP test objects share: a generated source written as a float WAV
// file and opened as the active waveform document with the script classes up, the source's audio
// put back in the document before each turn, and a script run with everything published (as
// hvhost --script-all).
//
// Use:
//     double seconds = 600;
//     int pairs = 3;
//     hvbench::ScriptDocumentBench bench;
//     if (!bench.Start(argc, argv, "hv-script-dsp-bench", seconds, pairs, 2, 48000, &Source))
//         return 2;
//     hvbench::SoxCase c{"name", bench.RestoredRun("...", "run.js"), {sox arguments}, check};
//     return bench.RunCases(argc, argv, {c}, pairs, hvbench::AtMost(2.0));

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/DocumentBenchRun.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hvbench {

class ScriptDocumentBench {
public:
    ScriptDocumentBench();
    ~ScriptDocumentBench();
    /// Makes the run (DocumentBenchRun), writes `seconds` of `source` as "in.wav" in its folder,
    /// opens it as the active document and brings the script classes up. False, with a message
    /// on stderr, when a step fails; then everything is taken down again.
    bool Start(const std::string& name, double seconds, int channels, int rate,
               const std::function<float(int64_t, int)>& source);
    /// The same after taking the options beside sox (--seconds, --pairs: TakeBesideSoxOptions)
    /// off the command line into `seconds` and `pairs`.
    bool Start(int& argc, char** argv, const std::string& name, double& seconds, int& pairs, int channels, int rate,
               const std::function<float(int64_t, int)>& source);
    /// The source's audio, at its rate, in place of the document's.
    void Restore();
    /// Runs the script with everything published; false when it fails (its error on stderr). Its
    /// console lines go to `print` (dropped without one).
    static bool RunScript(const std::string& source, const std::string& fileName,
                          const std::function<void(const std::string&)>& print = {});
    /// A turn of our side: the source's audio put back (each turn starts from it), then the script run.
    std::function<bool()> RestoredRun(std::string source, std::string fileName);
    /// Takes down the script classes, the document and the run.
    void Stop();
    /// The rest of the benchmark's main: the cases' pairs registered (alternated) and run, the
    /// source described, each case judged against the goal, then Finish.
    int RunCases(int& argc, char** argv, std::vector<SoxCase> cases, int pairs, Goal goal);
    /// The end of the benchmark's main: the helper that runs sox stopped, the source's audio put
    /// back, Stop; the exit status of hvbench::Finish.
    int Finish();

    const std::string& Input() const { return side_.path; }
    std::string File(const std::string& name) const { return run_.File(name); }
    int64_t Frames() const { return side_.frames; }
    const hbe::AudioSourceSequence& Sequence() const { return *side_.sequence; }

private:
    DocumentBenchRun run_;
    DocumentSide side_;
    hbe::AudioSelection original_;
    hbe::AudioFormat format_;
    double seconds_ = 0;
    int channels_ = 0, rate_ = 0;
    bool scripting_ = false;
};

} // namespace hvbench
