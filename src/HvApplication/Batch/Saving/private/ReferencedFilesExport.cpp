/*
 * Gathers the files a multitrack session uses into one folder, as a chain of asynchronous
 * operations that copy or re-export them. Both chain builders create the folder, have
 * ExportReferencedFiles turn the documents into result records holding an operation or a message,
 * and wrap the operations in one chain. One builder also re-points a clone of the session record
 * at the new files and puts the session export last. A shared context carries the folder, the
 * claimed names and the files made so far, and the chain's finish handler uses it either to
 * release the claims or to delete what was made.
 */
#include "Batch/Saving/ReferencedFilesExport.h"

#include <algorithm>
#include <map>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Batch/Saving/BatchExport.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Saving/private/BatchPaths.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "SessionRecords/SessionUIState.h"
#include "Metadata/Metadata.h"
#include "Wave/WaveDocument.h"
#include "hbe/CopyFileOnDiskOperation.h"
#include "hbe/FileUtils.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PathUtils.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hmc/MediaSourceType.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app::session {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;
using DocumentPtr = boost::intrusive_ptr<Document>;

constexpr const char* kFolderNameAppend = "$$$/app/session/export/FolderNameAppend=_CopiedFiles";
constexpr const char* kReadOnlyFolder =
    "$$$/app/session/export/ReadOnlyFolder=Unable to create the folder to save associated files.";
constexpr const char* kCopyFileProgress = "$$$/app/session/export/CopyFileProgress=Copying File...";
constexpr const char* kCopyFileDescription = "$$$/app/session/export/CopyFileDescription=File Copy";
// WithName puts the path of the file in place of @0, here and in the message below.
constexpr const char* kNoFileRecord =
    "$$$/app/session/export/NoFileRecord=The file @0 is not part of the session, so it cannot be collected.";
constexpr const char* kNoNeededArea =
    "$$$/app/session/export/NoNeededArea=The part of the file @0 that the session uses could not be found.";

// Yields an empty path when the document, its asset or the asset's specifier is null. Callers rely
// on that: an empty path stands for a document with no file to copy, skip or re-point.
UTF16String PathOf(const DocumentPtr& document)
{
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    return specifier ? specifier->GetPath() : UTF16String();
}

UTF16String WithName(const char* key, const UTF16String& name)
{
    const UTF16String values[] = {name};
    return zvcore::utility::ReplaceInString(GetLocString(key), values, 1);
}

/// Appends each message not yet in `error`, one a line.
void CollectMessages(const std::vector<exporter::WaveExportOperationSettings>& results, UTF16String* error)
{
    // A null `error` means the caller wants no text. Otherwise messages are added behind what the
    // string already holds, so several files failing with the same message give one line.
    if (!error)
        return;
    for (const exporter::WaveExportOperationSettings& record : results) {
        if (record.message.empty() || error->find(record.message) != UTF16String::npos)
            continue;
        if (!error->empty())
            *error += u"\n";
        *error += record.message;
    }
}

// Wraps the operations in one chain whose finish handler settles the context. The handler captures
// the context by value, because it runs after the function that built the chain has returned.
boost::intrusive_ptr<hbe::MultiAsyncOperation>
MakeChain(const ReferencedFilesContextPtr& context, const UTF16String& progress, const UTF16String& description,
          const std::vector<hbe::AsyncOperationPtr>& operations)
{
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> chain(
        new hbe::MultiAsyncOperation(progress, description, operations));
    chain->ConnectToProcessingFinishedSignal(
        [context](boost::intrusive_ptr<hbe::AsyncOperation> operation) { OnReferencedFilesFinished(context, operation); },
        50);
    return chain;
}

