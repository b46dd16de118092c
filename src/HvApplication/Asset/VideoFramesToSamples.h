#pragma once
// The length of a video in samples, from its frame count and frame rate: the video asset's
// duration, and the media browser's for a video without audio.

#include <cstdint>

#include <boost/rational.hpp>

namespace app {

/// `frames` / `frameRate` × `sampleRate`, exactly, truncated toward zero. 0 when the rate's
/// numerator or the sample rate is 0, and when the length is negative or does not fit in 64 bits
/// (a damaged file may declare any frame count and rate).
int64_t VideoFramesToSamples(int64_t frames, const boost::rational<int64_t>& frameRate, int64_t sampleRate);

} // namespace app
