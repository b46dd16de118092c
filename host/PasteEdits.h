#pragma once
// The paste verbs of the host's edits on a waveform document: the active audio clipboard pasted into
// it or into a new document, and a mix paste from a numbered clipboard or a file.

#include <optional>
#include <string>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs one edit line on the document when its verb is a paste verb, and settles, so that what it
/// pasted is in the history when it returns:
///   paste        the active audio clipboard at the selection (an empty one inserts)
///   paste-new    the active audio clipboard as a new document, made the active one
///   mix-paste COPIED EXISTING INVERT MODE CROSSFADE AMOUNT SOURCE LOOPS
///                volumes of the copied and the existing audio, INVERT and CROSSFADE 0 or 1,
///                the mode (0 insert, 1 overlap, 2 overwrite, 3 modulate), the crossfade length,
///                SOURCE "Clipboard:N" or a file path (no spaces), how many times it is pasted
/// Empty when the verb is none of these. False, with a line on `out` saying why, for a bad
/// argument, no usable source, or a paste that made nothing (empty clipboard, channels that do
/// not match, failed or cancelled). Main thread; the module is up.
std::optional<bool> RunPasteEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

} // namespace hvhost
