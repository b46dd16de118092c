/*
 * Carries what documents that contain other documents share: an asset whose current job decides
 * the busy state, a crash-recovery record, and signal connections to the contained documents. A
 * job started here is registered with the container's asset, passed to the referenced documents'
 * assets as an external job, and then queued. The asset's started and finished signals come back
 * here and turn into busy-state signals and, for errors or warnings, an alert. An open alert comes
 * before a job when the busy type, the description and cancelling are decided.
 */
#include "Document/ContainerDocument.h"

#include <algorithm>
#include <map>
#include <utility>

#include <boost/signals2/connection.hpp>

#include "Asset/Asset.h"
#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSignals.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PropertyListKeys.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentSignals.h"
#include "Localization/LocString.h"
#include "Recovery/CrashRecoveryManager.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/FileUtils.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"

namespace app {

namespace {

using ConnectionMap = std::map<boost::intrusive_ptr<Document>, boost::signals2::scoped_connection>;

const zvcore::debug::TraceChannel& Trace()
{
    static const zvcore::debug::TraceChannel trace("app::ContainerDocument", 1);
    return trace;
}

} // namespace

struct ContainerDocument::Impl {
    explicit Impl(boost::intrusive_ptr<Asset> asset) : asset(std::move(asset)) {}

    // Destroyed bottom up: the contained documents' connections, the asset's, then the asset.
    boost::intrusive_ptr<Asset> asset;
    // Empty until SetAutoSaveFile or a recovery record gives one; DisableCrashRecovery deletes it
    // if it lies in the recovery folder.
    zvcore::filesupport::File autoSaveFile;
    zvcore::UTF16String originalFilePath;
    boost::signals2::scoped_connection startedConnection;
    boost::signals2::scoped_connection finishedConnection;
    // Keyed by document, so one document can be disconnected alone: erasing its entry destroys the
    // scoped connection, which disconnects it.
    ConnectionMap busyConnections;
    ConnectionMap dirtyConnections;