/// The settings every re-export of one pass starts from.
BatchSaveSettings PassSettings(const UTF16String& folderPath, const hbe::PlioxHandlerID& handler,
                               SessionExportFlags flags, int32_t sampleRate)
{
    BatchSaveSettings settings;
    settings.UseFilenameTemplate(false);
    settings.SetFilenameTemplate({});
    settings.SetLocation(folderPath);
    settings.SetLocationOptions(false, flags.Has(kReferencedFiles_Overwrite));
    settings.SetIncludeMetadata(flags.Has(kReferencedFiles_IncludeMetadata));
    settings.SetIsSavingACopy(true);
    // Rate 0 means the files keep their own rates. The stored settings for copies are not
    // consulted then, and ExportReferencedFiles fills in handler and format settings file by file.
    if (sampleRate == 0) {
        settings.SetPluginFilterID(handler);
        return settings;
    }
    const BatchSaveSettings& copies = BatchSaveSettings::GetSettingsForSaveCopiesOfAssociatedFiles();
    // A handler nobody chose yet writes with the one the caller names.
    settings.SetPluginFilterID(copies.GetPluginFilterID().handlerID.IsNil() ? handler : copies.GetPluginFilterID());
    settings.SetPluginSettingsMap(copies.GetPluginSettingsMap());
    // The written session plays at the target rate: its files must be at that rate too, whatever
    // the stored conversion says of the rate.
    boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion =
        boost::dynamic_pointer_cast<ConvertSampleTypeBatchAction>(copies.GetConversionSettings().Clone());
    if (!conversion)
        conversion = new ConvertSampleTypeBatchAction;
    bool resample = false, useFilter = true;
    uint32_t rate = 0;
    double quality = 50.0;
    // Reads the stored values so that quality and filter choice carry over, while the stored
    // switch and rate are dropped. With 44100 stored, resampling off and a target of 48000, the
    // result is resampling on at 48000 with the stored quality.
    conversion->GetSampleRateSettings(resample, rate, quality, useFilter);
    conversion->SetSampleRateSettings(true, uint32_t(sampleRate), quality, useFilter);
    settings.SetConversionSettings(*conversion);
    return settings;
}

} // namespace

// Builds the chain for saving a session together with its files. Null means nothing is to be run,
// and `error` then holds the reason if one was collected. The operation passed in gets its new
// session record near the end, so an early return leaves its record as it was.
boost::intrusive_ptr<hbe::MultiAsyncOperation>
AppendExportReferencedDocsOperations(const boost::intrusive_ptr<ExportMultitrackOperation>& sessionExport,
                                     const boost::intrusive_ptr<MultitrackDocument>& document,
                                     const hbe::PlioxHandlerID& handler, UTF16String* error, UTF16String*,
                                     SessionExportFlags flags, int32_t sampleRate, double handleLength)
{
    if (!sessionExport || !document)
        return nullptr;
    const File sessionFile(sessionExport->GetDestinationPath());
    // The folder sits beside the session file and is named after it: with the default text, a
    // session titled Mix gets Mix_CopiedFiles.
    const Dir folder(sessionFile.Parent(), sessionFile.GetTitle() + GetLocString(kFolderNameAppend));
    if (!hbe::pathutils::CreateADirectory(folder.FullPath(), false)) {
        if (error)
            *error = GetLocString(kReadOnlyFolder);
        return nullptr;
    }
    const ReferencedFilesContextPtr context(new ReferencedFilesContext);
    context->folder = folder;
    // An empty skipFolder turns skipping off. Asking for all open documents wins over the skip
    // flag, so files that already lie beside the session are gathered too.
    const UTF16String skipFolder =
        flags.Has(kReferencedFiles_SkipFolder) && !flags.Has(kReferencedFiles_AllOpenDocuments)
            ? sessionFile.Parent().FullPath()
            : UTF16String();
    ReferencedDocumentList local;
    std::vector<exporter::WaveExportOperationSettings> results;
    const bool passed = ExportReferencedFiles(context, folder.FullPath(), local, document, handler, skipFolder, flags,
                                              sampleRate, handleLength, results);
    // Runs before the result is checked, so the message of a file that stopped the pass reaches
    // the caller along with the null return.
    CollectMessages(results, error);
    if (!passed) {
        hbe::pathutils::DeleteADirectory(folder.FullPath());
        return nullptr;
    }

    // From here on the edits go to a clone, which leaves the record held by the export operation
    // untouched until SetSessionInfo.
    const boost::intrusive_ptr<SessionInfo> original = sessionExport->GetSessionInfo();
    if (!original)
        return nullptr;
    // The clips move onto the trimmed files as the file pass moved them, then the record goes to
    // the target rate: the same steps in the same order, so the written session plays what the
    // original did.
    boost::intrusive_ptr<SessionInfo> clone = CloneSessionInfo(*original);
    std::map<uint32_t, std::pair<int64_t, int64_t>> areas;
    // The handle length is in seconds and the trimming wants samples, so it must be converted at
    // the clone's own rate, before the change of rate below: 0.5 at 48000 gives 24000 samples.
    if (handleLength != 0.0)
        areas = TrimFilesToNeededArea(*clone, int64_t(double(clone->sampleRate) * handleLength));
    for (const boost::intrusive_ptr<WaveFileInfo>& file : clone->files)
        if (const auto area = areas.find(file->fileId);
            file && area != areas.end() && area->second.first > 0 && area->second.second > area->second.first)
            file->duration = area->second.second - area->second.first;
    // Skipped when the rates already agree. This replaces the clone, so the paths have to be
    // changed afterwards, on the record that is really handed to the export.
    if (sampleRate != 0 && uint32_t(sampleRate) != clone->sampleRate)
        clone = CloneSessionInfo(*clone, uint32_t(sampleRate));

    std::vector<hbe::AsyncOperationPtr> operations;
    // Records without an operation carry just a message. For the others, the source path of the
    // document is the key that finds the matching file entry in the session record.
    for (const exporter::WaveExportOperationSettings& record : results) {
        if (!record.operation)
            continue;
        operations.push_back(record.operation);
        const UTF16String path = PathOf(record.document);
        // Without a source path there is nothing to match, but the operation is already in the
        // list and the file is still written.
        if (path.empty())
            continue;
        for (const boost::intrusive_ptr<WaveFileInfo>& file : clone->files) {
            if (!file || file->path != path)
                continue;
            file->path = record.file.FullPath();
            // The copy is another file: an opener must not take the open original for it.
            file->documentId = zvcore::utility::Guid();
            // A re-exported file may be in another format than its source, so handler and private
            // settings must describe the new file. Where no settings were recorded, the entry
            // keeps the ones of the original.
            if (record.fileSettings) {
                file->importHandlerId = record.fileSettings->GetHandlerID().handlerID;
                file->privateSettings = record.fileSettings->GetPrivateSettings().GetSerialized();
            }
            break;
        }
    }
    sessionExport->SetSessionInfo(clone);
    // Placed behind the file operations whose results the session points to.
    operations.push_back(sessionExport);
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> chain = MakeChain(
        context, sessionExport->GetProgressDescription(), sessionExport->GetGeneralDescription(), operations);
    chain->UseOwnDescription(true);
    return chain;
}

