#pragma once
// What the reader and the writer share about the sound-file library's formats.

#include <string>

#include <sndfile.h>

#include "hbe/pliox/AudioSampleType.h"

namespace hbe {

/// More channels than any real file holds: a header claiming more is treated as damaged.
constexpr int kMaxFileChannels = 256;

namespace soundfile {

pliox::AudioSampleType SampleTypeOf(int format);
bool IsUncompressed(int format);
/// Bytes of one stored sample of an uncompressed format; 0 for other formats.
int BytesPerSample(int format);
std::string DescribeFormat(int format);
/// Empty when the file holds all the audio its header announces; otherwise what is missing.
std::string CheckDataComplete(SNDFILE* file, const SF_INFO& info);

} // namespace soundfile
} // namespace hbe
