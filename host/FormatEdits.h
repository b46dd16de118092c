#pragma once
// The host's edits of a waveform document in the frequency domain and of its whole format: a
// frequency selection, the spectral edit, repair, reverse, normalize, and the sample rate
// converted or read anew.

#include <optional>
#include <string>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs one edit line on the document when its verb is one of these, and settles, so that what it
/// rendered is in the document's history when it returns:
///   band LOW HIGH          the frequency selection from LOW to HIGH Hz (0 to the Nyquist
///                          frequency), which the edits after it keep to
///   band off               every frequency again
///   spectral-edit remove|keep [log]
///                          the selected frequencies removed, or all but them; with log, the
///                          mask's rows read on a log axis
///   repair [MS]            auto heal of the selection from MS ms on each side (0 or none: chosen)
///   reverse                the selection back to front
///   normalize PERCENT      the selection's peak brought to PERCENT of full scale
///   convert-rate RATE      the whole file converted to RATE Hz
///   reinterpret-rate RATE  the samples read at RATE Hz, unchanged
/// Each works on the selection, the whole file without one ("band" changes no audio). Empty when
/// the verb is none of these. False, with a line on `out` saying why, for a bad argument or an
/// edit that posted no history entry. Main thread; the module is up.
std::optional<bool> RunFormatEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

} // namespace hvhost
