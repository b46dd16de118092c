/*
 * Writes a multitrack session to a given path through an export operation and reports how that
 * went, and reads multitrack preferences with a fallback. The copy runs to its end inside the
 * call; its session records are then detached from the operation and passed to the release thread,
 * which holds back while a copy is in progress unless records pile up or it is finishing.
 */
#include "Session/private/AutoSaveWrite.h"

#include "Session/private/BackgroundRelease.h"

#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Export/SessionExport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExportConstants.h"

namespace app::autosave_detail {

namespace {

constexpr unsigned kCopyExportFlags = 0x74;

// The fallback is returned by itself on a failed read, so whatever GetValue may have left in the
// local value is ignored.
template <class T>
T Read(const zvcore::UTF16String& key, T fallback)
{
    T value = fallback;
    if (!ApplicationSettings::Get().GetValue<T>(kSection_RootPrefsMultitrack, key, value,
                                                ApplicationSettings::ApplicationSettingsFile))
        return fallback;
    return value;
}

} // namespace

WriteResult WriteSessionCopy(const zvcore::UTF16String& path, const boost::intrusive_ptr<MultitrackDocument>& document,
                             const AutoSaveClient::SessionUIStatePtr& viewState)
{
    WriteResult result;
    // Lives until the function returns, so the release thread normally waits through the whole
    // copy, including the hand-over at the end.
    const CopyInProgress copying;
    const zvcore::utility::Guid handler = SessionHost::GetNativeHandlerID(SessionHost::kNativePluginIndex_Native);
    const boost::intrusive_ptr<hbe::AsyncOperation> operation = session::CreateMTExportOperation(
        path, document, handler, hbe::ExportConstants::kExportType_Save, session::SessionExportFlags(kCopyExportFlags),
        viewState);
    // With no operation the result keeps its defaults, and `ran` being false tells this apart from
    // a write that failed.
    if (!operation)
        return result;
    operation->ProcessStart(true);
    result.ran = true;
    const int status = operation->GetOperationStatus();
    result.completed = status == hbe::kAsyncOperationStatus_Completed;
    // A failed status with error code 0 gives committed true and completed false, and no failure
    // text. A failed status with code 5 gives both false and fills in the failure text.
    result.committed = result.completed ||
                       (status == hbe::kAsyncOperationStatus_Failed && operation->GetOperationError().GetErrorCode() == 0);
    result.description = operation->GetGeneralDescription();
    if (!result.committed) {
        const zvcore::UTF16String why = operation->GetOperationError().GetErrorText();
        // For path p and error text e this reads "p" was not written: e, in the unlocalized
        // wording; when e is empty the colon is left out too.
        result.failure = u"\"" + path + u"\" " +
                         GetLocString("$$$/app/AutoSave/CopyNotWritten=was not written") +
                         (why.empty() ? zvcore::UTF16String() : u": " + why);
    }
    result.seconds = operation->GetDurationOfOperationInSeconds();
    // The written records are plain data the operation no longer needs: they are freed on the
    // release thread, not here between two timed calls of the main thread.
    if (auto* exported = dynamic_cast<ExportMultitrackOperation*>(operation.get())) {
        boost::intrusive_ptr<session::SessionInfo> records = exported->GetSessionInfo();
        // The operation's reference is dropped before the hand-over. The release thread frees
        // tracks one by one only when it holds the last reference; otherwise it just gives up its
        // own.
        exported->SetSessionInfo(nullptr);
        ReleaseInBackground(std::move(records));
    }
    return result;
}

bool ReadBool(const zvcore::UTF16String& key, bool fallback) { return Read<bool>(key, fallback); }
double ReadDouble(const zvcore::UTF16String& key, double fallback) { return Read<double>(key, fallback); }
int ReadInt(const zvcore::UTF16String& key, int fallback) { return Read<int>(key, fallback); }
zvcore::UTF16String ReadString(const zvcore::UTF16String& key, const zvcore::UTF16String& fallback)
{
    return Read<zvcore::UTF16String>(key, fallback);
}

} // namespace app::autosave_detail
