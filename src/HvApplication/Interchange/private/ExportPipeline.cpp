// The export's stages: the start, the wait for referenced saves, the six stages of file work with
// the handlers that hear their ends, the hand-off to the export operation and the clean-up.

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Interchange/ExportToOMFHelper.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/StretchParameters.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

constexpr ApplicationSettings::SettingsFileSpecifier kSettingsFile = ApplicationSettings::ApplicationSettingsFile;
// What FindNewFileID gives for a file without a version. ReadOrder uses the same number by
// default, which sorts such files behind the rest.
constexpr uint32_t kNoFile = 0xFFFFFFFF;
// The groups the stages' ends are heard in.
constexpr int kStageGroup = 70;
constexpr int kConversionGroup = 71;
constexpr int kExportGroup = 50;

/// The record's bit depth for a sample type; 0 for one it has no depth for.
uint32_t BitDepthOfSampleType(pliox::AudioSampleType type)
{
    switch (type) {
    case pliox::kAudioSampleType_8Bit: return 8;
    case pliox::kAudioSampleType_16Bit: return 16;
    case pliox::kAudioSampleType_24Bit: return 24;
    case pliox::kAudioSampleType_32BitFloat: return 32;
    default: return 0;
    }
}

hbe::AudioFormat FormatOf(const WaveDocument& document)
{
    hbe::AudioFormat format;
    document.GetAudioFormat(format);
    return format;
}

boost::intrusive_ptr<AssetSpecifier> SpecifierOf(const WaveDocument& document)
{
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    return asset ? asset->GetAssetSpecifier() : nullptr;
}

// Empty when the document has no asset or the asset no specifier; callers must expect that before
// they touch the disk.
zvcore::UTF16String PathOf(const WaveDocument& document)
{
    const boost::intrusive_ptr<AssetSpecifier> specifier = SpecifierOf(document);
    return specifier ? specifier->GetPath() : zvcore::UTF16String();
}

zvcore::UTF16String FolderOf(const zvcore::UTF16String& path)
{
    return path.empty() ? zvcore::UTF16String() : zvcore::filesupport::File(path).Parent().FullPath();
}

/// The file's content and its folder's entry on the disk.
bool FlushToDisk(const zvcore::UTF16String& path)
{
    // A read-only descriptor is enough: fdatasync writes out the file's pending data whichever
    // descriptor wrote it.
    const zvcore::filesupport::File file(path);
    const int fd = ::open(file.NativePath().c_str(), O_RDONLY | O_CLOEXEC);
    bool flushed = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    // The folder is synced only once the content got through, so true stands for both. Without
    // this step a power loss could leave the data written but no name leading to it.
    const int folder = flushed ? ::open(file.Parent().NativePath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    flushed = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return flushed;
}

// A clip can carry a stretch record whose parameters leave the audio as it is; such a clip needs
// no rendering and keeps its file.
bool HasAudibleStretch(const session::ClipInfo& clip)
{
    return clip.stretch && clip.stretch->parameters.IsAudioAffected();
}

} // namespace

// --- the start

void ExportToOMFHelper::ApplyExportSettingsToRecord(session::SessionInfo& record) const
{
    record.bitDepth = BitDepthOfSampleType(mTargetSampleType);
    record.masterChannels = zvmediatypes::CreateStereoChannelLayout();
    // Set when the session is to embed its audio, that is, when separate files were not asked for.
    record.reservedFlag = !mSeparateFiles;
}

