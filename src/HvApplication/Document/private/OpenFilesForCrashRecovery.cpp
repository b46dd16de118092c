#include "Document/DocumentManager.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetCreationParams.h"
#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/TypeIdentifiers.h"
#include "Localization/LocString.h"
#include "Document/Document.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/private/OpenDepthScope.h"
#include "Recovery/CrashRecoveryManager.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/FileUtils.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Threads.h"

namespace app {

namespace {

using DocumentPtr = DocumentManager::DocumentPtr;
using DocumentList = DocumentManager::DocumentList;
using SpecifierPtr = boost::intrusive_ptr<AssetSpecifier>;

AssetCreationParams WaveReopenParams()
{
    AssetCreationParams params;
    params.searchHandlers = true;
    params.createAudioAssetForVideo = true;
    params.createVideoAsset = true;
    params.extractEmbeddedProject = false;
    params.interactiveOpen = true;
    params.appendToActiveDocument = false;
    params.handlerSearchLevel = 2;
    return params;
}

AssetCreationParams VideoReopenParams()
{
    AssetCreationParams params = WaveReopenParams();
    params.createAudioAssetForVideo = false;
    params.interactiveOpen = false;
    return params;
}

/// A specifier that names a file and the handler that read it.
bool CanReopen(const SpecifierPtr& specifier)
{
    return specifier && specifier->HasPath() && !specifier->GetPlioxHandlerID().handlerID.IsNil();
}

// Where the recovery folder keeps the records that could not be recovered.
constexpr const char* kUnrecoverableFolder = "unrecoverable";

/// Moves a record of the recovery folder into its "unrecoverable" folder, under a name no record
/// there has yet; records elsewhere are the user's files and stay. Nothing is ever deleted.
void MoveAside(const zvcore::filesupport::File& file)
{
    const CrashRecoveryManager& recovery = CrashRecoveryManager::GetInstance();
    if (!recovery.IsInRecoveryFolder(file))
        return;
    namespace fs = std::filesystem;
    const fs::path from(file.NativePath());
    const fs::path folder = fs::path(recovery.GetRecoveryFolder().NativePath()) / kUnrecoverableFolder;
    std::error_code error;
    if (fs::equivalent(from.parent_path(), folder, error))
        return;
    fs::create_directories(folder, error);
    fs::path to = folder / from.filename();
    for (int n = 2; fs::exists(to, error) && n < 10000; ++n)
        to = folder / (from.stem().string() + " " + std::to_string(n) + from.extension().string());
    fs::rename(from, to, error);
}

zvcore::UTF16String NameOf(const DocumentPtr& document)
{
    boost::intrusive_ptr<Asset> asset = document->GetAsset();
    return asset ? asset->GetDisplayName(true) : zvcore::UTF16String();
}

} // namespace

unsigned int DocumentManager::OpenFilesForCrashRecovery(const std::vector<zvcore::filesupport::File>& recoveryFiles,
                                                        FileErrors& errors)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return 0;
    const detail::OpenDepthScope depth(OpenDepth());
    GetDocumentsAboutToBeAddedPerformanceMeasureOnlySignal()();
    const CrashRecoveryFunctions& kinds = GetCrashRecoveryFunctions();
    OpeningDocumentsProgressSignal& progress = GetOpeningDocumentsProgressSignal();
    const int total = int(recoveryFiles.size());
    unsigned int recovered = 0;

    // A file that gave its document back has done its work. A record is deleted only inside the
    // recovery folder: one from elsewhere may be any file of the user's.
    auto recoveredFrom = [&recovered](const zvcore::filesupport::File& file) {
        ++recovered;
        if (CrashRecoveryManager::GetInstance().IsInRecoveryFolder(file))
            hbe::fileutils::DeleteAFile(file);
    };
    // A record that yields nothing is said once, with why, and moved aside, so that the next
    // recovery does not try it again.
    auto unrecoverable = [&errors](const zvcore::filesupport::File& file, const char* why) {
        errors.emplace_back(file, hbe::ExtendedErrorInfo(1, GetLocString(why)));
        MoveAside(file);
    };
    // Reopened through the open, which adds what it made, without activating it. It counts only
    // when a document came back clean: a reopen that made nothing must not cost the record.
    auto reopen = [this](const SpecifierPtr& specifier, const AssetCreationParams& params) {
        FileErrors errors;
        DocumentList opened;
        OpenFiles({specifier}, true, errors, params, &opened);
        const bool clean = errors.empty() ||
                           (errors.front().second.GetErrorCode() == 0 && errors.front().second.GetErrorText().empty());
        return clean && !opened.empty();
    };
    // Documents the manager turns away (their file open in another) end now, so that they leave
    // no recovery file of their own behind.
    auto add = [this](const DocumentList& documents) {
        AddDocuments(documents);
        DocumentList listed;
        for (const DocumentPtr& document : documents) {
            if (HasDocument(document))
                listed.push_back(document);
            else
                document->SetDocumentReadyForClose();
        }
        return listed;
    };

