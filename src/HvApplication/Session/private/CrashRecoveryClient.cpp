/*
 * Keeps one recovery copy per open session, so that work survives a crash. DoSaveDocument passes
 * its checks, gets a file from ChooseCopyFile, writes the crash record and only then the copy;
 * DoDocumentSaved flushes the document once a copy was written. That flush is what later attempts
 * compare the undo stack with. The status text and duration belong to the latest attempt and are
 * cleared when a new one starts.
 */
#include "Session/CrashRecoveryClient.h"

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Recovery/CrashRecoveryManager.h"
#include "hbe/FileUtils.h"
#include "hbe/PathUtils.h"
#include "Session/private/AutoSaveWrite.h"
#include "zvcore/filesupport/Dir.h"

namespace app {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

const zvcore::utility::Guid& CrashRecoveryClient::GetDocumentType() const { return kMultitrackDocumentID; }

bool CrashRecoveryClient::IsEnabled() { return autosave_detail::ReadBool(kPref_Multitrack_AutoSaveEnabled, true); }

void CrashRecoveryClient::GetStatusMessage(UTF16String& message, double& seconds)
{
    message = statusMessage_;
    seconds = duration_;
}

int CrashRecoveryClient::GetInterval()
{
    return IntervalFromMinutes(autosave_detail::ReadDouble(kPref_Multitrack_AutoSaveInterval, 10.0), 10.0);
}

UTF16String CrashRecoveryClient::CopyFileName(const UTF16String& title) { return CopyFileName(title, u".hvsx"); }

// With the default suffix text, the title Song and u".hvsx" give "~Song_AutoSaved.hvsx". The
// suffix is looked up on the first call and kept until the process ends.
UTF16String CrashRecoveryClient::CopyFileName(const UTF16String& title, const UTF16String& extension)
{
    static const UTF16String prefix = u"~";
    static const UTF16String suffix = GetLocString("$$$/hvi/AutoSaved=_AutoSaved");
    return prefix + title + suffix + extension;
}

// Returns true with the file to write in copy. A file chosen earlier is used again while it
// exists, so repeated saves do not pile up; otherwise a new name in the recovery folder is offered
// to take, which stores it in the document and can refuse it. After false, copy may still hold an
// earlier file that is gone, so callers must not use it.
bool CrashRecoveryClient::ChooseCopyFile(Document& document, const UTF16String& extension,
                                         const std::function<bool(const File&)>& take, File& copy)
{
    copy = document.GetAutoSaveFile();
    if (!copy.IsEmpty() && copy.Exists())
        return true;
    const boost::intrusive_ptr<Asset> asset = document.GetAsset();
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    // A document never saved has its copy too, named after its title: a crash would otherwise
    // lose all of it.
    UTF16String title;
    if (specifier && specifier->HasPath()) {
        const File saved(specifier->GetPath());
        // The folder of the saved file is gone, for example with an unmounted volume: no new copy
        // is started.
        if (!saved.Parent().Exists())
            return false;
        title = saved.GetTitle();
    } else if (asset) {
        title = asset->GetDisplayName(false);
    }
    if (title.empty())
        return false;
    const Dir& recoveryFolder = CrashRecoveryManager::GetInstance().GetRecoveryFolder();
    if (recoveryFolder.IsEmpty() || !hbe::pathutils::IsDirectoryWritable(recoveryFolder))
        return false;
    File candidate;
    try {
        candidate = File(recoveryFolder, CopyFileName(title, extension), false);
    } catch (const std::exception&) {
        return false;
    }
    // Documents from different folders can have the same title but share this recovery folder. The
    // name is made unique before take, so the document stores the final one.
    if (!hbe::fileutils::EnsureFilenameIsUnique(candidate))
        return false;
    if (!take(candidate))
        return false;
    // The recovery data names the new copy before it is written.
    document.FlushForCrashRecovery();
    copy = candidate;
    return true;
}

void CrashRecoveryClient::ClearStatus()
{
    statusMessage_.clear();
    duration_ = 0.0;
}

// Only the active document sets a status, so a copy made of another document shows no message. The
// text keeps its @0 mark; the seconds are held beside it and handed out together by
// GetStatusMessage.
void CrashRecoveryClient::SetStatus(const DocumentPtr& document, bool completed, const UTF16String& description,
                                    double seconds)
{
    if (completed && DocumentManager::Get().GetActiveDocument() == document) {
        statusMessage_ = description + GetLocString("$$$/hvi/StatusBar/AutoSaveMessage= completed in @0 seconds");
        duration_ = seconds;
    }
}

bool CrashRecoveryClient::DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool firstSave)
{
    ClearStatus();
    if (!document || document->IsBusy())
        return false;
    if (document->WasLastFlushAtCurrentUndoStack() && !firstSave)
        return false;
    const boost::intrusive_ptr<MultitrackDocument> session = boost::dynamic_pointer_cast<MultitrackDocument>(document);
    File copy;
    if (!session ||
        !ChooseCopyFile(*session, u".hvsx", [&session](const File& file) { return session->SetAutoSaveFile(file); }, copy))
        return false;
    // The record describes the copy before the copy is committed: a crash between the two finds a
    // record that names it, with the session's present file and state.
    session->WriteCrashRecoveryRecord();
    const autosave_detail::WriteResult result = autosave_detail::WriteSessionCopy(copy.FullPath(), session, viewState);
    // A write that never ran leaves no failure message and counts as skipped.
    if (!result.ran)
        return false;
    if (!result.committed)
        SetFailureMessage(GetLocString("$$$/app/AutoSave/RecoveryCopyFailed=The recovery copy ") + result.failure);
    SetStatus(document, result.completed, result.description, result.seconds);
    // The result follows committed, while the status above follows completed: only a copy that is
    // in place lets DoDocumentSaved flush.
    return result.committed;
}

void CrashRecoveryClient::DoDocumentSaved(bool saved, const zvcore::utility::Guid& documentID)
{
    // Only a written copy marks the history as copied: a skipped or failed attempt leaves the
    // next one to write.
    if (!saved)
        return;
    // The document is looked up again by its ID and may be closed by now; then there is nothing to
    // flush.
    if (const DocumentPtr document = DocumentManager::Get().FindDocumentFromUniqueID(documentID))
        document->FlushForCrashRecovery();
}

} // namespace app