void ExportToOMFHelper::OMFExportCheckAndConform(boost::intrusive_ptr<session::SessionInfo> record,
                                                 const zvcore::UTF16String& exportFolder)
{
    mSessionInfo = std::move(record);
    if (!mSessionInfo)
        return;
    mOutcome = Outcome::kRunning;
    ApplyExportSettingsToRecord(*mSessionInfo);
    // One spelling of the folder, so that a file's folder compares equal to it.
    mExportFolder = zvcore::filesupport::Dir(exportFolder).FullPath();
    ApplicationSettings& settings = ApplicationSettings::Get();
    // The old value has to be read before the write below, because mSavedPeakFilePreference is all
    // there is to restore from. The flag set afterwards records that a restore is due.
    settings.GetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, mSavedPeakFilePreference, kSettingsFile);
    settings.SetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, false, this, kSettingsFile);
    mPeakFilePreferenceChanged = true;
    if (!mMultitrackDocument) {
        Fail(GetLocString("$$$/app/ExportToOMFHelper/NoSession=There is no session to export."));
        return;
    }
    CheckAndTrimOverlappedClips();
    // With saves still pending nothing starts here: the callback of the last save rebuilds the
    // record and starts stage 1 itself. If all saves ended before this call, the count is already
    // 0 and stage 1 starts at once on the caller's record.
    if (mPendingSaves == 0)
        ChannelMapAllAssetsToClipFormat(false);
}

void ExportToOMFHelper::SetReferencedFilesBeingSaved(ReferencedSaves saves)
{
    // Each connected callback holds this counted reference, so the helper outlives the caller's
    // own pointer for as long as a save can still report.
    const HelperPtr self(this);
    for (const auto& [document, save] : saves) {
        if (!save)
            continue;
        // Only a save that accepted the connection is counted. One that refused will not call
        // back, and counting it would keep the export waiting for good.
        if (save->ConnectToProcessingFinishedSignal(
                [self](OperationPtr finished) { ReferencedFileSaveCallback(finished, self); }, kStageGroup))
            ++mPendingSaves;
    }
}

// Runs once for each connected save, in whatever order they end. Each call lowers the count; the
// one that finds it at 0 while the export is running rebuilds the record and starts stage 1. With
// three saves, the first two calls return at the count test and the third goes on.
void ExportToOMFHelper::ReferencedFileSaveCallback(const OperationPtr& operation, const HelperPtr& helper)
{
    if (!helper)
        return;
    if (helper->mPendingSaves > 0)
        --helper->mPendingSaves;
    if (!helper->mExportOperation || !helper->mMultitrackDocument)
        return;
    // Saves matter only until the export operation starts. A late callback must not replace a
    // record that operation is already working from.
    if (helper->mExportOperation->GetOperationStatus() != hbe::kAsyncOperationStatus_NotStarted)
        return;
    // Tested before the count, so one cancelled save ends the export without waiting for the
    // others.
    if (operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled) {
        helper->CancelAndRemoveFiles();
        return;
    }
    if (helper->mPendingSaves > 0 || helper->mOutcome != Outcome::kRunning)
        return;
    // The documents are saved: the record is made again from the session as it is now.
    const boost::intrusive_ptr<session::SessionInfo> record(new session::SessionInfo);
    const hsdk::InterfacePtr<hses::IEditSession> edit = CreateEditSession(record, {});
    // The guard skips its callback silently when the session has been closed, so this flag is the
    // only sign that the record was filled. The callback captures locals by reference, which holds
    // because it is called right here, before they go out of scope.
    bool reached = false;
    const Document::AsyncCompletion rebuild = helper->mMultitrackDocument->GuardedByDocument(
        [&](OperationPtr) {
            reached = true;
            helper->mMultitrackDocument->GetSessionInfo(record, edit, false, true, false);
        });
    rebuild(operation);
    if (!reached) {
        helper->Fail(GetLocString("$$$/app/ExportToOMFHelper/SessionClosed=The session was closed during the export."));
        return;
    }
    helper->mSessionInfo = record;
    // The record is a new one, so the settings written into the first record are not in it and
    // have to be applied again.
    helper->ApplyExportSettingsToRecord(*record);
    // The rebuilt record overlaps as the session does: it is trimmed like the first.
    helper->CheckAndTrimOverlappedClips();
    // The operation must hold the same record the stages are about to edit, not the one that was
    // just replaced.
    if (auto* exporter = dynamic_cast<ExportMultitrackOperation*>(helper->mExportOperation.get()))
        exporter->SetSessionInfo(record);
    helper->ChannelMapAllAssetsToClipFormat(false);
}

// --- running a stage

