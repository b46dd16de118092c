// GetLocString per call, for keys the loaded dictionary translates and for keys it does not (the
// common case), each alternated with the same look-ups in a std::unordered_map of the same texts
// (a find and a copy of the text; for a key it lacks, a find and the default text converted from
// UTF-8): the goal is at most 1.5x the hash map's time. Without a dictionary, the look-up beside
// the conversion alone (a figure). The load of a 2 MB application dictionary beside reading the
// file's bytes (a figure). With --tiny the dictionary is about 20 KB.
//
// Ends with one RESULT line per goal (hvbench::Finish): translated_vs_unordered_map,
// untranslated_vs_unordered_map_and_conversion.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Localization/Dictionary/VernilDictionaryHolder.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/LocString.h"
#include "Localization/StringDictionaryInstance.h"
#include "common/BenchCommon.h"
#include "zvcore/UTF16String.h"

namespace {

size_t TargetBytes() { return hvbench::Size<size_t>(2 * 1024 * 1024, 20 * 1024); }
const hvbench::Goal kLookUpGoal = hvbench::AtMost(1.5);
constexpr int kLookUpsPerTurn = 20000;
const char* const kAreas[] = {"app", "asset", "wave", "multitrack", "transport", "batch", "cd"};
const char* const kWords[] = {"Reading", "Saving", "Export", "Clip", "Track", "Marker", "Effect"};

std::string Key(int i)
{
    return std::string("/") + kAreas[i % 7] + "/" + kWords[(i / 7) % 7] + "Description" + std::to_string(i);
}

// A binary dictionary of about 2 MB with keys and texts shaped like the application's, in both
// forms; the number of entries it took.
struct Files {
    std::filesystem::path binary, text;
    int entries = 0;
};

const Files& DictionaryFiles()
{
    static const Files files = [] {
        Files f;
        dorvix_private::DictionaryImpl d(true);
        size_t bytes = 0;
        while (bytes < TargetBytes()) {
            const std::u16string text =
                zvcore::UTF8to16("Texte traduit num\xC3\xA9ro " + std::to_string(f.entries) + " pour l'interface @0");
            const std::string key = Key(f.entries);
            d.AddEntry(key.c_str(), text.data(), uint32_t(text.size()));
            bytes += key.size() + text.size() * 2 + 16;  // texts, lengths, offsets, bucket list
            ++f.entries;
        }
        const auto base = std::filesystem::temp_directory_path() / ("hv_bench_locstring_" + std::to_string(getpid()));
        f.binary = base.string() + ".dat";
        f.text = base.string() + ".txt";
        std::ofstream binary(f.binary, std::ios::binary), text(f.text, std::ios::binary);
        d.Save(binary, true, nullptr);
        d.Save(text, false, nullptr);
        return f;
    }();
    return files;
}

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The module's dictionary holds the 2 MB file (or nothing) for the look-up benchmarks.
void UseModuleDictionary(bool loaded)
{
    app::ResetStringDictionary(app::GetStringDictionaryInstance());
    if (loaded && !app::LoadLocalizedDictionary(zvcore::UTF8to16(DictionaryFiles().binary.string())))
        std::abort();
}

struct LookUpKeys {
    std::vector<std::string> full; // "$$$/key=Default text", as callers pass them
    std::vector<std::string> bare; // "$$$/key", as the hash map holds them
    std::vector<std::string> defaults;
};

LookUpKeys Keys(bool held)
{
    LookUpKeys keys;
    for (int k = 0; k < 64; ++k) {
        const int n = (k * 1543) % DictionaryFiles().entries;
        keys.bare.push_back("$$$" + Key(n) + (held ? "" : "Untranslated"));
        keys.defaults.push_back("Default text number @0");
        keys.full.push_back(keys.bare.back() + "=" + keys.defaults.back());
    }
    return keys;
}

// The module's translations, keyed as callers name them.
std::unordered_map<std::string, std::u16string> HashMapOfTheDictionary()
{
    std::unordered_map<std::string, std::u16string> map;
    for (int n = 0; n < DictionaryFiles().entries; ++n) {
        const std::string key = "$$$" + Key(n);
        map.emplace(key, app::GetLocString(key.c_str()));
    }
    return map;
}

// `loaded`: the module holds the dictionary; `held`: it translates the keys.
void LookUp(benchmark::State& state, bool loaded, bool held, const char* goal)
{
    UseModuleDictionary(loaded);
    const LookUpKeys keys = Keys(held);
    if (held && app::GetLocString(keys.full[0].c_str()).rfind(u"Texte", 0) != 0)
        state.SkipWithError("key not translated");
    const auto map = loaded ? HashMapOfTheDictionary() : std::unordered_map<std::string, std::u16string>();
    auto reference = [&](size_t k) {
        if (!loaded)
            return zvcore::UTF8to16(keys.defaults[k]);
        auto it = map.find(keys.bare[k]);
        return it != map.end() ? it->second : zvcore::UTF8to16(keys.defaults[k]);
    };
    for (size_t k = 0; k < keys.full.size(); ++k)
        if (app::GetLocString(keys.full[k].c_str()) != reference(k))
            state.SkipWithError("GetLocString and the reference disagree");
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(
            [&] {
                for (int i = 0; i < kLookUpsPerTurn; ++i)
                    benchmark::DoNotOptimize(app::GetLocString(keys.full[size_t(i & 63)].c_str()));
            },
            [&] {
                for (int i = 0; i < kLookUpsPerTurn; ++i)
                    benchmark::DoNotOptimize(reference(size_t(i & 63)));
            });
    state.counters["ns_per_call"] = pairs.MedianA() * 1e9 / kLookUpsPerTurn;
    state.counters["reference_ns"] = pairs.MedianB() * 1e9 / kLookUpsPerTurn;
    if (goal)
        hvbench::Judge(state, pairs, goal, kLookUpGoal);
    else
        hvbench::Show(state, pairs);
    app::ResetStringDictionary(app::GetStringDictionaryInstance());
}

void GetLocStringUntranslatedNoDictionary(benchmark::State& state) { LookUp(state, false, false, nullptr); }
void GetLocStringUntranslated(benchmark::State& state)
{
    LookUp(state, true, false, "untranslated_vs_unordered_map_and_conversion");
}
void GetLocStringTranslated(benchmark::State& state) { LookUp(state, true, true, "translated_vs_unordered_map"); }

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::filesystem::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void LoadDictionary(benchmark::State& state)
{
    const Files& files = DictionaryFiles();
    const std::filesystem::path& path = state.range(0) ? files.text : files.binary;
    for (auto _ : state) {
        auto dictionary = app::VernilDictionaryHolder::Create();
        std::ifstream in(path, std::ios::binary);
        if (!dictionary->TryLoadFromStream(in) || !dictionary->Contains("$$$/app/ReadingDescription0"))
            state.SkipWithError("dictionary did not load");
        benchmark::DoNotOptimize(dictionary.get());
        state.PauseTiming();
        dictionary.reset();
        state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        benchmark::DoNotOptimize(ReadAll(path));
    const double readNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 20;
    double loadNs = 0;
    {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            auto dictionary = app::VernilDictionaryHolder::Create();
            std::ifstream in(path, std::ios::binary);
            dictionary->TryLoadFromStream(in);
        }
        loadNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count() / 20;
    }
    state.counters["entries"] = files.entries;
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    state.counters["vs_file_read"] = loadNs / readNs;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void RegisterBenchmarks()
{
    hvbench::Expect("translated_vs_unordered_map", kLookUpGoal);
    hvbench::Expect("untranslated_vs_unordered_map_and_conversion", kLookUpGoal);
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> lookUps[] = {
        {"GetLocStringUntranslatedNoDictionary", GetLocStringUntranslatedNoDictionary},
        {"GetLocStringUntranslated", GetLocStringUntranslated},
        {"GetLocStringTranslated", GetLocStringTranslated}};
    for (const auto& [name, f] : lookUps)
        benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->Iterations(hvbench::Pairs(31));
    benchmark::RegisterBenchmark("LoadDictionary", LoadDictionary)
        ->ArgName("text")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(10));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    RegisterBenchmarks();
    hvbench::RunBenchmarks(&argc, argv);
    std::error_code ec;
    std::filesystem::remove(DictionaryFiles().binary, ec);
    std::filesystem::remove(DictionaryFiles().text, ec);
    return hvbench::Finish();
}
