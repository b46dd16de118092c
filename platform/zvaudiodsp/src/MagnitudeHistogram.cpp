#include "MagnitudeHistogram.h"

#include <bit>
#include <cmath>
#include <vector>

#include "zvaudiodsp/StatData.h"

namespace dsp::histogram {

namespace {

// One cell per value of the upper 17 bits of a positive float: 1/256 of an octave, less than one
// step, so a cell holds at most one edge and one comparison places a value exactly.
struct Tables {
    uint32_t edgeBits[kEdges + 1];
    uint16_t cellBin[1 << 17];
    float edgeValue[kEdges];

    Tables()
    {
        for (int e = 0; e < kEdges; ++e) {
            const double db = double(e - kStepsBelowClip) * StatData::kHistogramStepDb;
            edgeValue[e] = e == kStepsBelowClip ? kClipLevel : float(double(kClipLevel) * std::pow(10.0, db / 20.0));
            edgeBits[e] = std::bit_cast<uint32_t>(edgeValue[e]);
        }
        edgeBits[kEdges] = 0xFFFFFFFFu;
        int bin = 0;
        for (uint32_t cell = 0; cell < (1u << 17); ++cell) {
            const uint32_t lowest = cell << 15;
            while (bin < kEdges && edgeBits[bin] <= lowest)
                ++bin;
            cellBin[cell] = uint16_t(bin);
        }
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

} // namespace

void Add(const float* samples, int count, uint64_t* bins)
{
    const Tables& t = TheTables();
    for (int i = 0; i < count; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(samples[i]) & 0x7FFFFFFFu;
        uint32_t bin = t.cellBin[bits >> 15];
        bin += bits >= t.edgeBits[bin] ? 1u : 0u;
        ++bins[bin];
    }
}

float EdgeValue(int edge)
{
    return TheTables().edgeValue[edge];
}

} // namespace dsp::histogram