void ExportToOMFHelper::ConnectFinished(const OperationPtr& operation, const StageHandler& handler, int group)
{
    // Reference and handler are copied into the callback, since the operation ends long after this
    // call has returned.
    const HelperPtr self(this);
    operation->ConnectToProcessingFinishedSignal(
        [self, handler](OperationPtr finished) {
            // The guarded callback does nothing but raise the flag: the question is only whether
            // the session is still open. With no session set, the empty completion is not called
            // and the flag stays false, which counts as closed.
            bool reached = false;
            const Document::AsyncCompletion guarded =
                self->mMultitrackDocument
                    ? self->mMultitrackDocument->GuardedByDocument([&](OperationPtr) { reached = true; })
                    : Document::AsyncCompletion();
            if (guarded)
                guarded(finished);
            if (!reached) {
                // An export that has already ended keeps its outcome and error text; only a
                // running one is turned into a failure by the closed session.
                if (self->mOutcome == Outcome::kRunning)
                    self->Fail(GetLocString(
                        "$$$/app/ExportToOMFHelper/SessionClosed=The session was closed during the export."));
                return;
            }
            // The handler hears every kind of end, completed, cancelled or failed, and has to look
            // at the status itself before it goes on.
            handler(finished, self);
        },
        group);
}

// After a false return no end will be heard, so the caller must take the next step itself, as
// stages 1, 2, 3 and 5 do. Stage 6 passes `always`, because the end of its job, even an empty one,
// is what leads to the hand-off.
bool ExportToOMFHelper::StartStageOperations(const StageHandler& handler, int group, bool always)
{
    // Files that read the same audio run side by side (each range of a session file is read
    // once while the files of its channels and of its neighbours take it); the rest as made.
    std::vector<std::pair<ReadOrder, OperationPtr>> ordered;
    ordered.reserve(mPendingConversions.size());
    for (const auto& [document, operation] : mPendingConversions) {
        const auto order = mReadOrders.find(document);
        ordered.emplace_back(order == mReadOrders.end() ? ReadOrder() : order->second, operation);
    }
    // Emptied before the job starts, so that the next stage queues its operations into an empty
    // list and none is run twice.
    mPendingConversions.clear();
    // The sort looks at the key alone and is stable, so files with equal keys keep the order they
    // were made in. Example: keys (3, 0, 1), none, (3, 0, 0), (2, 500, 0) run as (2, 500, 0), (3,
    // 0, 0), (3, 0, 1), none.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OperationPtr> operations;
    operations.reserve(ordered.size());
    for (auto& [order, operation] : ordered)
        operations.push_back(std::move(operation));
    if (operations.empty() && !always)
        return false;
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> stage(new hbe::MultiAsyncOperation(
        GetLocString("$$$/app/MultitrackDocument/ExportOMFProgress=Generating audio files for OMF export"),
        GetLocString("$$$/app/MultitrackDocument/ExportOMFDescription=Create OMF compatible session"), operations));
    // Connected before the job is started, so that even a job that ends at once is heard.
    ConnectFinished(stage, handler, group);
    stage->UseOwnDescription(true);
    // Each child makes one file of its own; the stage's handler reads them all after the last. The
    // files are made as many at once as there are processors.
    stage->SetChildrenIndependent(true);
    // The order of the list decides which files start near each other, not which ends first.
    // Nothing after the stage may rely on the order in which files were finished.
    stage->SetConcurrency(hbe::MultiAsyncOperation::kEveryProcessor);
    mMultitrackDocument->StartMultitrackAsyncOperation(stage);
    return true;
}

bool ExportToOMFHelper::StageCompleted(const OperationPtr& operation)
{
    // Once the export has ended, a stage that finishes late must neither start the next one nor
    // replace the outcome.
    if (mOutcome != Outcome::kRunning)
        return false;
    // A missing operation counts as failed. Handlers that are also called directly for a stage
    // without work therefore test for null before they come here.
    const int status = operation ? operation->GetOperationStatus() : hbe::kAsyncOperationStatus_Failed;
    if (status == hbe::kAsyncOperationStatus_Cancelled) {
        CancelAndRemoveFiles();
        return false;
    }
    if (status != hbe::kAsyncOperationStatus_Completed) {
        // A file that was not written cannot be exported: the export would reference it empty.
        zvcore::UTF16String why = operation ? operation->GetOperationError().GetErrorText() : zvcore::UTF16String();
        if (why.empty())
            why = GetLocString("$$$/app/ExportToOMFHelper/FileNotMade=An audio file for the export could not be made.");
        Fail(why);
        return false;
    }
    // Only now that the job is over: its operations may have been reading the files of documents
    // that clips were moved away from.
    RemoveUnusedFiles();
    return true;
}

