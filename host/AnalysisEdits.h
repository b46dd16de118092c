#pragma once
// The analysis and restoration verbs of the host's edits on a waveform document: the amplitude
// statistics, the spectrum, the click remover's level scan, the noise prints and the split into
// mono documents. None of them changes the audio.

#include <optional>
#include <string>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs one edit line on the document when its verb is an analysis verb, and settles, so that the
/// scan has ended when it returns:
///   stats [RMS_MS]        amplitude statistics of the selected channels over the selection (the
///                         whole file without one), RMS windows of RMS_MS ms (50): peak, RMS and
///                         loudness figures of each channel and the integrated loudness
///   match-stats [RMS_MS]  the same of every channel over the whole file
///   spectrum [FFT_SIZE_CODE WINDOW_CODE]
///                         the averaged spectrum (codes 0-11 for 32-65536 points, 0-7 for the
///                         window; 5 and 2 when not given): the strongest bin of each channel
///   click-scan            the click remover's threshold and floor found over the selection
///   capture-noise         the noise-reduction print learned from the selection
///   capture-sound-model   the sound model of the dynamic noise removal learned from it
///   split-mono            each channel copied into a new mono document; the new ones are listed
/// Empty when the verb is none of these. False, with a line on `out` saying why, for a bad
/// argument, a document without audio, or a scan that gave no result. Main thread; the module is up.
std::optional<bool> RunAnalysisEdit(app::WaveDocument& document, const std::string& line,
                                    zvcore::UTF16OutputStream& out);

} // namespace hvhost
