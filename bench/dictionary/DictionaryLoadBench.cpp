// Loading a 100,000-entry text dictionary: time per load and the heap the loaded dictionary holds.

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "zvcore/UTF16String.h"

namespace {

constexpr int kEntries = 100000;

// Keys shaped like the application's: "$$$/area/NameNNN".
std::string Key(int i)
{
    static const char* const areas[] = {"app", "asset", "wave", "multitrack", "transport", "batch", "cd"};
    static const char* const words[] = {"Reading", "Saving", "Export", "Clip", "Track", "Marker", "Effect"};
    return std::string("$$$/") + areas[i % 7] + "/" + words[(i / 7) % 7] + "Description" + std::to_string(i);
}

// UTF-16 little-endian with a byte-order mark, one quoted line per entry, a few values with escapes.
const std::filesystem::path& DictionaryFile()
{
    static const std::filesystem::path path = [] {
        std::u16string text = u"\uFEFF";
        for (int i = 0; i < kEntries; ++i) {
            std::string line = "\"" + Key(i) + "=Texte traduit numero " + std::to_string(i);
            line += (i % 10 == 0) ? " #{eacute}t\\\"e\\\" ^1" : " pour l'interface";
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
    state.counters["entries"] = kEntries;
    state.counters["heap_MiB"] = double(heap) / (1024.0 * 1024.0);
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(LoadTextDictionary)->ArgName("arrayMode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void LookUpLoadedKey(benchmark::State& state)
{
    dorvix_private::DictionaryImpl dictionary(state.range(0) != 0);
    std::ifstream in(DictionaryFile(), std::ios::binary);
    dictionary.LoadFromStream(&in);
    int i = 0;
    std::string keys[64];
    for (int k = 0; k < 64; ++k)
        keys[k] = Key(k * 1543) + "=Default";
    for (auto _ : state) {
        auto text = dictionary.GetString(keys[i++ & 63].c_str(), nullptr);
        benchmark::DoNotOptimize(text.GetData());
    }
}
BENCHMARK(LookUpLoadedKey)->ArgName("arrayMode")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove(DictionaryFile(), ec);
    return 0;
}