void ExportToOMFHelper::PointClipAtNewFile(session::ClipInfo& clip, const DocumentPtr& document)
{
    const uint32_t id = mNextFileId;
    mFileDocuments[id] = document;
    mDocumentIds[document] = id;
    // The clip's identifier changes last, because the decrement needs the old one. Example: a clip
    // on file 3 with mNextFileId at 8 ends on file 8; the count of 8 goes up, that of 3 goes down,
    // and the next new file is 9.
    IncNewFileRefCount(id);
    DecNewFileRefCount(clip.fileId);
    clip.fileId = id;
    ++mNextFileId;
}

// --- stages 1 and 5

void ExportToOMFHelper::RegisterSessionFiles()
{
    uint32_t largest = 0;
    DocumentManager& manager = DocumentManager::Get();
    for (const boost::intrusive_ptr<session::WaveFileInfo>& file : mSessionInfo->files) {
        if (!file)
            continue;
        // Files that are not open count too, so that no new file takes a number the record already
        // uses. Example: files 2, 5 and 9, with 9 not open, make 10 the first new number.
        largest = std::max(largest, file->fileId);
        const boost::intrusive_ptr<Document> open = manager.FindDocument(file->path);
        const DocumentPtr document(dynamic_cast<WaveDocument*>(open.get()));
        // A file that is not open as a wave document gets no entry. The clip passes skip its
        // clips, and stage 2 fails the export when one of them lies on a track of 1, 2 or 6
        // channels.
        if (!document || !document->GetAsset())
            continue;
        mFileDocuments[file->fileId] = document;
        mDocumentIds[document] = file->fileId;
        mUsedFileNames.insert(document->GetAsset()->GetDisplayName(true));
    }
    // A largest identifier of all ones leaves no number for a new file: they wrap to 0 and up.
    mNextFileId = mSessionInfo->files.empty() ? 1 : largest + 1;
}

void ExportToOMFHelper::ChannelMapAllAssetsToClipFormat(bool secondPass)
{
    // Done on the first pass. By the second the map also holds the documents of the stages
    // between, and registering again would set mNextFileId back to numbers they already have.
    if (mFileDocuments.empty())
        RegisterSessionFiles();
    for (const boost::intrusive_ptr<session::AudioTrackInfo>& track : mSessionInfo->audioTracks) {
        if (!track)
            continue;
        for (const boost::intrusive_ptr<session::ClipInfo>& clip : track->clips) {
            if (!clip)
                continue;
            const auto found = mFileDocuments.find(clip->fileId);
            if (found == mFileDocuments.end() || !found->second)
                continue;
            const DocumentPtr document = found->second;
            // This call edits the clip as well as measuring it: the duration may shrink, and in
            // the second pass the source offset and keyframes move onto the selection and the
            // channel map is emptied. It must run once per clip and pass, and the map for the new
            // file has to come from the range, not from the clip.
            const ClipRange range =
                GetClipRange(*clip, document->GetDuration(), uint32_t(FormatOf(*document).GetChannelCount()), secondPass);
            if (!range.needsOwnFile)
                continue;
            // Loops are filled in only in the second pass; in the first a looped clip still needs
            // its file from the beginning at full length.
            if (const DocumentPtr made = CreateNewSelectionDoc(document, range.channelMap, range.start, range.length,
                                                               secondPass && clip->looping, secondPass))
                PointClipAtNewFile(*clip, made);
        }
    }
    const StageHandler handler = [secondPass](const OperationPtr& operation, const HelperPtr& helper) {
        OnConformToClipChannelsProcessComplete(operation, helper, secondPass);
    };
    if (StartStageOperations(handler, kStageGroup, false))
        return;
    if (secondPass)
        ConvertSampleTypeForAssets();
    else
        ChannelMapAllAssetsToTrackFormat();
}

