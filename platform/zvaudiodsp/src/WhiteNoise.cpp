#include "zvaudiodsp/WhiteNoise.h"

#include <mutex>
#include <random>

namespace dsp {

namespace {

struct Generator {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};

Generator& TheGenerator()
{
    static Generator generator;
    return generator;
}

} // namespace

double WhiteNoise::fRandom()
{
    Generator& g = TheGenerator();
    std::lock_guard<std::mutex> lock(g.mutex);
    // 53 random bits over 2^53: never 1.0, unlike a distribution rounding a value near 1 up.
    return double(g.engine() >> 11) * 0x1.0p-53;
}

void WhiteNoise::Seed(uint64_t seed)
{
    Generator& g = TheGenerator();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.engine.seed(seed);
}

} // namespace dsp
