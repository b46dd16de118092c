#pragma once
// The session verbs that mix a session down: to a new waveform document, and one track (or the
// master) rendered once and written to size-bounded WAVE files.

#include "SessionEditSupport.h"

namespace hvhost {

/// mixdown-new all|selection|clips [PATH]: the whole session, its time selection or its selected
/// clips into a new document, waited for; prints its name and duration and, given PATH, writes it
/// there as a float WAV file.
bool MixdownToNewFile(SessionEdit& edit, const Words& words);

/// export-track ROW|master PATH [rate=HZ] [bits=16|24|float]: the clip track or bus of the row, or
/// the master, rendered and written as PATH (and PATH_1, PATH_2... past what one WAVE file
/// holds); prints every file written with its frame count.
bool ExportTrack(SessionEdit& edit, const Words& words);

} // namespace hvhost
