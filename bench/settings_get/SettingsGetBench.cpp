// GetValue on the application settings: a million reads per iteration from a loaded settings file
// of a realistic size (figures). The settings file and its folder are removed after loading, so
// the reads cannot touch the disk; a counting operator new shows what each read allocates (the
// goal: none for scalar types). Reading an int alternated with the same read from a hash map of
// parsed values keyed by section and key, the least a read can cost: the goal is at most 2x its
// time, for a key in the first section and for one in the last of 41 sections. With --tiny the
// reads are a thousand per iteration.
//
// Ends with one RESULT line per goal (hvbench::Finish): get_int_first_section_vs_unordered_map,
// get_int_last_section_vs_unordered_map, scalar_get_allocations_per_read.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/XMLLoader.h"
#include "common/BenchCommon.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

} // namespace

// g++ sees the replaced operators' malloc and free inlined into library code and warns of a
// mismatch that is not there: every pointer freed here came from the operator new above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Settings = app::ApplicationSettings;
using zvcore::UTF16String;

int Reads() { return hvbench::Size(1000000, 1000); }
const hvbench::Goal kReadGoal = hvbench::AtMost(2.0);
const hvbench::Goal kAllocationGoal = hvbench::AtMost(0.0);
constexpr int kReadsPerTurn = 20000;
constexpr int kSections = 40;
constexpr int kKeysPerSection = 25;

// Made last: the 41st section under Root.Prefs.
const char16_t kSection[] = u"Root.Prefs.AudioDevice";

UTF16String SectionName(int i) { return u"Root.Prefs.Section" + zvcore::AsciiToUTF16(std::to_string(i)); }
UTF16String KeyName(int i) { return u"SomePreferenceKey" + zvcore::AsciiToUTF16(std::to_string(i)); }

// Writes, commits and reloads a thousand values, then removes the file and its folder.
void PrepareSettings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const auto folder = std::filesystem::temp_directory_path() / ("hv_bench_settings_" + std::to_string(getpid()));
    ::setenv("HV_PREFS_DIR", folder.c_str(), 1);
    app::XMLLoader::Load();
    Settings& settings = Settings::Get();
    const auto file = Settings::ApplicationSettingsFile;
    settings.Initialize(true, file, nullptr);
    for (int s = 0; s < kSections; ++s)
        for (int k = 0; k < kKeysPerSection; ++k)
            settings.SetValue<int>(SectionName(s), KeyName(k), s * k, nullptr, file);
    settings.SetValue<bool>(kSection, u"UseMachineSpecificPrefsFromCommonDir", true, nullptr, file);
    settings.SetValue<int>(kSection, u"BufferSize", 2048, nullptr, file);
    settings.SetValue<double>(kSection, u"SampleRateRatio", 1.0 / 3.0, nullptr, file);
    settings.SetValue(kSection, u"CurrentFormat", static_cast<zvmediatypes::utility::TimecodeFormat>(7), nullptr, file);
    settings.SetValue<UTF16String>(kSection, u"DeviceName", u"A device name longer than any short string",
                                   nullptr, file);
    settings.Terminate(file, true);
    settings.Initialize(true, file, nullptr);
    std::filesystem::remove_all(folder);
}

