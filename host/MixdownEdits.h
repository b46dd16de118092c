#pragma once
// The host's mixdown: audio files, each on a track of its own at unity and the centre, mixed by
// the back end's mixer into one WAV file, as "sox -m" mixes them.

#include <string>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Runs one --mixdown line, "OUT.wav FILE[@START] ... [type=8|16|24|float]": the files (START in
/// samples, 0 by default) mixed into OUT.wav, written safely (the old file stays whole when the
/// mix fails), in 32-bit float unless a type is given. The session takes the first file's rate
/// and the most channels of any file. Prints what it wrote on `out`; on failure says why on
/// stderr. `quiet` drops the progress lines.
bool RunMixdown(const std::string& line, zvcore::UTF16OutputStream& out, bool quiet);

} // namespace hvhost