void ExportToOMFHelper::OnConformToClipChannelsProcessComplete(const OperationPtr& operation, const HelperPtr& helper,
                                                               bool secondPass)
{
    if (!helper->StageCompleted(operation))
        return;
    if (secondPass)
        helper->ConvertSampleTypeForAssets();
    else
        helper->ChannelMapAllAssetsToTrackFormat();
}

// --- stage 2

void ExportToOMFHelper::ChannelMapAllAssetsToTrackFormat()
{
    for (const boost::intrusive_ptr<session::AudioTrackInfo>& track : mSessionInfo->audioTracks) {
        if (!track)
            continue;
        // Files are collected by the channel count of the tracks that use them. A file used on a
        // mono and on a stereo track lands in both sets and gets a version for each. A track of
        // another count, 4 for instance, asks for no version.
        std::set<uint32_t>* files = nullptr;
        switch (track->audio.channelCount) {
        case 1: files = &mMonoTrackFiles; break;
        case 2: files = &mStereoTrackFiles; break;
        case 6: files = &mSurroundTrackFiles; break;
        default: continue;
        }
        for (const boost::intrusive_ptr<session::ClipInfo>& clip : track->clips)
            if (clip)
                files->insert(clip->fileId);
    }

    struct Format {
        uint32_t channels;
        const std::set<uint32_t>* files;
        VersionMap* versions;
    };
    const Format formats[] = {{1, &mMonoTrackFiles, &mMonoVersions},
                              {2, &mStereoTrackFiles, &mStereoVersions},
                              {6, &mSurroundTrackFiles, &mSurroundVersions}};
    // Versions made here join the map; their identifiers are in none of the sets, so they make
    // no versions of their own.
    for (auto entry = mFileDocuments.begin(); entry != mFileDocuments.end(); ++entry) {
        const uint32_t id = entry->first;
        const DocumentPtr document = entry->second;
        if (!document)
            continue;
        const uint32_t channels = uint32_t(FormatOf(*document).GetChannelCount());
        for (const Format& format : formats) {
            if (!format.files->count(id))
                continue;
            // A file that already has the right count is its own version. Example: stereo file 4
            // lies on a mono and a stereo track and mNextFileId is 9. Its mono version is a new
            // document numbered 9, its stereo version is the document of 4 itself, so clips on the
            // stereo track keep 4.
            DocumentPtr version = document;
            if (channels != format.channels) {
                version = CreateNewChannelsDoc(document, format.channels);
                // Without an entry FindNewFileID finds no version for this file, and the clips
                // that need one are noticed as lost below.
                if (!version)
                    continue;
                // Numbered here without touching the reference counts: several clips may move to
                // this version, and each is counted when it does so in the loop below.
                mDocumentIds[version] = mNextFileId;
                mFileDocuments[mNextFileId] = version;
                ++mNextFileId;
            }
            (*format.versions)[id] = version;
        }
    }

    bool lost = false;
    for (const boost::intrusive_ptr<session::AudioTrackInfo>& track : mSessionInfo->audioTracks) {
        if (!track)
            continue;
        const uint32_t channels = track->audio.channelCount;
        const VersionMap* versions = channels == 1   ? &mMonoVersions
                                     : channels == 2 ? &mStereoVersions
                                     : channels == 6 ? &mSurroundVersions
                                                     : nullptr;
        for (const boost::intrusive_ptr<session::ClipInfo>& clip : track->clips) {
            if (!clip)
                continue;
            if (versions) {
                const uint32_t id = FindNewFileID(clip->fileId, *versions);
                if (id != clip->fileId) {
                    // The counts move only when the clip really changes files; a clip whose file
                    // is its own version keeps the count it has.
                    DecNewFileRefCount(clip->fileId);
                    if (id != kNoFile)
                        IncNewFileRefCount(id);
                    clip->fileId = id;
                }
                lost = lost || id == kNoFile;
            }
            // Stage 1 wrote the file in the clip's channel order, so a map left here would be
            // applied a second time: one that swaps channels 0 and 1 would swap them back.
            clip->channelMap.clear();
        }
    }
    // A clip left without a file would reach the export pointing at nothing.
    if (lost) {
        // Ends the export before the job is started, so none of the queued channel versions is
        // written for it.
        Fail(GetLocString("$$$/app/ExportToOMFHelper/NoVersion=A clip's audio file is not open or could not be made "
                          "in its track's channels."));
        return;
    }

    if (!StartStageOperations(&ExportToOMFHelper::OnConformToTrackChannelsProcessComplete, kStageGroup, false))
        OnConformToTrackChannelsProcessComplete(nullptr, HelperPtr(this));
}