// Gathers the files into a named folder below `parent` without writing a session. A pass that
// finds nothing to export still returns a chain, with no operations in it; null stands for a
// failure or a missing document.
boost::intrusive_ptr<hbe::MultiAsyncOperation>
CreateReferencedDocsExportOperation(const boost::intrusive_ptr<MultitrackDocument>& document, const Dir& parent,
                                    const UTF16String& folderName, const hbe::PlioxHandlerID& handler,
                                    UTF16String* error, UTF16String* folderPath, ReferencedDocumentList* documents,
                                    SessionExportFlags flags, int32_t sampleRate, double handleLength)
{
    if (!document)
        return nullptr;
    // The session itself must have a path. A message the caller already placed in `error` is kept
    // here, unlike in the folder check below, which replaces it.
    if (PathOf(document).empty()) {
        if (error && error->empty())
            *error = GetLocString(kReadOnlyFolder);
        return nullptr;
    }
    Dir folder;
    // A name that cannot form a path throws. The empty Dir turns that into the same failure as a
    // folder that cannot be created.
    try {
        folder = Dir(parent, folderName);
    } catch (const zvcore::filesupport::file_exception&) {
        folder = Dir();
    }
    if (folder.IsEmpty() || !hbe::pathutils::CreateADirectory(folder.FullPath(), false)) {
        // The caller learns why, as a save with copies tells it.
        if (error)
            *error = GetLocString(kReadOnlyFolder);
        return nullptr;
    }
    // Set as soon as the folder exists, so the caller also gets the path when the export fails
    // later.
    if (folderPath)
        *folderPath = folder.FullPath();
    const ReferencedFilesContextPtr context(new ReferencedFilesContext);
    context->folder = folder;
    const UTF16String skipFolder =
        flags.Has(kReferencedFiles_SkipFolder) && !flags.Has(kReferencedFiles_AllOpenDocuments) ? parent.FullPath()
                                                                                                : UTF16String();
    ReferencedDocumentList local;
    std::vector<exporter::WaveExportOperationSettings> results;
    // A caller's non-empty list chooses the documents and comes back rewritten with the
    // destination names. With no list, the empty local one makes the pass take what the session
    // references.
    const bool passed = ExportReferencedFiles(context, folder.FullPath(), documents ? *documents : local, document,
                                              handler, skipFolder, flags, sampleRate, handleLength, results);
    CollectMessages(results, error);
    if (!passed) {
        hbe::pathutils::DeleteADirectory(folder.FullPath());
        return nullptr;
    }
    std::vector<hbe::AsyncOperationPtr> operations;
    for (const exporter::WaveExportOperationSettings& record : results)
        if (record.operation)
            operations.push_back(record.operation);
    return MakeChain(context, {}, {}, operations);
}

