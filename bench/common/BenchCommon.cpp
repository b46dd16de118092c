/*
 * Times two pieces of work against each other, reduces the times to a ratio and checks it against
 * a goal. Alternation collects the seconds of each turn, Judge stores their median ratio under a
 * name, and Finish prints the stored entries and gives the exit status. The entries and the
 * smoke-run flag are file-wide state, so Init has to come before anything that asks for a size,
 * and Finish after the benchmarks have run. The command-line helpers remove what they recognise,
 * which leaves the rest for Google Benchmark.
 */
#include "common/BenchCommon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include <sched.h>

namespace hvbench {

namespace {

bool gTiny = false;

// A goal with no ratio is a valid state: Finish treats it as a failure, so a declared benchmark
// that never ran cannot pass unnoticed.
struct Entry {
    Goal goal;
    std::optional<double> ratio;
};

// In declaration order, so that the lines come out in the order the bench declares them.
std::vector<std::pair<std::string, Entry>>& Entries()
{
    static std::vector<std::pair<std::string, Entry>> entries;
    return entries;
}

// Finds the entry by name or appends one, so a second call for a name replaces its goal but keeps
// its ratio and its place in the output. The reference points into the vector and holds only until
// another entry is appended.
Entry& EntryFor(const std::string& name, Goal goal)
{
    auto& entries = Entries();
    for (auto& [n, e] : entries)
        if (n == name) {
            e.goal = goal;
            return e;
        }
    entries.push_back({name, Entry{goal, std::nullopt}});
    return entries.back().second;
}

double Seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const size_t mid = v.size() / 2;
    // A full sort is not needed: this puts the right value at mid and nothing larger before it.
    // For an even count the other middle value is then the largest of the lower part: {4, 1, 3, 2}
    // gives 3 and 2, so 2.5.
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mid), v.end());
    if (v.size() % 2)
        return v[mid];
    const double upper = v[mid];
    return (upper + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(mid))) / 2;
}

void Init(int* argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--tiny") == 0)
            gTiny = true;
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    argv[out] = nullptr;
}

bool Tiny() { return gTiny; }

std::string PinToCpus(int* argc, char** argv)
{
    std::string list;
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--cpus=", 7) == 0)
            list = argv[i] + 7;
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    argv[out] = nullptr;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "cannot read the CPUs this process may use\n");
        return {};
    }
    if (list.empty()) {
        int last = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                last = c;
        if (last < 0)
            return {};
        list = std::to_string(last);
    }
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(at, end - at);
        int first = -1, last = -1;
        char dash = 0;
        // The number of fields read tells the forms apart: "9" reads one and becomes 9-9, "0-5"
        // reads three with a dash between, and "5-" reads two and is refused. The bound on last
        // keeps CPU_SET inside the mask.
        const int read = std::sscanf(item.c_str(), "%d%c%d", &first, &dash, &last);
        if (read == 1)
            last = first;
        if ((read != 1 && (read != 3 || dash != '-')) || first < 0 || last < first || last >= CPU_SETSIZE) {
            std::fprintf(stderr, "bad CPU list: %s\n", list.c_str());
            return {};
        }
        for (int c = first; c <= last; ++c)
            CPU_SET(c, &wanted);
        at = end + 1;
    }
    // The mask is applied only after the whole list has parsed, so a bad item leaves the process's
    // CPUs as they were.
    if (::sched_setaffinity(0, sizeof wanted, &wanted) != 0) {
        std::fprintf(stderr, "cannot keep this process to CPUs %s\n", list.c_str());
        return {};
    }
    return list;
}

int64_t Pairs(int64_t pairs) { return gTiny ? 1 : pairs; }

void Alternation::Run(const std::function<void()>& a, const std::function<void()>& b)
{
    // Both vectors grow together, so the number of finished pairs picks the order: pair 0 runs a
    // then b, pair 1 runs b then a.
    if (a_.size() % 2 == 0) {
        a_.push_back(Seconds(a));
        b_.push_back(Seconds(b));
    } else {
        b_.push_back(Seconds(b));
        a_.push_back(Seconds(a));
    }
}

double Alternation::MedianRatio() const
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a_.size(); ++i)
        if (b_[i] > 0)
            ratios.push_back(a_[i] / b_[i]);
    return Median(std::move(ratios));
}

double Alternation::MedianA() const { return Median(a_); }
double Alternation::MedianB() const { return Median(b_); }

void Show(benchmark::State& state, const Alternation& pairs)
{
    if (pairs.PairCount() == 0)
        return;
    state.counters["ratio"] = pairs.MedianRatio();
    state.counters["pairs"] = double(pairs.PairCount());
    state.counters["a_us"] = pairs.MedianA() * 1e6;
    state.counters["b_us"] = pairs.MedianB() * 1e6;
}

void Judge(benchmark::State& state, const Alternation& pairs, const std::string& name, Goal goal)
{
    Entry& entry = EntryFor(name, goal);
    if (state.error_occurred() || pairs.PairCount() == 0) {
        // Clears a figure left by an earlier call for the same name, so a failed rerun does not
        // pass on old numbers.
        entry.ratio.reset();
        return;
    }
    entry.ratio = pairs.MedianRatio();
    Show(state, pairs);
}

void Record(const std::string& name, double ratio, Goal goal) { EntryFor(name, goal).ratio = ratio; }

void Expect(const std::string& name, Goal goal) { EntryFor(name, goal); }

int Finish()
{
    int status = 0;
    std::fflush(stdout);
    std::printf("\n");
    // A smoke run prints the same lines, but its sizes are too small for a figure to mean anything:
    // it judges none, and only a goal left without a figure fails it.
    for (const auto& [name, entry] : Entries()) {
        const char* op = entry.goal.atMost ? "<=" : ">=";
        // NaN and infinity count as no figure, so a caller can record NaN for a failed comparison.
        // With a goal of at least 1.0, 0.97 is a miss and 1.0 itself is met.
        const bool measured = entry.ratio.has_value() && std::isfinite(*entry.ratio);
        const double r = measured ? *entry.ratio : std::nan("");
        const bool met = measured && (entry.goal.atMost ? r <= entry.goal.bound : r >= entry.goal.bound);
        std::printf("RESULT %s ratio=%.3f goal=%s%g %s\n", name.c_str(), r, op, entry.goal.bound,
                    gTiny ? "(not judged at the tiny size)" : met ? "met" : "MISSED");
        if (gTiny ? !measured : !met)
            status = 1;
    }
    std::fflush(stdout);
    return status;
}

benchmark::internal::Benchmark* RegisterPairs(const char* name, void (*run)(benchmark::State&), int64_t pairs,
                                              benchmark::TimeUnit unit)
{
    return benchmark::RegisterBenchmark(name, run)->Iterations(Pairs(pairs))->UseRealTime()->Unit(unit);
}

void RunBenchmarks(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

bool TakeOption(int* argc, char** argv, const char* name, std::string& value)
{
    // The equals sign is part of the match, so asking for "files" does not take --filesize=3. Only
    // the first match is removed.
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0)
            continue;
        value = argv[i] + prefix.size();
        for (int j = i; j + 1 < *argc; ++j)
            argv[j] = argv[j + 1];
        --*argc;
        return true;
    }
    return false;
}

} // namespace hvbench
