#pragma once
// The host's straight write of a waveform document's audio to a file, in any format the back end
// writes.

#include <optional>
#include <string>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs the line when its verb is write:
///   write PATH [16|24|float] [format=wav|aiff|flac|ogg|mp3|m4a] [quality=Q] [bitrate=KBPS]
/// The document's whole audio goes to PATH through the back end's writer and safe save, in its
/// own sample type unless one is given (the lossy formats have none), as a WAV file unless a
/// format is given; quality (0 to 1) and bitrate (kbit/s) tune the lossy ones. PATH must be named
/// with the format's extension (NAME.wav without a format word; "-" is refused). Prints the file
/// and its format, and warns of samples past full scale that a file of integers or a lossy one
/// clips. Empty when the verb is another; false, with a line saying why (the writer's reason
/// when it refused), when the write failed. Main thread; the module is up.
std::optional<bool> RunWriteEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

} // namespace hvhost
