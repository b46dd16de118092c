// What a session keeps for crash recovery (identity, auto-save file, dirty mark, specifier and
// original path), what saving does beyond the document base, and the session properties.

#include "Multitrack/MultitrackDocument.h"

#include "Multitrack/MultitrackDocumentSignals.h"
#include "SessionRecords/SessionUIState.h"

namespace app {

// --- session properties

bool MultitrackDocument::GetProperty(const std::string& key, std::string& value) const
{
    const auto found = mProperties.find(key);
    if (found == mProperties.end())
        return false;
    if (&value != &found->second)
        value = found->second;
    return true;
}

void MultitrackDocument::SetProperty(const std::string& key, const std::string& value)
{
    // Copied first: either may be the stored entry itself, which a slot may set again.
    const std::string storedKey = key, storedValue = value;
    mProperties[storedKey] = storedValue;
    (*mSessionPropertyChangedSignal)(storedKey, storedValue);
}

boost::signals2::connection MultitrackDocument::RegisterSessionPropertyChangedCallback(const SessionPropertySlot& slot)
{
    return mSessionPropertyChangedSignal->connect(slot);
}

boost::intrusive_ptr<session::SessionUIState> MultitrackDocument::GetSessionUIState() const { return mSessionUIState; }

// --- crash recovery

bool MultitrackDocument::SetAutoSaveFile(const zvcore::filesupport::File& file)
{
    mAutoSaveFile = file;
    return true;
}

void MultitrackDocument::SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const {}
// The record holds no state of the session's own yet (see SerializeOutForCrashRecovery): the
// auto-save copy it was opened from is all there is to recover.
void MultitrackDocument::SerializeInAfterRecoveryFromCrash(const zvcore::proplist::PropList&) {}

} // namespace app