void ExportToOMFHelper::OnConformToTrackChannelsProcessComplete(const OperationPtr& operation, const HelperPtr& helper)
{
    // Null means that the stage had nothing to do and was called straight through, which is a
    // success and not the failure StageCompleted would make of it.
    if (operation && !helper->StageCompleted(operation))
        return;
    helper->RenderStretchedAssets();
}

// --- stages 3 and 4

void ExportToOMFHelper::RenderStretchedAssets()
{
    for (const boost::intrusive_ptr<session::AudioTrackInfo>& track : mSessionInfo->audioTracks) {
        if (!track)
            continue;
        for (const boost::intrusive_ptr<session::ClipInfo>& clip : track->clips) {
            if (!clip || !HasAudibleStretch(*clip))
                continue;
            const auto found = mFileDocuments.find(clip->fileId);
            if (found == mFileDocuments.end() || !found->second)
                continue;
            // The rendering is made from the whole file, as only the source and the stretch
            // parameters are passed. The part the clip needs is cut from it later, in the second
            // clip pass.
            if (const DocumentPtr made = CreateNewStretchedDoc(found->second, clip->stretch->parameters))
                PointClipAtNewFile(*clip, made);
        }
    }
    if (!StartStageOperations(&ExportToOMFHelper::OnStretchDocumentsProcessComplete, kStageGroup, false))
        OnStretchDocumentsProcessComplete(nullptr, HelperPtr(this));
}

void ExportToOMFHelper::OnStretchDocumentsProcessComplete(const OperationPtr& operation, const HelperPtr& helper)
{
    if (operation && !helper->StageCompleted(operation))
        return;
    // The split comes after the stretch, so a file is rendered with its channels together. It
    // comes before the second clip pass, so that the ranges are cut for the clips of the new mono
    // tracks and not for those of the tracks they replace.
    helper->ConformToMonoTracks();
    helper->ChannelMapAllAssetsToClipFormat(true);
}

// --- stage 6 and the hand-off

