// Keys crafted to share one bucket of the dictionary's stored key hash (which samples five to seven
// bytes of a key) must cost about what ordinary keys cost: merging a file of N such keys into a
// store of N, and looking every key up. The reference is the same work on N ordinary keys, spread
// over the buckets, in the same run; the two sides alternate and the median of the pair ratios is
// the figure.
//
//   bench_dictionary_collisions [--entries=N]   (60000 by default; a small N for a smoke run)
//
// Ends with one RESULT line per goal (hvbench::Finish): crafted_keys_merge_and_lookup.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/BenchCommon.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"

namespace {

using dorvix_private::DictionaryImpl;

// 29 bytes; the bucket hash samples bytes 0, 5, 10, 15, 20 and 25, which never change here.
std::string CollidingKey(int i)
{
    std::string key = "/app/Colliding/KeyNumber00000";
    for (size_t at = key.size() - 1, n = size_t(i); n > 0; n /= 10) {
        if (at % 5 == 0)
            --at;
        key[at--] = char('0' + n % 10);
    }
    return key;
}

// The application's kind of key: every one different early on, so they spread over the buckets.
std::string OrdinaryKey(int i) { return "/app/" + std::to_string(i * 7919) + "/OrdinaryKeyName"; }

std::string BinaryOf(int first, int count, std::string (*key)(int))
{
    DictionaryImpl d(true);
    const std::u16string text = u"translated text";
    for (int i = first; i < first + count; ++i)
        d.AddEntry(key(i).c_str(), text.data(), uint32_t(text.size()));
    std::ostringstream out;
    d.Save(out, true, nullptr);
    return out.str();
}

struct Work {
    std::string store, file;
    std::vector<std::string> lookups;
};

Work MakeWork(int entries, std::string (*key)(int))
{
    Work w{BinaryOf(0, entries, key), BinaryOf(entries / 2, entries, key), {}};
    for (int i = 0; i < entries + entries / 2; ++i)
        w.lookups.push_back("$$$" + key(i));
    return w;
}

// Seconds to load the store, merge the file into it and look every key up once.
double Run(const Work& w)
{
    const auto start = std::chrono::steady_clock::now();
    DictionaryImpl d;
    d.LoadFromMemory(reinterpret_cast<const uint8_t*>(w.store.data()), w.store.size());
    d.LoadFromMemory(reinterpret_cast<const uint8_t*>(w.file.data()), w.file.size());
    size_t found = 0;
    for (const std::string& key : w.lookups)
        found += d.Contains(key.c_str());
    benchmark::DoNotOptimize(found);
    if (!d.IsLoaded() || found != w.lookups.size()) {
        std::fprintf(stderr, "the dictionary did not load or lost keys\n");
        std::exit(2);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    int entries = hvbench::Tiny() ? 200 : 60000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--entries=", 10) == 0)
            entries = std::max(10, std::atoi(argv[i] + 10));

    const Work crafted = MakeWork(entries, &CollidingKey);
    const Work ordinary = MakeWork(entries, &OrdinaryKey);
    std::vector<double> ratios;
    double craftedBest = 1e9, ordinaryBest = 1e9;
    const int pairs = hvbench::Tiny() ? 1 : 7;
    for (int pair = 0; pair < pairs; ++pair) {
        const double a = Run(crafted);
        const double b = Run(ordinary);
        craftedBest = std::min(craftedBest, a);
        ordinaryBest = std::min(ordinaryBest, b);
        ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    std::printf("%d entries merged into %d and %zu look-ups: crafted %.1f ms, ordinary %.1f ms (best of %d)\n",
                entries, entries, crafted.lookups.size(), craftedBest * 1000, ordinaryBest * 1000, pairs);
    hvbench::Record("crafted_keys_merge_and_lookup", ratio, hvbench::AtMost(3.0));
    return hvbench::Finish();
}