    DocumentList waves;
    std::vector<zvcore::filesupport::File> sessionFiles, layoutFiles;
    int item = 0;
    for (const zvcore::filesupport::File& file : recoveryFiles) {
        bool stop = false;
        if (file.Exists()) {
            const hbe::afs::RecoveryFileReader reader(file);
            const zvcore::UTF16String& type = reader.GetTypeIdentifier();
            const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
            if (type == kMultitrackDocumentRecoveryID || type == kCDDocumentRecoveryID) {
                // Sessions and layouts come back after the documents they may refer to, and take
                // no number yet.
                (type == kCDDocumentRecoveryID ? layoutFiles : sessionFiles).push_back(file);
                continue;
            }
            if (type == kWaveDocumentRecoveryID && list) {
                // A conform that had not finished: the file it read is opened again, if it still opens.
                SpecifierPtr specifier;
                if (kinds.waveConformFlag && kinds.waveConformFlag(*list, specifier) && CanReopen(specifier) &&
                    reopen(specifier, WaveReopenParams())) {
                    recoveredFrom(file);
                } else if (DocumentPtr document = kinds.waveFromSerialized ? kinds.waveFromSerialized(*list) : nullptr) {
                    waves.push_back(document);
                    recoveredFrom(file);
                    if (!progress.empty() && !progress(item + 1, NameOf(document), item + 1, total, document))
                        stop = true;
                } else {
                    unrecoverable(file, "$$$/app/DocumentManager/RecoveryAudioLost=The audio it records could not "
                                        "be restored (its audio files are missing or damaged).");
                }
            } else if (type == kVideoDocumentRecoveryID && list) {
                if (SpecifierPtr specifier = GetAssetSpecifierFromRecoveryData(*list);
                    CanReopen(specifier) && reopen(specifier, VideoReopenParams()))
                    recoveredFrom(file);
                else
                    unrecoverable(file, "$$$/app/DocumentManager/RecoveryVideoLost=The video file it names cannot be "
                                        "opened again.");
            } else {
                unrecoverable(file, "$$$/app/DocumentManager/RecoveryDamaged=The record is damaged or of a kind "
                                    "this version does not recover.");
            }
        }
        ++item;
        if (stop)
            break;
    }

    bool added = false;
    if (!waves.empty()) {
        const DocumentList listed = add(waves);
        added = true;
        if (!listed.empty())
            SetActiveDocument(listed.front());
    }

    // A container (a session, a layout) opens from its auto-save copy, which holds the latest
    // state, else from its own file; opened from the copy it takes the record's state back.
    using OpenFunction = boost::function<DocumentPtr(SpecifierPtr, hbe::ExtendedErrorInfo&, FileErrors*)>;
    using ApplyFunction = boost::function<void(const DocumentPtr&, const zvcore::proplist::PropList&)>;
    auto reopenContainers = [&](const std::vector<zvcore::filesupport::File>& files, const zvcore::UTF16String& recordType,
                                const OpenFunction& open, const ApplyFunction& apply) {
        DocumentList containers;
        for (const zvcore::filesupport::File& file : files) {
            ++item;
            if (!file.Exists())
                continue;
            const hbe::afs::RecoveryFileReader reader(file);
            const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
            if (reader.GetTypeIdentifier() != recordType || !list) {
                unrecoverable(file, "$$$/app/DocumentManager/RecoveryDamaged=The record is damaged or of a kind this "
                                    "version does not recover.");
                continue;
            }
            SpecifierPtr specifier = GetAssetSpecifierFromRecoveryData(*list);
            zvcore::UTF16String savedPath;
            if (!specifier || !GetOriginalFilePathFromRecoveryData(*list, savedPath)) {
                unrecoverable(file, "$$$/app/DocumentManager/RecoverySessionUnnamed=The record names no session file "
                                    "to reopen.");
                continue;
            }
            const zvcore::filesupport::File autoSave = GetAutoSaveFileFromRecoveryData(*list);
            bool fromAutoSave = false;
            if (!autoSave.FullPath().empty() && autoSave.Exists()) {
                specifier->SetPath(autoSave.FullPath());
                fromAutoSave = true;
            } else if (!savedPath.empty() && zvcore::filesupport::File(savedPath).Exists()) {
                specifier->SetPath(savedPath);
            }
            if (!open)
                continue;
            hbe::ExtendedErrorInfo error;
            FileErrors fileErrors;
            DocumentPtr container = open(specifier, error, &fileErrors);
            if (!container) {
                unrecoverable(file, "$$$/app/DocumentManager/RecoverySessionLost=Neither its auto-save copy nor its "
                                    "session file could be opened again.");
                continue;
            }
            if (fromAutoSave && apply)
                apply(container, *list);
            containers.push_back(container);
            recoveredFrom(file);
            if (!progress.empty() && !progress(item, NameOf(container), item, total, container))
                return std::make_pair(containers, true);
        }
        return std::make_pair(containers, false);
    };
    for (const auto& [files, type, open, apply] :
         {std::make_tuple(&sessionFiles, kMultitrackDocumentRecoveryID, kinds.openSession, kinds.applySessionRecovery),
          std::make_tuple(&layoutFiles, kCDDocumentRecoveryID, kinds.openLayout, kinds.applyLayoutRecovery)}) {
        const auto [containers, stopped] = reopenContainers(*files, type, open, apply);
        if (!containers.empty()) {
            add(containers);
            added = true;
        }
        if (stopped)
            break;
    }

    GetDocumentsAddedPerformanceMeasureOnlySignal()(added);
    return recovered;
}

} // namespace app
