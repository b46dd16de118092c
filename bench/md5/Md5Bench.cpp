// app::Md5 against OpenSSL's MD5 over one 256 MB buffer of random bytes, hashed in 64 KB updates
// (the way a caller feeds audio blocks). The two run alternately in one benchmark; the goal is
// app::Md5's time within 1.1x OpenSSL's. Prints both throughputs and the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): md5_time_vs_openssl.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Diagnostics/Md5.h"
#include "common/BenchCommon.h"

namespace {

constexpr size_t kUpdateSize = size_t(64) << 10;
// main announces this goal and the benchmark is judged by it, so both must use the same value.
const hvbench::Goal kGoal = hvbench::AtMost(1.1);

size_t BufferSize() { return hvbench::Size(size_t(256) << 20, size_t(1) << 20); }

// Built on the first call and shared from then on. The digest check in main makes that call, so
// filling the buffer never falls into a timed turn.
const std::vector<uint8_t>& Buffer()
{
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> v(BufferSize());
        std::mt19937_64 gen(42);
        // Copies whole 8-byte words only, which keeps memcpy inside the vector; a size that is not
        // a multiple of 8 would leave its last bytes zero.
        for (size_t i = 0; i + 8 <= v.size(); i += 8) {
            const uint64_t r = gen();
            std::memcpy(&v[i], &r, 8);
        }
        return v;
    }();
    return buffer;
}

void AppMd5(uint8_t* digest)
{
    const std::vector<uint8_t>& data = Buffer();
    app::Md5 md5;
    // The last update takes what is left: 150,000 bytes would go in as 65,536, 65,536 and 18,928.
    // OpenSslMd5 splits the buffer the same way, so both sides make equally many calls.
    for (size_t off = 0; off < data.size(); off += kUpdateSize)
        md5.Update(data.data() + off, std::min(kUpdateSize, data.size() - off));
    md5.Final(digest);
}

void OpenSslMd5(EVP_MD_CTX* ctx, uint8_t* digest)
{
    const std::vector<uint8_t>& data = Buffer();
    unsigned int length = 0;
    // Restarts the context reused from the turn before; once finalized it takes no more data until
    // it is initialized again.
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    for (size_t off = 0; off < data.size(); off += kUpdateSize)
        EVP_DigestUpdate(ctx, data.data() + off, std::min(kUpdateSize, data.size() - off));
    EVP_DigestFinal_ex(ctx, digest, &length);
}

void Md5VsOpenSsl(benchmark::State& state)
{
    uint8_t ours[app::Md5::kDigestSize], theirs[EVP_MAX_MD_SIZE];
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    hvbench::Alternation pairs;
    for (auto _ : state) {
        // app::Md5 is side A, so MedianA below is its time and MedianB is OpenSSL's.
        pairs.Run([&] { AppMd5(ours); }, [&] { OpenSslMd5(ctx, theirs); });
        benchmark::DoNotOptimize(ours);
        benchmark::DoNotOptimize(theirs);
    }
    EVP_MD_CTX_free(ctx);
    const double mb = double(Buffer().size()) / (1 << 20);
    // Without a finished pair there is no median to divide by.
    if (pairs.PairCount()) {
        state.counters["app_MBps"] = mb / pairs.MedianA();
        state.counters["openssl_MBps"] = mb / pairs.MedianB();
    }
    // An iteration hashes the buffer once per side, so one pair over 256 MB counts as 512 MB.
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * int64_t(Buffer().size()));
    hvbench::Judge(state, pairs, "md5_time_vs_openssl", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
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

    hvbench::Expect("md5_time_vs_openssl", kGoal);
    benchmark::RegisterBenchmark("Md5VsOpenSsl", Md5VsOpenSsl)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(15));
    hvbench::RunBenchmarks(&argc, argv);

    // Linux gives ru_maxrss in kilobytes, hence the division by 1024.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (the %.0f MB buffer included)\n", usage.ru_maxrss / 1024.0,
                double(Buffer().size()) / (1 << 20));
    return hvbench::Finish();
}
