#pragma once
// The cases of a benchmark beside sox: our work and sox's command on the same audio, run in pairs,
// each side measured alike (wall time, CPU time, peak memory), and the figure of each case the
// median of sox's time over ours per pair.
//
// Use:
//     std::vector<hvbench::SoxCase> cases = {{"amplify_6db", Amplify, {"-V1", in, out, "gain", "6"}, Check}};
//     ... per pair: hvbench::RunOurs(c); hvbench::RunSox(c); (alternating the order) ...
//     for (const hvbench::SoxCase& c : cases)
//         hvbench::ReportCase(c, hvbench::AtLeast(0.8));

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/ExternalTool.h"

namespace hvbench {

struct SoxCase {
    const char* name;
    std::function<bool()> ours;   // false when it failed
    std::vector<std::string> sox; // sox's arguments, after "sox"
    std::function<bool()> check;  // our output is what it should be, looked at after each of our runs
    std::vector<Measured> oursRuns = {}, soxRuns = {};
    bool correct = true;
};

/// Runs sox with `arguments`; a sox that cannot run or fails ends the program with status 2.
Measured RunSox(const std::vector<std::string>& arguments);

/// Our turn of the case: `ours` measured (MeasureOwn), then its output checked, untimed.
const Measured& RunOurs(SoxCase& c);
/// Sox's turn of the case.
const Measured& RunSox(SoxCase& c);

/// The median over the pairs of sox's time over ours; NaN without pairs.
double SoxOverOurs(const std::vector<Measured>& ours, const std::vector<Measured>& sox);

/// Prints "<name>: ours <ms> (<ms> of CPU, extra peak <MB>), sox <ms> (<ms> of CPU, peak <MB>, <n>
/// minor faults)", and records the case's figure for `goal`: none when our output was wrong (wrong
/// output has no speed worth judging). Where ours ran as a process of its own, its figures read as
/// sox's do (its whole peak and its minor faults).
void ReportCase(const SoxCase& c, Goal goal);
/// The same line, with the figure the other way round: the median of our time over sox's (for
/// goals such as "at most 1.5 times sox's time").
void ReportCaseOursOverSox(const SoxCase& c, Goal goal);

/// One pair of the case, the order alternating from pair to pair (ours first on the even ones).
void RunAlternatedPair(SoxCase& c);
/// Registers the case as a benchmark of `pairs` iterations, each one alternated pair, timed by
/// our side's run. The case must outlive RunBenchmarks.
void RegisterAlternatedPairs(SoxCase& c, int pairs);

/// The start of a benchmark beside sox over a generated source: Init, the smoke run's size (two
/// seconds, one pair), --seconds=N (the length of the source, at least 1) and --pairs=N (at least
/// 1) taken off the command line, the helper that runs sox, and the run folder "<name>-XXXXXX"
/// (MakeRunFolder). The folder; empty, with a message on stderr, when it cannot start.
std::filesystem::path StartBesideSox(int& argc, char** argv, const std::string& name, double& seconds, int& pairs);
/// The same start without the run folder, for a benchmark whose set-up makes its own (false, with
/// a message on stderr, when the helper that runs sox cannot start).
bool TakeBesideSoxOptions(int& argc, char** argv, double& seconds, int& pairs);

/// The options of a benchmark over many files, taken off the command line before StartBesideSox:
/// --cpus=LIST (the CPUs both sides are pinned to with taskset) and --files=N (at least 1).
void TakeFileListOptions(int& argc, char** argv, std::string& cpus, size_t& files);

/// The number of CPUs of a taskset list ("0-5,9"); at least 1.
int TasksetCpuCount(const std::string& list);

/// `command` run by taskset on the CPUs of `cpus`.
std::vector<std::string> Pinned(const std::string& cpus, std::vector<std::string> command);

/// Makes `folder` an empty folder, whatever it held.
void EmptyFolder(const std::filesystem::path& folder);

/// Writes every regular file in `folder` out to the disk (fsync), then the folder itself. False
/// when one cannot be.
bool FlushFiles(const std::filesystem::path& folder);

/// Prints the line on the source: its length and size, the buffers held throughout, the peak.
void PrintSource(double seconds, int channels, int rate, int64_t frames, double buffersMB);

/// The amplitude of the tone at `frequency` in the first `count` samples of `x` at `rate`.
double ToneAmplitude(const float* x, double frequency, int64_t count, int rate);

} // namespace hvbench