// Turns documents into export operations without running them. It returns false on bad arguments,
// or at the first document that has no file record or no needed area. Documents that are simply
// left out do not count as failures. The folder must already exist.
bool ExportReferencedFiles(const ReferencedFilesContextPtr& context, const UTF16String& folderPath,
                           ReferencedDocumentList& documents, const boost::intrusive_ptr<MultitrackDocument>& document,
                           const hbe::PlioxHandlerID& handler, const UTF16String& skipFolder,
                           SessionExportFlags flags, int32_t sampleRate, double handleLength,
                           std::vector<exporter::WaveExportOperationSettings>& results)
{
    if (!context || !document || folderPath.empty() || !Dir(folderPath).Exists())
        return false;
    const Dir folder(folderPath);
    const BatchSaveSettings settings = PassSettings(folderPath, handler, flags, sampleRate);

    // CreateSessionInfo fills this map from a document's unique ID to its file ID in the record.
    // The trimmed areas are keyed by that file ID, so both maps are needed to get from a document
    // to its area.
    std::map<zvcore::utility::Guid, unsigned> fileIds;
    boost::intrusive_ptr<SessionInfo> record = CreateSessionInfo(document, fileIds, SessionExportFlags(0), nullptr, nullptr);
    if (!record)
        return false;
    std::map<uint32_t, std::pair<int64_t, int64_t>> areas;
    const bool trimming = handleLength != 0.0;
    // Each area is a pair of start and end in samples. The handle is counted at the session's
    // rate, as in the trimming of the written record, so that files and clips are cut alike.
    if (trimming)
        areas = TrimFilesToNeededArea(*record, int64_t(double(record->sampleRate) * handleLength));

    std::vector<DocumentPtr> list;
    // Remembered before the list is cleared, since it decides further down whether names are
    // reported back. After the pass, `documents` holds just the entries that got an operation.
    const bool givenList = !documents.empty();
    if (givenList) {
        for (const auto& entry : documents)
            list.push_back(entry.first);
        documents.clear();
    } else {
        list = document->GetReferencedDocuments();
    }
    // Documents the session does not reference have no file record: they are copied whole, and
    // no record is re-pointed for them.
    std::vector<DocumentPtr> unreferenced;
    if (flags.Has(kReferencedFiles_AllOpenDocuments)) {
        DocumentManager& manager = DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
            const DocumentPtr& open = *it;
            if (!open || (open->GetType() != kWaveDocumentID && open->GetType() != kVideoDocumentID))
                continue;
            // Keeps a document that the session references, or the caller listed, from being
            // exported twice.
            if (std::find(list.begin(), list.end(), open) != list.end())
                continue;
            list.push_back(open);
            unreferenced.push_back(open);
        }
    }

    hbe::fileutils::UniqueFileCreator creator;
    bool failed = false;
    for (const DocumentPtr& item : list) {
        // After a failure the remaining items are passed over, so the message that explains it
        // stays the last entry in `results`.
        if (!item || failed)
            continue;
        const bool inSession = std::find(unreferenced.begin(), unreferenced.end(), item) == unreferenced.end();
        const auto id = fileIds.find(item->GetUniqueDocID());
        const UTF16String path = PathOf(item);
        // A document from a caller's list need not belong to the session, and without a file
        // record nothing could be re-pointed or trimmed for it, so the pass stops. Past this
        // check, `id` is valid for documents in the session; for the others it may be the end
        // iterator and must not be dereferenced.
        if (inSession && id == fileIds.end()) {
            exporter::WaveExportOperationSettings missing;
            missing.message = WithName(kNoFileRecord, path);
            results.push_back(std::move(missing));
            failed = true;
            continue;
        }
        exporter::WaveExportOperationSettings fileRecord;
        // Leaves files that already lie in the skip folder where they are, with no result, so
        // their session entries keep the old path. With /Mix as the folder, /Mix/audio/a.wav is
        // skipped and /Mix2/a.wav is exported.
        if (!skipFolder.empty() && !path.empty() && File(path).Exists() &&
            batchpaths::LiesInside(zvcore::UTF16to8(File(path).Parent().FullPath()), zvcore::UTF16to8(skipFolder)))
            continue;
        if (item->GetType() == kVideoDocumentID) {
            // Without the copy flag a video yields no operation and no message, and its session
            // entry keeps pointing at the original.
            if (flags.Has(kReferencedFiles_CopyVideo) &&
                (path.empty() || hmc::GetTandrelMediaSourceType(path) == hmc::kTandrelMediaSourceType_Video)) {
                fileRecord.document = item;
                hbe::fileutils::FileClaim claim;
                fileRecord.operation = CreateCopyFileOperation(item, creator, folder, settings.GetOverwriteExistingFiles(),
                                                               fileRecord.file, &claim);
                if (context && !claim.IsEmpty())
                    context->claims.push_back(claim);
            }
        } else if (item->GetType() == kWaveDocumentID) {
            const boost::intrusive_ptr<WaveDocument> wave = boost::dynamic_pointer_cast<WaveDocument>(item);
            if (!wave)
                continue;
            // A copy for this file alone: the handler and format set below must not leak into the
            // next one.
            BatchSaveSettings own = settings;
            if (sampleRate == 0) {
                hbe::AudioFormat format;
                wave->GetAudioFormat(format);
                const boost::intrusive_ptr<WaveAsset> asset = wave->GetWaveAsset();
                // The original handler and settings are reused if the file has a path and its
                // asset can be exported. Otherwise the handler of the pass stays, with an empty
                // settings entry for this audio format.
                const bool original = !path.empty() && asset && asset->CanExport(true);
                const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> originalSettings =
                    original && asset->GetOriginalInfo() ? asset->GetOriginalInfo()->GetSettings() : nullptr;
                BatchSaveSettings::PluginSettingsMap map;
                map[format] = originalSettings ? originalSettings->GetPrivateSettings().GetSerialized() : UTF16String();
                own.SetPluginSettingsMap(map);
                if (originalSettings)
                    own.SetPluginFilterID(originalSettings->GetHandlerID());
            }
            // `range` is null for a whole-file export or points at the local `area`, which lives
            // until the call below has read it.
            std::pair<int64_t, int64_t> area;
            const std::pair<int64_t, int64_t>* range = nullptr;
            if (trimming && inSession) {
                const auto found = areas.find(id->second);
                if (found == areas.end()) {
                    fileRecord.message = WithName(kNoNeededArea, path);
                    results.push_back(std::move(fileRecord));
                    failed = true;
                    continue;
                }
                area = found->second;
                range = &area;
            }
            hbe::fileutils::FileClaim claim;
            ExportReferencedWaveDocument(fileRecord, own, wave, creator, range, &claim);
            if (context && !claim.IsEmpty())
                context->claims.push_back(claim);
        }
        // No operation means no file will be written.
        if (!fileRecord.operation) {
            // Left out (no destination, a rate it must keep): its record keeps the original path.
            if (!fileRecord.message.empty())
                results.push_back(std::move(fileRecord));
            continue;
        }
        // A file that was there before and is to be overwritten is not recorded, because a
        // cancelled chain deletes whatever was recorded. Exists is asked now, before the operation
        // has written anything.
        const File destination = fileRecord.file;
        // Without overwriting, the destination is new: the empty file there is the name's claim.
        if (!settings.GetOverwriteExistingFiles() || !destination.Exists())
            fileRecord.operation->ConnectToProcessingFinishedSignal(
                [context, destination](boost::intrusive_ptr<hbe::AsyncOperation> operation) {
                    RecordCreatedFile(context, destination, operation);
                },
                50);
        if (givenList)
            documents.emplace_back(item, destination.GetName());
        results.push_back(std::move(fileRecord));
    }
    return !failed;
}

