#pragma once
// Session files read and converted through the session plug-ins, with no session open, and the
// open session written to one.

#include "SessionEditSupport.h"

namespace hvhost {

/// `read FILE`: reads the session with the plug-in of its extension and prints its records as the
/// `snapshot` verb does.
bool ReadSessionFile(SessionEdit& edit, const Words& words);
/// `convert IN OUT`: reads IN as `read` does and writes it to OUT through the plug-in of OUT's
/// extension, as a save does (temporary file, flush, rename).
bool ConvertSessionFile(SessionEdit& edit, const Words& words);

/// `save`: writes the open session to its own file (a save keeping its document data) and marks
/// it saved.
bool SaveSession(SessionEdit& edit, const Words& words);
/// `save-as PATH [handler=GUID] [metadata=0]`: writes it to PATH and re-points it there;
/// `metadata=0` clears the session's metadata once written.
bool SaveSessionAs(SessionEdit& edit, const Words& words);
/// `export-copy PATH [handler=GUID]`: writes a copy to PATH; the session stays as it is.
bool ExportSessionCopy(SessionEdit& edit, const Words& words);

/// `save-with-media PATH [rate=HZ] [handles=SECONDS] [skip-inside=1]`: writes a copy of the open
/// session to PATH with copies of every file it uses in "<title>_CopiedFiles" beside it (at HZ,
/// trimmed to what the clips use with SECONDS around it, files inside PATH's folder left where
/// they are with skip-inside=1); prints each copy and the written session.
bool SaveSessionWithMedia(SessionEdit& edit, const Words& words);
/// `collect-media FOLDER [rate=HZ]`: copies every file the saved session uses into FOLDER (at
/// HZ); prints each copy.
bool CollectSessionMedia(SessionEdit& edit, const Words& words);

} // namespace hvhost
