#pragma once
// The session verbs of the OMF interchange export.

#include "SessionEditSupport.h"

namespace hvhost {

/// `omf-preview [rate=N]`: the session's records as the export's record rules leave them (clips
/// of a track no longer overlapping, one mono track per channel and a stereo master, every
/// position at N Hz, by default the session's rate), printed as the `snapshot` tree. The session
/// itself is not changed.
bool OmfPreview(SessionEdit& edit, const Words& words);

/// `export-omf FOLDER [format=aiff|wav] [handle=N] [rate=N] [separate=0|1] [whole-files=0|1]`:
/// the session conformed for the OMF interchange (mono tracks, 16-bit files at N Hz, by default the
/// session's rate, AIFF unless wav, N samples of handle at the target rate, the files beside the
/// session file with separate=1, else embedded) and written through the session plug-in of
/// "omf" files as FOLDER/<session name>.omf. Prints the session file and each audio file left.
bool ExportOmf(SessionEdit& edit, const Words& words);

} // namespace hvhost