bool ExportReferencedWaveDocument(exporter::WaveExportOperationSettings& record, const BatchSaveSettings& settings,
                                  const boost::intrusive_ptr<WaveDocument>& document,
                                  hbe::fileutils::UniqueFileCreator& creator, const std::pair<int64_t, int64_t>* area,
                                  hbe::fileutils::FileClaim* claim)
{
    // Converts start and end into start and length: an area of 48000 to 144000 becomes start
    // 48000, length 96000. An end before the start gives length 0 instead of a negative one. With
    // no area, both are 0.
    const int64_t start = area ? area->first : 0;
    const int64_t length = area ? std::max<int64_t>(area->second - area->first, 0) : 0;
    return CreateDocumentExportOperation(record, document, settings, creator, {}, nullptr, start, length, claim);
}

// Prepares a plain disk copy under the source's file name. Null means there is no source path, the
// name cannot be formed in the folder, or no destination could be obtained; `destination` and
// `claim` are then left unchanged.
boost::intrusive_ptr<hbe::AsyncOperation> CreateCopyFileOperation(const boost::intrusive_ptr<Document>& document,
                                                                  hbe::fileutils::UniqueFileCreator& creator,
                                                                  const Dir& folder, bool overwrite, File& destination,
                                                                  hbe::fileutils::FileClaim* claim)
{
    const UTF16String path = PathOf(document);
    if (path.empty())
        return nullptr;
    const File source(path);
    File target;
    try {
        target = File(folder, source.GetName(), false);
    } catch (const zvcore::filesupport::file_exception&) {
        return nullptr;
    }
    hbe::fileutils::FileClaim made;
    // Uniqueness is asked for just when overwriting is off. `destination` is taken from `target`
    // after this call, so that it matches the name the copy really uses.
    if (!creator.GetUnique(target, !overwrite, made))
        return nullptr;
    destination = target;
    const boost::intrusive_ptr<hbe::AsyncOperation> copy =
        new hbe::CopyFileOnDiskOperation(GetLocString(kCopyFileProgress), GetLocString(kCopyFileDescription), source, target);
    // The handler holds its own copy of the claim and settles it when this copy ends: removed if
    // the copy did not complete, released if it did. The caller gets the claim as well, which
    // covers a copy that was never started.
    if (!made.IsEmpty())
        copy->ConnectToProcessingFinishedSignal(
            [made](const boost::intrusive_ptr<hbe::AsyncOperation>& operation) {
                if (operation && operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
                    made.Remove();
                else
                    made.Release();
            },
            40);
    if (claim)
        *claim = made;
    return copy;
}

// Runs as each operation finishes. Just completed ones are noted, so the cleanup deletes files
// that were really written.
void RecordCreatedFile(const ReferencedFilesContextPtr& context, const File& file,
                       const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
{
    if (context && operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed)
        context->createdFiles.push_back(file);
}

// Ends the pass for both kinds of chain. The lists are emptied on either path, so a second call
// would find no files or claims to act on.
void OnReferencedFilesFinished(const ReferencedFilesContextPtr& context,
                               const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
{
    if (!context || !operation)
        return;
    const int status = operation->GetOperationStatus();
    // A failed chain cleans up as a cancelled one does: the session was not written, and the
    // copies would point nowhere.
    if (status != hbe::kAsyncOperationStatus_Cancelled && status != hbe::kAsyncOperationStatus_Failed) {
        // The files are written over their claims: the names need holding no longer.
        for (const hbe::fileutils::FileClaim& claim : context->claims)
            claim.Release();
        context->claims.clear();
        return;
    }
    // Files and claims have to go before the folder, which could not be removed while they are in
    // it.
    for (const File& file : context->createdFiles)
        hbe::fileutils::DeleteAFile(file);
    context->createdFiles.clear();
    // Names claimed for files the chain never made.
    for (const hbe::fileutils::FileClaim& claim : context->claims)
        claim.Remove();
    context->claims.clear();
    // Removed only when empty: a folder that held files before stays.
    hbe::pathutils::DeleteADirectory(context->folder.FullPath());
}

} // namespace app::session
