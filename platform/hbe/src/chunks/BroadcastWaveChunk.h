#pragma once
// The broadcast-wave chunk ("bext") a written WAV file carries: what its packet says of it (the
// description, originator and its reference, the origination date and time, the time reference),
// version 1, the rest empty. Every writer of WAV files and of their metadata writes it from here.

#include <string>

namespace hbe {

class XmpMetadata;

namespace chunks {

/// The chunk's fixed part, as it lies in the file.
constexpr size_t kBextFixedSize = 602;

std::string BroadcastWaveChunkOf(const XmpMetadata& packet);

} // namespace chunks
} // namespace hbe
