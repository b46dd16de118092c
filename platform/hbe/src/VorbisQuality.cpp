#include "VorbisQuality.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "LibraryLeaks.h"

namespace hbe::detail {

namespace {

// The nominal rates the encoder states for the qualities 0, 0.1, ... 1 at that many channels and
// that rate (between two tenths it states the rate between theirs); empty when it takes no such
// audio. Asked once for each: the encoder's set-up leaks for some layouts.
const std::vector<int64_t>& NominalRates(int channels, int rate)
{
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::vector<int64_t>> known;
    std::lock_guard lock(mutex);
    const auto [it, added] = known.try_emplace({channels, rate});
    if (added) {
        const LibraryLeaksIgnored ignored;
        for (int tenth = 0; tenth <= 10; ++tenth) {
            vorbis_info info;
            vorbis_info_init(&info);
            const bool made = vorbis_encode_setup_vbr(&info, channels, rate, float(tenth) / 10.0f) == 0 &&
                              vorbis_encode_setup_init(&info) == 0 && info.bitrate_nominal > 0;
            if (made)
                it->second.push_back(info.bitrate_nominal);
            vorbis_info_clear(&info);
            if (!made) {
                it->second.clear();
                break;
            }
        }
    }
    return it->second;
}

} // namespace

double VorbisQualityOfNominalBitRate(int channels, int rate, int64_t bitsPerSecond)
{
    if (channels <= 0 || rate <= 0 || bitsPerSecond <= 0)
        return -1.0;
    const std::vector<int64_t>& rates = NominalRates(channels, rate);
    if (rates.size() != 11)
        return -1.0;
    // A little slack at the ends: the header's rate is an integer, the mapping is not.
    if (bitsPerSecond < rates.front() * 99 / 100 || bitsPerSecond > rates.back() * 101 / 100)
        return -1.0;
    for (size_t i = 0; i + 1 < rates.size(); ++i) {
        if (bitsPerSecond > rates[i + 1] && i + 2 < rates.size())
            continue;
        const double span = double(rates[i + 1] - rates[i]);
        const double share = span > 0 ? std::clamp((double(bitsPerSecond) - double(rates[i])) / span, 0.0, 1.0) : 0.0;
        return std::round((double(i) + share) * 10.0) / 100.0;
    }
    return -1.0;
}

} // namespace hbe::detail
