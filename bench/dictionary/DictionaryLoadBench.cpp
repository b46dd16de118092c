// Loading a 100,000-entry text dictionary: time per load and the heap the loaded dictionary holds
// (figures). Looking up loaded keys, in both modes, alternated with the same look-ups in a
// std::unordered_map of the same entries (find and a copy of the text): the goal is at most 1.5x
// the hash map's time. With --tiny the dictionary has 1,000 entries.
//
// Ends with one RESULT line per goal (hvbench::Finish): lookup_vs_unordered_map,
// lookup_array_mode_vs_unordered_map.

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "common/BenchCommon.h"
#include "zvcore/UTF16String.h"

namespace {

int Entries() { return hvbench::Size(100000, 1000); }
const hvbench::Goal kLookUpGoal = hvbench::AtMost(1.5);
constexpr int kLookUpsPerTurn = 20000;

// Keys shaped like the application's: "$$$/area/NameNNN".
std::string Key(int i)
{
    static const char* const areas[] = {"app", "asset", "wave", "multitrack", "transport", "batch", "cd"};
    static const char* const words[] = {"Reading", "Saving", "Export", "Clip", "Track", "Marker", "Effect"};
    return std::string("$$$/") + areas[i % 7] + "/" + words[(i / 7) % 7] + "Description" + std::to_string(i);
}

std::string Value(int i)
{
    return "Texte traduit numero " + std::to_string(i) + ((i % 10 == 0) ? " #{eacute}t\\\"e\\\" ^1" : " pour l'interface");
}

// UTF-16 little-endian with a byte-order mark, one quoted line per entry, a few values with escapes.
const std::filesystem::path& DictionaryFile()
{
    static const std::filesystem::path path = [] {
        std::u16string text = u"\uFEFF";
        for (int i = 0; i < Entries(); ++i) {
            std::string line = "\"" + Key(i) + "=" + Value(i);
            line += "\"\r\n";
            text += zvcore::UTF8to16(line);
        }
        std::string bytes;
        bytes.reserve(text.size() * 2);
        for (char16_t u : text) {
            bytes.push_back(static_cast<char>(u & 0xFF));
            bytes.push_back(static_cast<char>(u >> 8));
        }
        const auto p = std::filesystem::temp_directory_path() /
                       ("hv_bench_dictionary_" + std::to_string(getpid()) + ".txt");
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void LoadTextDictionary(benchmark::State& state)
{
    const bool arrayMode = state.range(0) != 0;
    const auto& path = DictionaryFile();
    for (auto _ : state) {
        auto dictionary = std::make_unique<dorvix_private::DictionaryImpl>(arrayMode);
        std::ifstream in(path, std::ios::binary);
        dictionary->LoadFromStream(&in);
        if (!dictionary->IsLoaded() || !dictionary->Contains("$$$/app/ReadingDescription0"))
            state.SkipWithError("dictionary did not load");
        benchmark::DoNotOptimize(dictionary.get());
        state.PauseTiming();
        dictionary.reset();
        state.ResumeTiming();
    }
    // Heap held by one loaded dictionary, measured outside the timed loop.
    const size_t before = HeapInUse();
    size_t heap = 0;
    {
        dorvix_private::DictionaryImpl dictionary(arrayMode);
        std::ifstream in(path, std::ios::binary);
        dictionary.LoadFromStream(&in);
        heap = HeapInUse() - before;
    }
    state.counters["entries"] = Entries();
    state.counters["heap_MiB"] = double(heap) / (1024.0 * 1024.0);
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.SetItemsProcessed(state.iterations() * Entries());
}

// The keys looked up, spread over the dictionary; the hash map is given them without the default
// text, ready to find.
struct LookUpKeys {
    std::vector<std::string> withDefault, bare;
};

LookUpKeys MakeKeys()
{
    LookUpKeys keys;
    for (int k = 0; k < 64; ++k) {
        const int n = (k * 1543) % Entries();
        keys.bare.push_back(Key(n));
        keys.withDefault.push_back(Key(n) + "=Default");
    }
    return keys;
}

void LookUpVsHashMap(benchmark::State& state)
{
    const bool arrayMode = state.range(0) != 0;
    dorvix_private::DictionaryImpl dictionary(arrayMode);
    std::ifstream in(DictionaryFile(), std::ios::binary);
    dictionary.LoadFromStream(&in);
    // The reference holds the texts as the dictionary gives them back.
    std::unordered_map<std::string, std::u16string> map;
    for (int i = 0; i < Entries(); ++i) {
        const std::string key = Key(i) + "=x";
        auto text = dictionary.GetString(key.c_str(), nullptr);
        map.emplace(Key(i), std::u16string(text.View()));
    }
    const LookUpKeys keys = MakeKeys();
    for (size_t k = 0; k < keys.bare.size(); ++k)
        if (dictionary.GetString(keys.withDefault[k].c_str(), nullptr).View() != map.at(keys.bare[k]))
            state.SkipWithError("the dictionary and the map disagree");
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(
            [&] {
                for (int i = 0; i < kLookUpsPerTurn; ++i) {
                    auto text = dictionary.GetString(keys.withDefault[size_t(i & 63)].c_str(), nullptr);
                    benchmark::DoNotOptimize(text.View().data());
                }
            },
            [&] {
                for (int i = 0; i < kLookUpsPerTurn; ++i) {
                    std::u16string text = map.find(keys.bare[size_t(i & 63)])->second;
                    benchmark::DoNotOptimize(text.data());
                }
            });
    state.counters["ns_per_lookup"] = pairs.MedianA() * 1e9 / kLookUpsPerTurn;
    state.counters["map_ns_per_lookup"] = pairs.MedianB() * 1e9 / kLookUpsPerTurn;
    hvbench::Judge(state, pairs, arrayMode ? "lookup_array_mode_vs_unordered_map" : "lookup_vs_unordered_map",
                   kLookUpGoal);
}

void RegisterBenchmarks()
{
    hvbench::Expect("lookup_vs_unordered_map", kLookUpGoal);
    hvbench::Expect("lookup_array_mode_vs_unordered_map", kLookUpGoal);
    benchmark::RegisterBenchmark("LoadTextDictionary", LoadTextDictionary)
        ->ArgName("arrayMode")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(5));
    benchmark::RegisterBenchmark("LookUpVsHashMap", LookUpVsHashMap)
        ->ArgName("arrayMode")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(31));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    RegisterBenchmarks();
    hvbench::RunBenchmarks(&argc, argv);
    std::error_code ec;
    std::filesystem::remove(DictionaryFile(), ec);
    return hvbench::Finish();
}