    // Null without an asset as well as with an idle one, so code that got a job may use the asset
    // without testing it.
    Asset::JobPtr CurrentJob() const { return asset ? asset->GetCurrentProcessingJob(false) : nullptr; }
};

ContainerDocument::ContainerDocument(boost::intrusive_ptr<Asset> asset, const zvcore::UTF16String& kindName)
    : Document(kindName, kDocumentCreation_None), impl_(std::make_unique<Impl>(std::move(asset)))
{
    if (impl_->asset) {
        // The slots capture this, so their connections must not outlive the document; as scoped
        // connections in impl_ they are cut when it is destroyed.
        impl_->startedConnection = impl_->asset->GetProcessingStartedSignal().connect(
            [this](AsyncOperationPtr job, bool isProcessingJob) { OnJobProcessingStarted(std::move(job), isProcessingJob); });
        impl_->finishedConnection = impl_->asset->GetProcessingFinishedSignal().connect(
            [this](AsyncOperationPtr job, bool isProcessingJob) { OnJobProcessingFinished(std::move(job), isProcessingJob); });
    }
    // A virtual call made from here reaches this class's version and not a derived kind's, whose
    // part does not exist yet.
    FlushForCrashRecovery();
}

ContainerDocument::~ContainerDocument() = default;

boost::intrusive_ptr<Asset> ContainerDocument::GetAsset() { return impl_->asset; }

int64_t ContainerDocument::GetDuration() const { return impl_->asset ? impl_->asset->GetDuration() : 0; }

Document::BusyType ContainerDocument::GetBusyType() const
{
    // Tested first, since a finished job may have left an alert that stays until it is cleared or
    // replaced, with no job running any more.
    if (GetAlertType() != kAlertType_None)
        return kBusyType_Alert;
    if (!impl_->CurrentJob())
        return kBusyType_None;
    return impl_->asset->IsCurrentProcessingJobFromExternal() ? kBusyType_External : kBusyType_Processing;
}

bool ContainerDocument::IsBusy() const { return GetBusyType() != kBusyType_None; }

// Looks at the job alone: an open alert makes the document busy but does not keep it from closing
// or, in IsPlayable, from playing.
bool ContainerDocument::CanClose() const { return !impl_->CurrentJob(); }

bool ContainerDocument::IsPlayable() const { return impl_->asset && !impl_->CurrentJob(); }

unsigned int ContainerDocument::GetBusyProgress() const
{
    const Asset::JobPtr job = impl_->CurrentJob();
    // Without a job the answer is 100, even while an alert makes the document busy; the base class
    // answers 0.
    if (!job)
        return 100u;
    // Percent as the job reports it; a value outside 0..100 (or none at all) is not passed on.
    const float progress = job->GetProgress();
    // Asking for more than 0 also sends a NaN to 0. A progress of 42.7 gives 42, 150 gives 100 and
    // -1 gives 0.
    return progress > 0.0f ? static_cast<unsigned int>(std::min(progress, 100.0f)) : 0u;
}

bool ContainerDocument::IsBusyCancellable() const
{
    return GetAlertType() != kAlertType_None || impl_->CurrentJob();
}

void ContainerDocument::CancelBusy()
{
    if (GetAlertType() != kAlertType_None) {
        // Passes true to the alert's response function. A job running beneath the alert is left
        // alone; a further call reaches it once no alert is open.
        ClearAlert(true);
        return;
    }
    if (const Asset::JobPtr job = impl_->CurrentJob())
        hbe::AsyncQueueManager::Cancel(job);
}

zvcore::UTF16String ContainerDocument::GetBusyDescription() const
{
    if (GetAlertType() != kAlertType_None)
        return GetAlertMessage();
    const Asset::JobPtr job = impl_->CurrentJob();
    return job ? job->GetProgressDescription() : zvcore::UTF16String();
}

double ContainerDocument::GetBusyTimeLeft() const
{
    if (GetAlertType() != kAlertType_None)
        return 0.0;
    const Asset::JobPtr job = impl_->CurrentJob();
    return job ? job->GetTimeLeftInOperationInSeconds() : 0.0;
}

bool ContainerDocument::HasAudio() const { return impl_->asset && impl_->asset->HasAudio(); }

void ContainerDocument::SetDocumentReadyForClose()
{
    // Recovery ends while the document still has its history, which the base call then releases.
    DisableCrashRecovery();
    Document::SetDocumentReadyForClose();
}

void ContainerDocument::DisableCrashRecovery()
{
    Document::DisableCrashRecovery();
    const zvcore::filesupport::File& file = impl_->autoSaveFile;
    if (file.IsEmpty() || !file.Exists())
        return;
    // The path may come from a caller or a recovery record and so could name a file kept
    // elsewhere; a file outside the recovery folder is therefore left in place.
    if (CrashRecoveryManager::GetInstance().IsInRecoveryFolder(file))
        hbe::fileutils::DeleteAFile(file);
    else
        Trace()("kept the auto-save file " + file.NativePath() + ": it lies outside the recovery folder");
}

int ContainerDocument::GetPriorityForClose() { return 0; }

zvcore::filesupport::File ContainerDocument::GetAutoSaveFile() const { return impl_->autoSaveFile; }

void ContainerDocument::StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, int group)
{
    if (!operation)
        return;
    // Connected before the start, because without an asset the start cancels the operation at once
    // and a later connection could miss its end.
    if (completion)
        operation->ConnectToProcessingFinishedSignal(GuardedByDocument(completion), group);
    StartContainerAsyncOperation(std::move(operation));
}

bool ContainerDocument::SetAutoSaveFile(const zvcore::filesupport::File& file)
{
    impl_->autoSaveFile = file;
    return true;
}

void ContainerDocument::SetOriginalFilePath(const zvcore::UTF16String& path) { impl_->originalFilePath = path; }

zvcore::UTF16String ContainerDocument::GetOriginalFilePath() const { return impl_->originalFilePath; }

void ContainerDocument::StartContainerAsyncOperation(AsyncOperationPtr operation)
{
    if (!operation)
        return;
    if (!impl_->asset) {
        // Nothing would ever queue it: it ends now, as a document without an asset ends its jobs.
        operation->Cancel();
        return;
    }
    // The setup has to come first: StartDeferredAsyncOperation takes no operation and queues
    // whatever job the asset then reports as current.
    SetupDeferredAsyncOperation(operation);
    StartDeferredAsyncOperation();
}