void ExportToOMFHelper::ConvertSampleTypeForAssets()
{
    // This has to follow the second clip pass, which measures clips and handles in samples at the
    // session's rate. Afterwards the record's own rate is the target, which is why it is read from
    // there.
    ConvertRecordToTargetRate();
    const uint32_t targetRate = mSessionInfo->sampleRate;

    // The set drops repeats while the vector keeps the order of tracks and clips; going through
    // the set alone would order the documents by address.
    std::vector<DocumentPtr> used;
    std::set<DocumentPtr> seen;
    for (const boost::intrusive_ptr<session::AudioTrackInfo>& track : mSessionInfo->audioTracks) {
        if (!track)
            continue;
        for (const boost::intrusive_ptr<session::ClipInfo>& clip : track->clips) {
            if (!clip)
                continue;
            const auto found = mFileDocuments.find(clip->fileId);
            if (found == mFileDocuments.end() || !found->second)
                continue;
            DocumentPtr document = found->second;
            if (clip->looping) {
                // The loop was filled in when the file was written: the file, not the document's
                // audio, holds it.
                const boost::intrusive_ptr<AssetSpecifier> specifier = SpecifierOf(*document);
                const DocumentPtr reopened =
                    specifier ? DocumentUtils::OpenWaveDocument(new AssetSpecifier(*specifier), false) : nullptr;
                if (reopened) {
                    // The reopened document takes over the clip's identifier, so the clip itself
                    // needs no change, and it is listed here so that it is closed when the export
                    // ends.
                    mMadeDocuments.push_back(reopened);
                    mFileDocuments[clip->fileId] = reopened;
                    mDocumentIds[reopened] = clip->fileId;
                    document = reopened;
                }
            }
            if (seen.insert(document).second)
                used.push_back(document);
        }
    }

    mFinalDocuments.clear();
    // A document whose write was put off is final itself only when it is not converted: then
    // its file is written now, durably, in this stage.
    bool unwritten = false;
    const auto keepAsFinal = [&](const DocumentPtr& document) {
        mFinalDocuments.insert(document);
        if (!mDeferredDocuments.count(document))
            return;
        if (const OperationPtr write = CreateDeferredWrite(document))
            AddPendingConversion(document, write);
        else
            unwritten = true;
    };
    for (const DocumentPtr& document : used) {
        const hbe::AudioFormat format = FormatOf(*document);
        // All four must match. A file with the target rate, sample type and container that lies
        // outside the export folder still gets a new file.
        const bool unchanged = uint32_t(format.GetSampleRate()) == targetRate &&
                               format.GetSampleType() == mTargetSampleType && ContainerMatches(document) &&
                               FolderOf(PathOf(*document)) == mExportFolder;
        if (unchanged) {
            keepAsFinal(document);
            continue;
        }
        const DocumentPtr converted = CreateNewSampleRateDoc(document, targetRate);
        if (!converted) {
            keepAsFinal(document);
            continue;
        }
        // The converted document takes over its source's number, so the clips follow without being
        // touched: a clip on file 12 still says 12 and now plays the converted file.
        if (const auto id = mDocumentIds.find(document); id != mDocumentIds.end()) {
            const uint32_t fileId = id->second;
            mDocumentIds[converted] = fileId;
            mFileDocuments[fileId] = converted;
        }
        // The place in the session file is passed on as well, so that StartStageOperations can
        // still put files cut from the same audio next to each other.
        if (const auto order = mReadOrders.find(document); order != mReadOrders.end())
            mReadOrders[converted] = order->second;
        mFinalDocuments.insert(converted);
    }
    // The others are converted from their sources' audio: their own files are never made.
    mDeferredDocuments.clear();
    // The exported session would name a file that does not exist, so the export ends before the
    // job starts.
    if (unwritten) {
        Fail(GetLocString("$$$/app/ExportToOMFHelper/FileNotMade=An audio file for the export could not be made."));
        return;
    }
    if (!FlushInterimFinalDocuments())
        return;
    // Started even when no file needs work: the end of this job is what builds the file list and
    // hands the record over.
    StartStageOperations(&ExportToOMFHelper::OnOMFConformSampleRateAndSampleTypeProcessComplete, kConversionGroup, true);
}

bool ExportToOMFHelper::FlushInterimFinalDocuments()
{
    zvcore::UTF16String unflushed;
    for (const DocumentPtr& document : mFinalDocuments) {
        const zvcore::UTF16String path = document ? PathOf(*document) : zvcore::UTF16String();
        if (!mInterimFiles.count(path))
            continue;
        if (!FlushToDisk(path)) {
            // The first failure ends the loop, as one file that is not on the disk is enough to
            // fail the export; its path goes into the message.
            unflushed = path;
            break;
        }
        // Taken out once flushed, so a second document on the same path does not flush it again.
        mInterimFiles.erase(path);
    }
    if (unflushed.empty())
        return true;
    zvcore::UTF16String why =
        GetLocString("$$$/app/ExportToOMFHelper/NotFlushed=The file \"^0\" could not be written to the disk.");
    // "^0" marks where the path goes in the localized text; a text without the mark is shown as it
    // is.
    if (const size_t at = why.find(u"^0"); at != zvcore::UTF16String::npos)
        why.replace(at, 2, unflushed);
    Fail(why);
    return false;
}

