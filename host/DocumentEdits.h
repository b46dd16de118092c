#pragma once
// What `hvhost --edit "VERB ARGS"` does: the edit commands of an open waveform document driven as
// the editor's menus drive them, one line at a time, each waited for until what it started has
// ended, and the document's state printed after each.

#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs one edit line on the document and settles, then prints a line with its duration, its
/// selection and the newest entry of its history (not when quiet). Times are taken in every form
/// ParseTime reads. Verbs, besides those of RunEffectEdit,
/// RunBatchEdit, RunFormatEdit, RunPasteEdit and RunCDEdit:
///   select LEFT LENGTH            the time selection (LENGTH 0: none)
///   silence, invert, delete, cut, crop, copy
///                                 the edit commands on the selection (invert and copy: the whole
///                                 file without one); copy goes to the active audio clipboard
///   insert-silence LENGTH         LENGTH samples of silence in place of the selection
///   multi-delete START:LENGTH[,START:LENGTH...]
///                                 the ranges deleted from every channel in one history entry
///   undo, redo                    the document's history
///   info                          path, rate, channels and layout, sample type, duration (samples
///                                 and clock), markers count and dirty state, one per line
///   history, markers, channels    the history's entries, the markers, the channels' names
///   write PATH [16|24|float]      the document's audio as a WAV file (PATH must be NAME.wav), in
///                                 its own sample type unless one is given; an integer type warns
///                                 of the samples it clipped
/// False, with a line saying why, for an unknown verb, a bad argument, an edit command that made no
/// history entry (nothing selected, nothing to delete), an undo or redo with nothing to do, or a
/// file not written. Main thread; the module is up.
bool RunEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

/// Runs the lines (RunLines) on the waveform document the user opened or a line made last
/// (UserWaveDocument), each line on the one of that moment; a line fails when there is none. The
/// first line that fails ends the run, unless `keepGoing`: then the later lines still run. False
/// when one failed.
bool RunEdits(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out, bool keepGoing = false);

} // namespace hvhost