void ContainerDocument::SetupDeferredAsyncOperation(AsyncOperationPtr operation)
{
    if (!operation || !impl_->asset)
        return;
    impl_->asset->StartNewJob(operation);
    // A job's start may tell listeners that change the list.
    const DocumentList documents = GetReferencedDocuments();
    // The contained assets take the job as external, which lets OnClipBusyStateChanged and
    // IsAnyReferencedAssetBusy tell the container's own work from a clip's.
    for (const boost::intrusive_ptr<Document>& document : documents)
        if (boost::intrusive_ptr<Asset> asset = document->GetAsset())
            asset->AddNewExternalJob(operation, false);
}

void ContainerDocument::StartDeferredAsyncOperation()
{
    const Asset::JobPtr job = impl_->CurrentJob();
    // A job that has left the not-started state is not queued again, so a repeated call does not
    // restart running work.
    if (!job || job->GetOperationStatus() != hbe::kAsyncOperationStatus_NotStarted)
        return;
    if (!hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Normal))
        Trace()("the back end refused to queue \"" + zvcore::UTF16to8(job->GetGeneralDescription()) + "\"");
}

bool ContainerDocument::IsAnyReferencedAssetBusy() const
{
    // IsBusyDirectly leaves external jobs out, so a job the container handed to these assets does
    // not count as theirs.
    for (const boost::intrusive_ptr<Document>& document : GetReferencedDocuments())
        if (document->IsBusyDirectly())
            return true;
    return false;
}

void ContainerDocument::ConnectToDocument(boost::intrusive_ptr<Document> document)
{
    if (!document)
        return;
    // Connecting twice must replace the old connections: emplace keeps an existing entry, and the
    // new scoped connection would be cut as soon as it was dropped.
    DisconnectFromDocument(document);
    if (FollowsClipBusyState())
        impl_->busyConnections.emplace(document, document->GetBusyStateChangedSignal().connect(
                                                     [this](boost::intrusive_ptr<Document> changed, bool busy) {
                                                         OnClipBusyStateChanged(std::move(changed), busy);
                                                     }));
    // The map's key holds the document for as long as the connection lives.
    Document* contained = document.get();
    impl_->dirtyConnections.emplace(
        document, document->GetDirtyStateChangedSignal().connect(
                      [this, contained](bool before, bool now) { OnClipDirtyStateChanged(before, now, contained); }));
}

void ContainerDocument::DisconnectFromDocument(boost::intrusive_ptr<Document> document)
{
    // A document that was not connected is no special case, as erasing a missing key does nothing.
    // The parameter holds its own reference, so the document outlives both map entries.
    impl_->busyConnections.erase(document);
    impl_->dirtyConnections.erase(document);
}

void ContainerDocument::OnJobProcessingStarted(AsyncOperationPtr, bool) { SendBusyStateChangedSignal(); }

void ContainerDocument::OnJobProcessingFinished(AsyncOperationPtr job, bool isProcessingJob)
{
    UpdateStatusFromAsyncOperation(job);
    // Sent for any job, before an alert is made. After an error or warning the listeners hear a
    // second signal, from CreateAlert, with the document now busy because of the alert.
    SendBusyStateChangedSignal();
    // Jobs not flagged as processing jobs, and a missing job, update the status without raising an
    // alert.
    if (!isProcessingJob || !job)
        return;
    const hbe::AsyncOperationError error = job->GetOperationError();
    if (!error.HasError() && error.GetWarningCount() == 0)
        return;
    // The error text comes first and the warnings follow under their heading. Without an error the
    // message starts with the line break: warnings a and b give "\nWarnings:\na\nb\n". One error
    // is enough to make the whole alert an error.
    zvcore::UTF16String message = error.HasError() ? error.GetErrorText() : zvcore::UTF16String();
    if (error.GetWarningCount() != 0) {
        message += u"\n" + GetLocString("$$$/app/MultitrackDocument/Warnings=Warnings:") + u"\n";
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            message += error.GetWarningText(i) + u"\n";
    }
    CreateAlert(message, error.HasError() ? kAlertType_Error : kAlertType_Warning, false);
}

