#pragma once
// The host's mixdown: audio files, each on a track of its own at unity and the centre, mixed by
// the back end's mixer into one WAV file, as "sox -m" mixes them.

#include <string>
#include <vector>

#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// The words of a --mixdown line: the file written, each file mixed with the start after its "@"
/// (read at the file's own rate once it is open; empty for 0), and the sample type.
struct MixdownRequest {
    struct Input {
        std::string path;
        std::string startText;
    };
    std::string target;
    std::vector<Input> inputs;
    pliox::AudioSampleType type = pliox::kAudioSampleType_32BitFloat;
};

/// Reads the words of a --mixdown line; false, with why in `why`, for a line without a target
/// and a file, an unknown type or a target that is not a WAV file name.
bool ParseMixdownRequest(const std::string& line, MixdownRequest& request, std::string& why);

/// Runs one --mixdown line, "OUT.wav FILE[@START] ... [type=8|16|24|float]": the files (START in
/// samples, 0 by default) mixed into OUT.wav, written safely (the old file stays whole when the
/// mix fails), in 32-bit float unless a type is given. The session takes the first file's rate
/// and the most channels of any file. Prints what it wrote on `out`; on failure says why on
/// stderr. `quiet` drops the progress lines.
bool RunMixdown(const std::string& line, zvcore::UTF16OutputStream& out, bool quiet);

} // namespace hvhost
