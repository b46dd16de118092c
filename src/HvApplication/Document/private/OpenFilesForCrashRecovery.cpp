#include "Document/DocumentManager.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetCreationParams.h"
#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PropertyListKeys.h"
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
#include "zvcore/utility/Guid.h"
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

/// When a file was last written; the earliest time for one that cannot be asked.
std::filesystem::file_time_type WrittenAt(const zvcore::filesupport::File& file)
{
    std::error_code error;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(file.NativePath(), error);
    return error ? std::filesystem::file_time_type::min() : written;
}

/// The file beside `path` that an earlier run's state of it takes: "<title> (run of <local time of
/// `written`>)<extension>", numbered when a file or an open document has that name.
zvcore::UTF16String RunFilePath(const zvcore::UTF16String& path, std::filesystem::file_time_type written,
                                DocumentManager& manager)
{
    const zvcore::filesupport::File file(path);
    char stamp[32] = "";
    if (written != std::filesystem::file_time_type::min()) {
        const std::time_t seconds =
            std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
        std::tm local{};
        if (::localtime_r(&seconds, &local))
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    }
    const zvcore::UTF16String title = zvcore::utility::ReplaceInString(
        GetLocString("$$$/app/DocumentManager/RecoveredRunName=@0 (run of @1)"), file.GetTitle(), zvcore::UTF8to16(stamp));
    zvcore::UTF16String candidate;
    for (int n = 1; n < 10000; ++n) {
        const zvcore::UTF16String name = title + (n > 1 ? u" " + zvcore::UTF8to16(std::to_string(n)) : u"");
        try {
            candidate = zvcore::filesupport::File(file.Parent(), name + file.GetExtension(true)).FullPath();
        } catch (const std::exception&) {
            return path;
        }
        if (!zvcore::filesupport::File(candidate).Exists() && !manager.FindDocument(candidate))
            break;
    }
    return candidate;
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
    std::vector<zvcore::filesupport::File> waveRecords;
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
                    waveRecords.push_back(file);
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
        // A document turned away has its file open from another record already: said, so that
        // no record goes without a word.
        for (size_t i = 0; i < waves.size(); ++i)
            if (std::find(listed.begin(), listed.end(), waves[i]) == listed.end()) {
                hbe::ExtendedErrorInfo told;
                told.AddWarning(zvcore::utility::ReplaceInString(
                                    GetLocString("$$$/app/DocumentManager/RecoveryRecordDuplicate=It names \"@0\", "
                                                 "which another record brought back."),
                                    NameOf(waves[i])),
                                false);
                errors.emplace_back(waveRecords[i], told);
            }
        added = true;
        if (!listed.empty())
            SetActiveDocument(listed.front());
    }

    // A container (a session, a layout) opens from its auto-save copy, which holds the latest
    // state, else from its own file; opened from the copy it takes the record's state back and is
    // dirty whatever the record says. The records of one file (runs that each crashed) all come
    // back: the newest as the file's document, each older copy as a document of its own.
    using OpenFunction = boost::function<DocumentPtr(SpecifierPtr, hbe::ExtendedErrorInfo&, FileErrors*)>;
    using ApplyFunction = boost::function<void(const DocumentPtr&, const zvcore::proplist::PropList&)>;
    struct Pending {
        zvcore::filesupport::File record;
        zvcore::proplist::PropList list;
        SpecifierPtr specifier;
        zvcore::UTF16String savedPath;
        /// Empty when the record names none or it is gone.
        zvcore::filesupport::File autoSave;
        /// When the state it brings back was written: its copy's time, else its record's.
        std::filesystem::file_time_type written;
        int item = 0;
    };
    auto reopenContainers = [&](const std::vector<zvcore::filesupport::File>& files, const zvcore::UTF16String& recordType,
                                const OpenFunction& open, const ApplyFunction& apply) {
        DocumentList containers;
        std::vector<Pending> pending;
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
            Pending entry;
            entry.record = file;
            entry.list = *list;
            entry.specifier = GetAssetSpecifierFromRecoveryData(*list);
            if (!entry.specifier || !GetOriginalFilePathFromRecoveryData(*list, entry.savedPath)) {
                unrecoverable(file, "$$$/app/DocumentManager/RecoverySessionUnnamed=The record names no session file "
                                    "to reopen.");
                continue;
            }
            if (const zvcore::filesupport::File copy = GetAutoSaveFileFromRecoveryData(*list);
                !copy.FullPath().empty() && copy.Exists())
                entry.autoSave = copy;
            entry.written = WrittenAt(entry.autoSave.IsEmpty() ? file : entry.autoSave);
            entry.item = item;
            pending.push_back(std::move(entry));
        }
        // The records of one file together, newest first; the files in the order of their first
        // record.
        std::vector<std::vector<Pending*>> groups;
        std::map<zvcore::UTF16String, size_t> groupOf;
        for (Pending& entry : pending) {
            const zvcore::UTF16String key = entry.savedPath.empty() ? entry.specifier->GetPath() : entry.savedPath;
            // A document never saved names no file: it is one of its own.
            if (key.empty()) {
                groups.push_back({&entry});
                continue;
            }
            const auto [at, added] = groupOf.emplace(key, groups.size());
            if (added)
                groups.emplace_back();
            groups[at->second].push_back(&entry);
        }
        for (std::vector<Pending*>& group : groups)
            std::stable_sort(group.begin(), group.end(),
                             [](const Pending* a, const Pending* b) { return a->written > b->written; });

        for (const std::vector<Pending*>& group : groups) {
            for (size_t n = 0; n < group.size(); ++n) {
                Pending& entry = *group[n];
                const bool older = n > 0;
                const zvcore::UTF16String savedName =
                    zvcore::filesupport::File(entry.savedPath.empty() ? entry.specifier->GetPath() : entry.savedPath)
                        .GetName();
                if (older && entry.autoSave.IsEmpty()) {
                    // Without a copy it would open the file the newest record opened: it is said
                    // and dropped.
                    hbe::ExtendedErrorInfo told;
                    told.AddWarning(zvcore::utility::ReplaceInString(
                                        GetLocString("$$$/app/DocumentManager/RecoveryRecordSuperseded=It holds no "
                                                     "copy of its own of \"@0\", which a newer record brought back."),
                                        savedName),
                                    false);
                    errors.emplace_back(entry.record, told);
                    if (CrashRecoveryManager::GetInstance().IsInRecoveryFolder(entry.record))
                        hbe::fileutils::DeleteAFile(entry.record);
                    continue;
                }
                if (!entry.autoSave.IsEmpty())
                    entry.specifier->SetPath(entry.autoSave.FullPath());
                else if (!entry.savedPath.empty() && zvcore::filesupport::File(entry.savedPath).Exists())
                    entry.specifier->SetPath(entry.savedPath);
                if (!open)
                    continue;
                hbe::ExtendedErrorInfo error;
                FileErrors fileErrors;
                DocumentPtr container = open(entry.specifier, error, &fileErrors);
                if (!container) {
                    unrecoverable(entry.record, "$$$/app/DocumentManager/RecoverySessionLost=Neither its auto-save copy "
                                                "nor its session file could be opened again.");
                    continue;
                }
                if (older && apply) {
                    entry.list.SetValue(kRecoveryKey_UniqueID, zvcore::utility::Guid::Create().AsString());
                    // An earlier run's state: a document of its own beside the file, named after
                    // the time of its copy, which it keeps until it is saved or closed.
                    const zvcore::UTF16String runPath = RunFilePath(entry.savedPath.empty() ? entry.specifier->GetPath()
                                                                                           : entry.savedPath,
                                                                    entry.written, *this);
                    if (const SpecifierPtr named = GetAssetSpecifierFromRecoveryData(entry.list)) {
                        named->SetPath(runPath);
                        AddAssetSpecifierToRecoveryData(named, entry.list);
                    }
                    entry.list.SetValue(kRecoveryKey_OriginalFilePath, runPath);
                    hbe::ExtendedErrorInfo told;
                    told.AddWarning(zvcore::utility::ReplaceInString(
                                        GetLocString("$$$/app/DocumentManager/RecoveredEarlierRun=An earlier run's copy "
                                                     "of \"@0\" came back as \"@1\"."),
                                        savedName, zvcore::filesupport::File(runPath).GetName()),
                                    false);
                    errors.emplace_back(entry.record, told);
                }
                if (!entry.autoSave.IsEmpty()) {
                    if (apply)
                        apply(container, entry.list);
                    container->SetDocumentExplicitlyDirty();
                    container->FlushForCrashRecovery();
                }
                containers.push_back(container);
                recoveredFrom(entry.record);
                if (!progress.empty() && !progress(entry.item, NameOf(container), entry.item, total, container))
                    return std::make_pair(containers, true);
            }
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
