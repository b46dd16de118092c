#pragma once
// The quality a Vorbis file was coded at, from the nominal bit rate its header states: the Vorbis
// encoder states the rate its quality setting maps to at the file's channels and rate, so the
// mapping run backwards gives the setting.

#include <cstdint>

namespace hbe::detail {

/// The quality from 0 to 1 (to the hundredth) whose nominal rate is nearest to `bitsPerSecond`
/// at that many channels and that rate; below 0 when the encoder takes no such audio or the rate
/// lies outside what it maps qualities of 0 to 1 to.
double VorbisQualityOfNominalBitRate(int channels, int rate, int64_t bitsPerSecond);

} // namespace hbe::detail
