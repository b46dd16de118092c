#pragma once
// Shared by every benchmark program: the smoke run, paired timing and the goal lines.
//
// Use:
//     int main(int argc, char** argv)
//     {
//         hvbench::Init(&argc, argv);              // takes --tiny off the command line
//         RegisterBenchmarks();                    // sizes from hvbench::Tiny()
//         hvbench::RunBenchmarks(&argc, argv);
//         return hvbench::Finish();                // one RESULT line per goal; 1 when one missed
//     }
//
// A comparison runs both sides in one benchmark, alternating them (a b, b a, a b, ...) so that
// the machine's drift and noise fall on both alike, and judges the median of the per-pair time
// ratios a/b:
//     void LookUpVsHashMap(benchmark::State& state)
//     {
//         hvbench::Alternation pairs;
//         for (auto _ : state)
//             pairs.Run([&] { OurLookUps(); }, [&] { HashMapLookUps(); });
//         hvbench::Judge(state, pairs, "lookup_vs_hash_map", hvbench::AtMost(1.5));
//     }
// Each side of a turn should run long enough to time (a batch of many small calls, at least
// some microseconds). For a throughput goal put the reference first: plain / ours >= 0.9.
//
// The smoke run (--tiny): every benchmark runs once at a tiny size so that it is known to build
// and finish; ratios are printed but no goal is judged, and only a comparison that produced no
// figure (an error in the benchmark) fails it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace hvbench {

/// Removes this program's own flags from the command line; call before benchmark::Initialize.
void Init(int* argc, char** argv);
/// True in the smoke run.
bool Tiny();
/// Takes "--NAME=VALUE" off the command line into `value`; false when it is not there.
bool TakeOption(int* argc, char** argv, const char* name, std::string& value);

/// Keeps this process, and every process and thread it starts later (the tool runner and the
/// tools it runs, the back end's pools), to the CPUs of `--cpus=LIST` (taken off the command line;
/// "0-5,9"), by default to the last CPU it may use: a side that spreads its work over threads and
/// a single-threaded reference then get the same processor time. Call first thing in main, before
/// anything starts a thread. Returns the CPUs as a list for the report; empty, with a message on
/// stderr, when the list is bad or the system refuses it.
std::string PinToCpus(int* argc, char** argv);
/// The median of the values (0 without values).
double Median(std::vector<double> values);
/// `full`, or `tiny` in the smoke run.
template <typename T>
T Size(T full, T tiny)
{
    return Tiny() ? tiny : full;
}

/// How many pairs a comparison should time: `pairs`, or one in the smoke run. For
/// ->Iterations(...) of benchmarks whose turns take long.
int64_t Pairs(int64_t pairs);

/// Registers a comparison of `pairs` pairs (Pairs: one in the smoke run), timed in real time and
/// shown in `unit`.
benchmark::internal::Benchmark* RegisterPairs(const char* name, void (*run)(benchmark::State&), int64_t pairs,
                                              benchmark::TimeUnit unit);
/// Runs the registered benchmarks with Google Benchmark's own arguments (Initialize, run, Shutdown).
void RunBenchmarks(int* argc, char** argv);

/// A goal: the ratio at most or at least the bound.
struct Goal {
    bool atMost;
    double bound;
};
inline Goal AtMost(double bound) { return {true, bound}; }
inline Goal AtLeast(double bound) { return {false, bound}; }

/// Times two sides alternately and keeps the time of each turn.
class Alternation {
public:
    /// One turn of each side, in the order that alternates from pair to pair.
    void Run(const std::function<void()>& a, const std::function<void()>& b);
    size_t PairCount() const { return a_.size(); }
    /// The median of a/b over the pairs (0 without pairs).
    double MedianRatio() const;
    /// Median seconds per turn of each side.
    double MedianA() const;
    double MedianB() const;

private:
    std::vector<double> a_, b_;
};

/// Puts the pairs' figures on the benchmark's counters: ratio, pairs, and each side's median per
/// turn in microseconds (a_us, b_us).
void Show(benchmark::State& state, const Alternation& pairs);
/// Shows the figures and records the goal for Finish. A benchmark that reported an error records
/// nothing, which Finish counts as a miss. The last call for a name counts.
void Judge(benchmark::State& state, const Alternation& pairs, const std::string& name, Goal goal);
/// Records a figure measured otherwise (a count, a ratio of two counters).
void Record(const std::string& name, double ratio, Goal goal);
/// Declares a goal whose figure a benchmark will record; without a figure it is missed.
void Expect(const std::string& name, Goal goal);

/// Prints one line per goal, `RESULT <name> ratio=<r> goal=<op><g> <met|MISSED>` (the smoke run
/// ends each with "(not judged at the tiny size)" instead), and returns the exit status: 1 when a
/// goal was missed or, in the smoke run, when a goal got no figure; else 0.
int Finish();

} // namespace hvbench
