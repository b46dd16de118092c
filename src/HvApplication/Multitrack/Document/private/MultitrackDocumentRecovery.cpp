// What a session keeps for crash recovery (identity, auto-save file, dirty mark, specifier and
// original path), what saving does beyond the document base, and the session properties.

#include "Multitrack/Document/MultitrackDocument.h"

#include <filesystem>
#include <system_error>

#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PropertyListKeys.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Recovery/CrashRecoveryManager.h"
#include "SessionRecords/SessionUIState.h"
#include "Wave/WaveDocument.h"
#include "hbe/FileUtils.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/proplist/PropList.h"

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

// --- crash recovery

namespace {

const zvcore::debug::TraceChannel& Trace()
{
    static const zvcore::debug::TraceChannel trace("HvLog.Multitrack", 1);
    return trace;
}

/// Files a recovery record names may be deleted when the session closes, and the record may be
/// damaged or planted: only an absolute path inside the recovery folder (judged where it really
/// lies, ".." and symbolic links resolved) is taken.
bool IsSafeAutoSaveFile(const zvcore::filesupport::File& file)
{
    return !file.IsEmpty() && std::filesystem::path(file.NativePath()).is_absolute() &&
           CrashRecoveryManager::GetInstance().IsInRecoveryFolder(file);
}

/// Whether an open document other than `self` opened the path or auto-saves to it.
bool IsUsedByAnotherDocument(const zvcore::UTF16String& path, const Document* self)
{
    DocumentManager& manager = DocumentManager::Get();
    if (const DocumentManager::DocumentPtr found = manager.FindDocument(path); found && found.get() != self)
        return true;
    const zvcore::filesupport::File file(path);
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
        if (it->get() != self && (*it)->GetAutoSaveFile() == file)
            return true;
    return false;
}

} // namespace

zvcore::filesupport::File MultitrackDocument::GetAutoSaveFile() const { return mAutoSaveFile; }

bool MultitrackDocument::SetAutoSaveFile(const zvcore::filesupport::File& file)
{
    mAutoSaveFile = file;
    return true;
}

void MultitrackDocument::SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const
{
    list.Clear();
    list.SetValue(kRecoveryKey_UniqueID, GetUniqueDocID().AsString());
    list.SetValue(kRecoveryKey_AutoSaveFile, mAutoSaveFile.FullPath());
    list.SetValue(kRecoveryKey_DirtyState, static_cast<int64_t>(IsDirty(kDirtyState_Any) ? 1 : 0));
    AddAssetSpecifierToRecoveryData(mAsset ? mAsset->GetAssetSpecifier() : nullptr, list);
    list.SetValue(kRecoveryKey_OriginalFilePath, mOriginalFilePath);
}

void MultitrackDocument::SerializeInAfterRecoveryFromCrash(const zvcore::proplist::PropList& list)
{
    // Each key is read only when the one before it was found; a key of another kind counts as
    // missing.
    zvcore::UTF16String id, autoSavePath;
    int64_t dirty = 0;
    const bool complete = list.GetValue(kRecoveryKey_UniqueID, id) && list.GetValue(kRecoveryKey_AutoSaveFile, autoSavePath) &&
                          list.GetValue(kRecoveryKey_DirtyState, dirty);
    if (!complete)
        dirty = 0;
    const boost::intrusive_ptr<AssetSpecifier> specifier = GetAssetSpecifierFromRecoveryData(list);
    if (!specifier) {
        Trace()("a session's recovery record without a specifier changes nothing");
        return;
    }
    SetDirectoriesForRecoveredFile(specifier->GetPath());
    zvcore::UTF16String originalPath;
    if (!complete || !GetOriginalFilePathFromRecoveryData(list, originalPath)) {
        Trace()("a session's incomplete recovery record gave its folders only");
        return;
    }
    zvcore::utility::Guid uniqueID;
    if (!id.empty() && zvcore::utility::Guid::StringToGUID(std::u16string_view(id), uniqueID))
        SetUniqueDocID(uniqueID);
    if (!autoSavePath.empty()) {
        const zvcore::filesupport::File file(autoSavePath);
        if (IsUsedByAnotherDocument(autoSavePath, this))
            Trace()("kept the session's auto-save file: another open document uses " + file.NativePath());
        else if (!IsSafeAutoSaveFile(file))
            Trace()("ignored the recovered auto-save file " + file.NativePath() + ": it lies outside the recovery folder");
        else
            SetAutoSaveFile(file);
    }
    if (dirty != 0)
        SetDocumentExplicitlyDirty();
    if (const boost::intrusive_ptr<AssetSpecifier> own = mAsset ? mAsset->GetAssetSpecifier() : nullptr) {
        own->SetPath(specifier->GetPath());
        own->SetPlioxHandlerID(specifier->GetPlioxHandlerID());
        own->SetPrivateSettings(specifier->GetPrivateSettings());
    }
    mOriginalFilePath = originalPath;
    FlushForCrashRecovery();
}

void MultitrackDocument::SetDirectoriesForRecoveredFile(const zvcore::UTF16String& path)
{
    // The path comes from the record: the folders go beside it only when it names a file in a
    // folder that is there already, which is never made here.
    namespace fs = std::filesystem;
    const fs::path file(zvcore::UTF16to8(path));
    std::error_code error;
    if (path.empty() || !file.is_absolute() || !fs::is_directory(file.parent_path(), error)) {
        Trace()("the folders of a recovered session stay where they are: no folder holds " + file.string());
        return;
    }
    try {
        const zvcore::filesupport::Dir folder = zvcore::filesupport::File(path).Parent();
        SetDirectories(folder, folder.GetName());
    } catch (const zvcore::filesupport::file_exception&) {
        Trace()("the folders of a recovered session stay where they are: " + file.string() + " names no file");
    }
}

void MultitrackDocument::DisableCrashRecovery()
{
    Document::DisableCrashRecovery();
    if (mAutoSaveFile.IsEmpty() || !mAutoSaveFile.Exists())
        return;
    if (IsSafeAutoSaveFile(mAutoSaveFile))
        hbe::fileutils::DeleteAFile(mAutoSaveFile);
    else
        Trace()("kept the auto-save file " + mAutoSaveFile.NativePath() + ": it lies outside the recovery folder");
}

// --- saving

void MultitrackDocument::DoSave()
{
    // Saved with the session now: nothing is left to hand over at the next save.
    mConformedDocuments.clear();
    Document::DoSave();
}

bool MultitrackDocument::SaveAsCompletion(const zvcore::filesupport::File& file)
{
    if (mAsset)
        mAsset->ResetFormatDescription();
    const bool saved = Document::SaveAsCompletion(file);
    try {
        SetDirectories(file.Parent(), file.GetTitle());
    } catch (const zvcore::filesupport::file_exception&) {
        Trace()("the folders of a session saved as " + file.NativePath() + " stay where they are");
    }
    return saved;
}

// --- referenced documents and view state

boost::intrusive_ptr<session::SessionUIState> MultitrackDocument::GetSessionUIState() const { return mSessionUIState; }


void MultitrackDocument::InsertWaveFromSession(boost::intrusive_ptr<WaveDocument> document)
{
    if (document)
        AddReferencedDocument(document);
}

} // namespace app
