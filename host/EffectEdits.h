#pragma once
// The effect verbs of the host's edits on a waveform document: an effect applied to its audio, its
// effects rack filled and rendered, a fade and the live gain rendered into it.

#include <optional>
#include <string>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs one edit line on the document when its verb is an effect verb, and settles, so that what it
/// rendered is in the document's history when it returns:
///   effect ID [NAME=VALUE...]         the effect with those parameters over the selection, the
///                                     whole file without one; an offline effect also takes
///                                     duration=SAMPLES and left=SAMPLES, the range it works over
///                                     (where a generator inserts) when there is no selection
///   rack-add SLOT ID [NAME=VALUE...]  the effect into slot 0 to 15 of the document's effects rack
///   rack-apply                        the rack rendered into the selection (the whole file
///                                     without one) and emptied in the same history entry
///   fade in|out START END             a fade over the samples START to END
///   gain DB                           the live gain, made permanent by the amplify rendering
/// Empty when the verb is none of these. False, with a line on `out` saying why, for a bad
/// argument, an unknown effect or parameter, or an edit that posted no history entry (nothing to
/// process, refused, failed or cancelled). Main thread; the module is up.
std::optional<bool> RunEffectEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

} // namespace hvhost
