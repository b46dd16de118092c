// GetLocString per call, for keys the loaded dictionary translates and for keys it does not (the
// common case), and the load of a 2 MB application dictionary. Each figure comes with a ratio to
// the plainest work it cannot avoid, measured in the same run: converting the default text from
// UTF-8 for a look-up, reading the file's bytes for a load.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Localization/Dictionary/VernilDictionaryHolder.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/LocString.h"
#include "Localization/StringDictionaryInstance.h"
#include "zvcore/UTF16String.h"

namespace {

constexpr size_t kTargetBytes = 2 * 1024 * 1024;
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
        while (bytes < kTargetBytes) {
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

template <typename F>
double NanosecondsPerCall(F&& f, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        f(i);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

// The module's dictionary holds the 2 MB file (or nothing) for the look-up benchmarks.
void UseModuleDictionary(bool loaded)
{
    app::ResetStringDictionary(app::GetStringDictionaryInstance());
    if (loaded && !app::LoadLocalizedDictionary(zvcore::UTF8to16(DictionaryFiles().binary.string())))
        std::abort();
}

std::vector<std::string> Keys(bool held)
{
    std::vector<std::string> keys;
    for (int k = 0; k < 64; ++k) {
        const int n = (k * 1543) % DictionaryFiles().entries;
        keys.push_back("$$$" + Key(n) + (held ? "" : "Untranslated") + "=Default text number @0");
    }
    return keys;
}

// The plainest look-up: the default text converted from UTF-8, with nothing looked up.
double PlainConversionNs(const std::vector<std::string>& keys)
{
    return NanosecondsPerCall(
        [&](int i) {
            const std::string& k = keys[i & 63];
            benchmark::DoNotOptimize(zvcore::UTF8to16(std::string_view(k).substr(k.find('=') + 1)));
        },
        200000);
}

void LookUp(benchmark::State& state, bool loaded, bool held)
{
    UseModuleDictionary(loaded);
    const std::vector<std::string> keys = Keys(held);
    if (held && app::GetLocString(keys[0].c_str()).rfind(u"Texte", 0) != 0)
        state.SkipWithError("key not translated");
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(app::GetLocString(keys[i++ & 63].c_str()));
    const double ns = NanosecondsPerCall([&](int n) { benchmark::DoNotOptimize(app::GetLocString(keys[n & 63].c_str())); },
                                         200000);
    state.counters["vs_plain_conversion"] = ns / PlainConversionNs(keys);
    app::ResetStringDictionary(app::GetStringDictionaryInstance());
}

void GetLocStringUntranslatedNoDictionary(benchmark::State& state) { LookUp(state, false, false); }
void GetLocStringUntranslated(benchmark::State& state) { LookUp(state, true, false); }
void GetLocStringTranslated(benchmark::State& state) { LookUp(state, true, true); }
BENCHMARK(GetLocStringUntranslatedNoDictionary);
BENCHMARK(GetLocStringUntranslated);
BENCHMARK(GetLocStringTranslated);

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
BENCHMARK(LoadDictionary)->ArgName("text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove(DictionaryFiles().binary, ec);
    std::filesystem::remove(DictionaryFiles().text, ec);
    return 0;
}