template <typename T>
void ReadMillion(benchmark::State& state, const UTF16String& key)
{
    PrepareSettings();
    const Settings& settings = Settings::Get();
    const UTF16String section = kSection;
    T value{};
    if (!settings.GetValue(section, key, value, Settings::ApplicationSettingsFile)) {
        state.SkipWithError("the value was not loaded");
        return;
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = gAllocations.load(std::memory_order_relaxed);
        for (int i = 0; i < Reads(); ++i) {
            settings.GetValue(section, key, value, Settings::ApplicationSettingsFile);
            benchmark::DoNotOptimize(value);
        }
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    const double reads = double(state.iterations()) * Reads();
    state.counters["ns_per_read"] = benchmark::Counter(reads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_read"] = double(allocations) / reads;
    if constexpr (!std::is_same_v<T, UTF16String>) {
        static double most = 0;
        most = std::max(most, double(allocations) / reads);
        hvbench::Record("scalar_get_allocations_per_read", most, kAllocationGoal);
    }
}

void BM_GetBool(benchmark::State& state) { ReadMillion<bool>(state, u"UseMachineSpecificPrefsFromCommonDir"); }
void BM_GetInt(benchmark::State& state) { ReadMillion<int>(state, u"BufferSize"); }
void BM_GetDouble(benchmark::State& state) { ReadMillion<double>(state, u"SampleRateRatio"); }
void BM_GetTimecodeFormat(benchmark::State& state)
{
    ReadMillion<zvmediatypes::utility::TimecodeFormat>(state, u"CurrentFormat");
}
// Strings are copied out, so they allocate (and show that the counter counts).
void BM_GetString(benchmark::State& state) { ReadMillion<UTF16String>(state, u"DeviceName"); }

struct PairHash {
    size_t operator()(const std::pair<UTF16String, UTF16String>& p) const
    {
        const size_t h = std::hash<UTF16String>()(p.first);
        return h ^ (std::hash<UTF16String>()(p.second) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    }
};

// The reference: the same read from a hash map of already parsed values. `first`: a key in the
// first section made, else the one in the last.
void GetIntVsHashMap(benchmark::State& state)
{
    PrepareSettings();
    const bool first = state.range(0) != 0;
    const UTF16String section = first ? SectionName(0) : UTF16String(kSection);
    const UTF16String key = first ? KeyName(3) : UTF16String(u"BufferSize");
    const Settings& settings = Settings::Get();
    int value = 0;
    if (!settings.GetValue(section, key, value, Settings::ApplicationSettingsFile)) {
        state.SkipWithError("the value was not loaded");
        return;
    }
    std::unordered_map<std::pair<UTF16String, UTF16String>, int, PairHash> values;
    for (int s = 0; s < kSections; ++s)
        for (int k = 0; k < kKeysPerSection; ++k)
            values[{SectionName(s), KeyName(k)}] = s * k;
    values[{kSection, u"BufferSize"}] = 2048;
    const std::pair<UTF16String, UTF16String> pair{section, key};
    if (values.at(pair) != value)
        state.SkipWithError("the settings and the map disagree");
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(
            [&] {
                for (int i = 0; i < kReadsPerTurn; ++i) {
                    settings.GetValue(section, key, value, Settings::ApplicationSettingsFile);
                    benchmark::DoNotOptimize(value);
                }
            },
            [&] {
                for (int i = 0; i < kReadsPerTurn; ++i) {
                    int v = values.find(pair)->second;
                    benchmark::DoNotOptimize(v);
                }
            });
    state.counters["ns_per_read"] = pairs.MedianA() * 1e9 / kReadsPerTurn;
    state.counters["map_ns_per_read"] = pairs.MedianB() * 1e9 / kReadsPerTurn;
    hvbench::Judge(state, pairs, first ? "get_int_first_section_vs_unordered_map" : "get_int_last_section_vs_unordered_map",
                   kReadGoal);
}

void RegisterBenchmarks()
{
    hvbench::Expect("get_int_first_section_vs_unordered_map", kReadGoal);
    hvbench::Expect("get_int_last_section_vs_unordered_map", kReadGoal);
    hvbench::Expect("scalar_get_allocations_per_read", kAllocationGoal);
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> reads[] = {{"BM_GetBool", BM_GetBool},
                                                      {"BM_GetInt", BM_GetInt},
                                                      {"BM_GetDouble", BM_GetDouble},
                                                      {"BM_GetTimecodeFormat", BM_GetTimecodeFormat},
                                                      {"BM_GetString", BM_GetString}};
    for (const auto& [name, f] : reads) {
        auto* b = benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond);
        if (hvbench::Tiny())
            b->Iterations(1);
    }
    benchmark::RegisterBenchmark("GetIntVsHashMap", GetIntVsHashMap)
        ->ArgName("firstSection")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(31));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    RegisterBenchmarks();
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::Finish();
}