void ContainerDocument::OnClipBusyStateChanged(boost::intrusive_ptr<Document> document, bool busy)
{
    // Busy only with a job from outside (the container's own, say) is not busy for the container.
    if (busy && document && document->GetBusyType() == kBusyType_External)
        busy = false;
    ClipBusyStateChanged(std::move(document), busy);
}

// The pointer arrives raw because a counted one captured in the slot would sit in the document's
// own signal and keep the document alive until disconnected.
void ContainerDocument::OnClipDirtyStateChanged(bool, bool, Document* document)
{
    ClipDirtyStateChanged(boost::intrusive_ptr<Document>(document));
}

void ContainerDocument::SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const
{
    // Cleared first so no key of an earlier record survives. Except for the untitled name, each
    // value written below is required when SerializeInAfterRecoveryFromCrash reads the record
    // back.
    list.Clear();
    list.SetValue(kRecoveryKey_UniqueID, GetUniqueDocID().AsString());
    list.SetValue(kRecoveryKey_AutoSaveFile, impl_->autoSaveFile.FullPath());
    list.SetValue(kRecoveryKey_DirtyState, IsDirty(kDirtyState_Any));
    const boost::intrusive_ptr<AssetSpecifier> specifier = impl_->asset ? impl_->asset->GetAssetSpecifier() : nullptr;
    AddAssetSpecifierToRecoveryData(specifier, list);
    list.SetValue(kRecoveryKey_OriginalFilePath, impl_->originalFilePath);
    // An asset without a path has no file to be named after, so its display name is recorded as
    // well.
    if (impl_->asset && !(specifier && specifier->HasPath()))
        list.SetValue(kRecoveryKey_UntitledName, impl_->asset->GetDisplayName(false));
}

void ContainerDocument::TakeUntitledName(const zvcore::UTF16String&) {}

void ContainerDocument::SerializeInAfterRecoveryFromCrash(const zvcore::proplist::PropList& list)
{
    zvcore::UTF16String id, autoSavePath, originalPath;
    bool dirty = false;
    // Everything required is read before anything is applied, so an incomplete record leaves the
    // document as it was.
    const bool read = list.GetValue(kRecoveryKey_UniqueID, id) && list.GetValue(kRecoveryKey_AutoSaveFile, autoSavePath) &&
                      list.GetValue(kRecoveryKey_DirtyState, dirty);
    const boost::intrusive_ptr<AssetSpecifier> specifier = GetAssetSpecifierFromRecoveryData(list);
    if (!read || !specifier || !GetOriginalFilePathFromRecoveryData(list, originalPath)) {
        Trace()("an incomplete recovery record is ignored");
        return;
    }
    zvcore::utility::Guid uniqueID;
    // An empty or unparsable ID keeps the one the document was given at construction.
    if (!id.empty() && zvcore::utility::Guid::StringToGUID(std::u16string_view(id), uniqueID))
        SetUniqueDocID(uniqueID);
    // A path for which the manager already finds a document is not adopted, which keeps two
    // documents from claiming one auto-save file.
    if (!autoSavePath.empty() && !DocumentManager::Get().FindDocument(autoSavePath))
        SetAutoSaveFile(zvcore::filesupport::File(autoSavePath));
    if (dirty)
        SetDocumentExplicitlyDirty();
    if (impl_->asset)
        if (boost::intrusive_ptr<AssetSpecifier> own = impl_->asset->GetAssetSpecifier()) {
            own->SetPath(specifier->GetPath());
            own->SetPlioxHandlerID(specifier->GetPlioxHandlerID());
            own->SetPrivateSettings(specifier->GetPrivateSettings());
            zvcore::UTF16String name;
            // Asked after SetPath, so it judges the recovered path: the recorded name is used for
            // a document that has no file.
            if (!own->HasPath() && list.GetValue(kRecoveryKey_UntitledName, name) && !name.empty())
                TakeUntitledName(name);
        }
    impl_->originalFilePath = originalPath;
    // Comes last so that the new record holds the recovered values; a flush further up would
    // record a half-restored document.
    FlushForCrashRecovery();
}

} // namespace app
