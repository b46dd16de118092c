#pragma once
// The loudness verbs of the host's batch lines (--batch), over a list of files as `run` takes it:
//   match-loudness list=FILE type=NAME (target=V | target-file=PATH) [tolerance=T] [ceiling=DB]
//     [limiter=0|1] [lookahead=MS] [release=MS] [shard=I/N] SAVE-WORDS
//     brings every file to the target through the loudness-matching manager and saves it by the
//     save words (out=DIR or same-folder=1 among them); a target file is measured by the run.
//   analyze-loudness list=FILE [type=NAME] [shard=I/N]
//     measures every file; nothing is written.
// NAME: itu, rms, peak, true-peak, average, perceived, atsc, ebu. One record per file, as run's:
// "k<TAB>done|failed<TAB>INPUT<TAB>OUTPUT<TAB>before=R after=R change=DB limiter=0|1 clipped=P"
// (analyze-loudness: the six readings in the last field; a failure: why).

#include <optional>

#include "EditSupport.h"
#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// The usage text of the loudness verbs.
extern const char* const kLoudnessBatchUsage;

/// Runs the line when its verb is a loudness verb; empty for another verb. False when a file
/// failed or the line was refused (said on the error output). Throws UsageError for a line that is
/// wrong as written. Main thread; the module is up.
std::optional<bool> RunLoudnessBatchLine(const Words& words, zvcore::UTF16OutputStream& out);

} // namespace hvhost
