// app::Md5 against OpenSSL's MD5 over one 256 MB buffer of random bytes, hashed in 64 KB updates
// (the way a caller feeds audio blocks). Prints both throughputs, their ratio and the peak memory.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Diagnostics/Md5.h"

namespace {

constexpr size_t kBufferSize = size_t(256) << 20;
constexpr size_t kUpdateSize = size_t(64) << 10;

const std::vector<uint8_t>& Buffer()
{
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> v(kBufferSize);
        std::mt19937_64 gen(42);
        for (size_t i = 0; i + 8 <= v.size(); i += 8) {
            const uint64_t r = gen();
            std::memcpy(&v[i], &r, 8);
        }
        return v;
    }();
    return buffer;
}

void AppMd5(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Buffer();
    uint8_t digest[app::Md5::kDigestSize];
    for (auto _ : state) {
        app::Md5 md5;
        for (size_t off = 0; off < data.size(); off += kUpdateSize)
            md5.Update(data.data() + off, std::min(kUpdateSize, data.size() - off));
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void OpenSslMd5(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Buffer();
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
        for (size_t off = 0; off < data.size(); off += kUpdateSize)
            EVP_DigestUpdate(ctx, data.data() + off, std::min(kUpdateSize, data.size() - off));
        EVP_DigestFinal_ex(ctx, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(AppMd5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OpenSslMd5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the seconds per iteration of each run so main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    // Both digests must agree before their speed means anything.
    {
        const std::vector<uint8_t>& data = Buffer();
        uint8_t ours[16], theirs[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        app::Md5 md5;
        md5.Update(data.data(), data.size());
        md5.Final(ours);
        EVP_Digest(data.data(), data.size(), theirs, &length, EVP_md5(), nullptr);
        if (length != 16 || std::memcmp(ours, theirs, 16) != 0) {
            std::fprintf(stderr, "app::Md5 and OpenSSL disagree on the buffer\n");
            return 1;
        }
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double mb = static_cast<double>(kBufferSize) / (1 << 20);
    double ours = 0, theirs = 0;
    for (const auto& [name, seconds] : reporter.seconds) {
        if (name.rfind("AppMd5", 0) == 0)
            ours = seconds;
        else if (name.rfind("OpenSslMd5", 0) == 0)
            theirs = seconds;
    }
    if (ours > 0 && theirs > 0)
        std::printf("\napp::Md5   %8.1f MB/s\nOpenSSL    %8.1f MB/s\ntime ratio app::Md5 / OpenSSL: %.2f\n",
                    mb / ours, mb / theirs, ours / theirs);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (the %.0f MB buffer included)\n", usage.ru_maxrss / 1024.0, mb);
    return 0;
}
