#pragma once
// The audio CD verbs of the host's edits on a waveform document: the document burned on a drive
// that writes disc images into a folder, and a track of a disc made of audio files read into it.

#include <optional>
#include <string>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs one edit line on the document when its verb is an audio CD verb, and settles, so that the
/// burn or the read has ended when it returns:
///   burn-cd FOLDER                the document burned once on the image drive writing into
///                                 FOLDER; prints the folder of the copy and its tracks
///   extract-cd TRACK FILE...      track TRACK (from 1) of a disc whose tracks are the FILEs (44.1
///                                 kHz stereo audio files, in order) appended to the document,
///                                 with a CD-track marker "Track TRACK"; prints the samples read
/// Empty when the verb is none of these. False, with a line on `out` saying why, for a bad
/// argument, a document that cannot be burned, a burn that wrote no finished copy, or a read that
/// added no audio. Main thread; the module is up.
std::optional<bool> RunCDEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

} // namespace hvhost
