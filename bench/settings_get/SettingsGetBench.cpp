// GetValue on the application settings: a million reads per iteration from a loaded settings file
// of a realistic size. The settings file and its folder are removed after loading, so the reads
// cannot touch the disk; a counting operator new shows what each read allocates. As a reference,
// the same keys are read from a plain std::map of parsed values.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/XMLLoader.h"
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

constexpr int kReads = 1000000;
constexpr int kSections = 40;
constexpr int kKeysPerSection = 25;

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
        for (int i = 0; i < kReads; ++i) {
            settings.GetValue(section, key, value, Settings::ApplicationSettingsFile);
            benchmark::DoNotOptimize(value);
        }
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["ns_per_read"] =
        benchmark::Counter(double(state.iterations()) * kReads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_read"] = double(allocations) / (double(state.iterations()) * kReads);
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

// The reference: the same look-up in a map of already parsed values, the least a read can cost.
void BM_ReferenceMap(benchmark::State& state)
{
    std::map<std::pair<UTF16String, UTF16String>, int> values;
    for (int s = 0; s < kSections; ++s)
        for (int k = 0; k < kKeysPerSection; ++k)
            values[{SectionName(s), KeyName(k)}] = s * k;
    values[{kSection, u"BufferSize"}] = 2048;
    const std::pair<UTF16String, UTF16String> key{kSection, u"BufferSize"};
    for (auto _ : state)
        for (int i = 0; i < kReads; ++i) {
            int value = values.find(key)->second;
            benchmark::DoNotOptimize(value);
        }
    state.counters["ns_per_read"] =
        benchmark::Counter(double(state.iterations()) * kReads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_GetBool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetTimecodeFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
