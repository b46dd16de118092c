#pragma once
// The host's lines on the favorites list (--favorite "VERB ARGS"):
//   add NAME STEP      a favorite running one batch action; STEP is ID [KEY=VALUE...] [last=1]
//                      as the action edit verb takes it
//   list               one name per line, in the order the favorites are listed
//   remove NAME        rename OLD NEW        order NAME... (manual order on, in that order)
// The favorites file is written at shut-down.

#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Runs the lines in order; a refused line (a reserved or taken name, an unknown favorite, a step
/// the favorite cannot hold) says why on the error output and ends the lines: false. Throws
/// UsageError for a line that is wrong as written. Main thread; the module is up.
bool RunFavoriteLines(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out);

} // namespace hvhost
