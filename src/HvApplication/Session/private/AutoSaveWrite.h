#pragma once
// The write both auto-save clients make: the session as a native session file, a copy that leaves
// the document unchanged, run at once on the main thread.

#include <boost/intrusive_ptr.hpp>

#include "Session/AutoSaveClient.h"
#include "zvcore/UTF16String.h"

namespace app {
class MultitrackDocument;
}

namespace app::autosave_detail {

struct WriteResult {
    bool ran = false;       // an operation was made and run
    bool committed = false; // completed, or failed with only warnings (code 0): the file is there
    bool completed = false; // status 2
    zvcore::UTF16String description;
    zvcore::UTF16String failure; // when not committed: the file and why it was not written
    double seconds = 0.0;
};

WriteResult WriteSessionCopy(const zvcore::UTF16String& path, const boost::intrusive_ptr<MultitrackDocument>& document,
                             const AutoSaveClient::SessionUIStatePtr& viewState);

/// A boolean setting of "Root.Prefs.Multitrack" (the application file), `fallback` when absent.
bool ReadBool(const zvcore::UTF16String& key, bool fallback);
double ReadDouble(const zvcore::UTF16String& key, double fallback);
int ReadInt(const zvcore::UTF16String& key, int fallback);
zvcore::UTF16String ReadString(const zvcore::UTF16String& key, const zvcore::UTF16String& fallback);

} // namespace app::autosave_detail