void ExportToOMFHelper::OnOMFConformSampleRateAndSampleTypeProcessComplete(const OperationPtr& operation,
                                                                           const HelperPtr& helper)
{
    if (!helper->StageCompleted(operation))
        return;
    session::SessionInfo& record = *helper->mSessionInfo;
    // The list is built anew from the final documents, so session files that were replaced and
    // files of the stages between drop out of it. Clips find their entry by the identifier, which
    // the conversions carried over.
    record.files.clear();
    for (const DocumentPtr& document : helper->mFinalDocuments) {
        const boost::intrusive_ptr<session::WaveFileInfo> file(new session::WaveFileInfo);
        const auto id = helper->mDocumentIds.find(document);
        file->fileId = id == helper->mDocumentIds.end() ? 0 : id->second;
        file->path = PathOf(*document);
        file->duration = document->GetWaveAsset() ? document->GetWaveAsset()->GetDuration() : 0;
        record.files.push_back(file);
    }
    // By identifier: the files were made several at once, and their documents lie anywhere.
    std::stable_sort(record.files.begin(), record.files.end(),
                     [](const auto& a, const auto& b) { return a->fileId < b->fileId; });
    helper->mDocumentIds.clear();
    auto* exporter = dynamic_cast<ExportMultitrackOperation*>(helper->mExportOperation.get());
    if (!exporter) {
        // Nothing writes the session: the files stay as made, the export has nothing more to do.
        helper->mOutcome = Outcome::kExported;
        helper->Finish();
        return;
    }
    // A negative start is raised to 0; other values pass unchanged.
    if (record.state.smpteStart < 0)
        record.state.smpteStart = 0;
    exporter->SetSessionInfo(helper->mSessionInfo);
    helper->ConnectFinished(helper->mExportOperation, &ExportToOMFHelper::OnOMFExportProcessComplete, kExportGroup);
    helper->mMultitrackDocument->StartMultitrackAsyncOperation(helper->mExportOperation);
}

void ExportToOMFHelper::OnOMFExportProcessComplete(const OperationPtr& operation, const HelperPtr& helper)
{
    const int status = operation ? operation->GetOperationStatus() : hbe::kAsyncOperationStatus_Failed;
    if (status == hbe::kAsyncOperationStatus_Cancelled) {
        helper->CancelAndRemoveFiles();
        return;
    }
    if (status != hbe::kAsyncOperationStatus_Completed) {
        // No session was written: the files made for it are of no use.
        const zvcore::UTF16String why = operation ? operation->GetOperationError().GetErrorText() : zvcore::UTF16String();
        helper->Fail(why.empty() ? GetLocString("$$$/app/ExportToOMFHelper/NotWritten=The OMF session was not written.")
                                 : why);
        return;
    }
    helper->RestorePeakFilePreference();
    std::set<zvcore::UTF16String> finalFiles;
    for (const DocumentPtr& document : helper->mFinalDocuments)
        finalFiles.insert(PathOf(*document));
    // Embedded files were only the export's: the session holds their audio now.
    const zvcore::UTF16String temporaryFolder =
        helper->mSeparateFiles ? zvcore::UTF16String() : zvcore::filesupport::Dir(helper->GetTemporaryFolder()).FullPath();
    // False for separate files, where the folder was left empty above. Also false when the
    // temporary folder is the export folder, since a file's folder then no longer tells whether it
    // was meant to be dropped.
    const bool dropEmbedded = !temporaryFolder.empty() && temporaryFolder != helper->mExportFolder;
    for (const DocumentPtr& document : helper->mCreatedDocuments) {
        const zvcore::UTF16String path = PathOf(*document);
        // Compared by path and not by document, because two documents can stand for one file: for
        // a looped clip the reopened document may be the final one while the document made earlier
        // is in this set. Going by document would delete a file the session uses.
        const bool isFinal = finalFiles.count(path) > 0;
        if (isFinal && !(dropEmbedded && FolderOf(path) == temporaryFolder))
            continue;
        if (!path.empty()) {
            const zvcore::filesupport::File file(path);
            // The session is already written, so a file that cannot be deleted is left behind
            // without failing the export, and the loop goes on to the next.
            try {
                if (file.Exists())
                    file.Delete();
            } catch (const zvcore::filesupport::file_exception&) {
            }
        }
    }
    // The files that remain belong to the exported session now; with the set empty, no later
    // clean-up can take them for the helper's to delete.
    helper->mCreatedDocuments.clear();
    helper->mFinalDocuments.clear();
    helper->mOutcome = Outcome::kExported;
    helper->Finish();
}

} // namespace app
