#include "CD/CDDocumentFactory.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/CDAsset.h"
#include "Asset/WaveAsset.h"
#include "CD/CDDocument.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDLayoutSerializer.h"
#include "Constants/PreferenceSections.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionMessages.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CDSequence.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "zvcore/debug/Trace.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::File;

UTF16String Decimal(unsigned long long value) { return zvcore::AsciiToUTF16(std::to_string(value)); }

/// Where a file of the layout that is not where it says may be now: the path taken within the
/// layout's folder, else the relative path the layout stored from its folder (a layout moved with
/// its sub-folders), else its bare name there. False when it is in none.
bool FindMoved(const cdlayout::WaveFileInfo& entry, const File& layoutFile, File& found)
{
    const UTF16String& path = entry.absolutePath;
    const zvcore::filesupport::Dir folder = layoutFile.Parent();
    const auto there = [&found](const File& file) {
        if (file.IsEmpty() || !file.Exists())
            return false;
        found = file;
        return true;
    };
    File file;
    if (zvcore::filesupport::IsNormalizedRelativePath(path))
        file = zvcore::filesupport::MakeFileFromPath(path, layoutFile);
    else if (path[0] != u'\\' && path[0] != u'/')
        file = File(folder, path);
    else if (path[0] == u'/' && path.size() > 1)
        file = File(folder, path.substr(1));
    if (there(file))
        return true;
    if (zvcore::filesupport::IsNormalizedRelativePath(entry.relativePath) &&
        there(zvcore::filesupport::MakeFileFromPath(entry.relativePath, layoutFile)))
        return true;
    const size_t slash = path.find_last_of(u"\\/");
    if (slash != UTF16String::npos && slash + 1 < path.size())
        file = File(folder, path.substr(slash + 1));
    found = file;
    return !file.IsEmpty() && file.Exists();
}

/// Which specifiers of one open failed: those whose file an error (not a mere warning) names.
std::vector<bool> FailedOnes(const std::vector<boost::intrusive_ptr<AssetSpecifier>>& specifiers,
                             const DocumentManager::FileErrors& errors)
{
    std::vector<bool> failed(specifiers.size(), false);
    if (errors.empty())
        return failed;
    std::unordered_map<std::string, std::vector<size_t>> byFile;
    for (size_t i = 0; i < specifiers.size(); ++i)
        byFile[File(specifiers[i]->GetPath()).NativePath()].push_back(i);
    for (const auto& [errorFile, errorInfo] : errors)
        if (!errorInfo.GetErrorText().empty())
            if (const auto at = byFile.find(errorFile.NativePath()); at != byFile.end())
                for (const size_t i : at->second)
                    failed[i] = true;
    return failed;
}

/// The document each specifier of one open names. The open hands back its documents in the order
/// of the specifiers, each under the very path it was asked for: they are matched by that; one
/// matched by none (a document that had the file open already, under another spelling of the path)
/// is found by the document manager's own rule, unless its file failed to open.
DocumentManager::DocumentList DocumentsOf(const std::vector<boost::intrusive_ptr<AssetSpecifier>>& specifiers,
                                          const std::vector<bool>& failed, const DocumentManager::DocumentList& opened)
{
    DocumentManager::DocumentList found(specifiers.size());
    std::vector<UTF16String> rest;
    std::vector<size_t> restAt;
    size_t next = 0;
    for (size_t i = 0; i < specifiers.size(); ++i) {
        if (failed[i])
            continue;
        const UTF16String& path = specifiers[i]->GetPath();
        for (size_t j = next; j < opened.size(); ++j) {
            const auto asset = opened[j] ? opened[j]->GetAsset() : nullptr;
            const auto specifier = asset ? asset->GetAssetSpecifier() : nullptr;
            if (specifier && specifier->GetPath() == path) {
                found[i] = opened[j];
                next = j + 1;
                break;
            }
        }
        if (!found[i]) {
            rest.push_back(path);
            restAt.push_back(i);
        }
    }
    if (!rest.empty()) {
        const DocumentManager::DocumentList others = DocumentManager::Get().FindDocuments(rest);
        for (size_t k = 0; k < others.size(); ++k)
            found[restAt[k]] = others[k];
    }
    return found;
}

/// The waveform documents of the layout's files by file number: only those whose asset has audio
/// (a track of any other cannot be built).
std::map<uint32_t, boost::intrusive_ptr<WaveDocument>> WaveSources(
    const std::map<uint32_t, boost::intrusive_ptr<Document>>& documents)
{
    std::map<uint32_t, boost::intrusive_ptr<WaveDocument>> sources;
    for (const auto& [id, document] : documents) {
        auto wave = boost::dynamic_pointer_cast<WaveDocument>(document);
        const auto asset = wave ? wave->GetWaveAsset() : nullptr;
        if (asset && asset->GetAudioSourceSequence(false))
            sources.emplace(id, std::move(wave));
    }
    return sources;
}

/// The source of one track: false when it cannot be built (its file not open, not a waveform, or
/// no marker of its name). A marker that is found but is no CD-track range still counts as built.
bool FindTrackSource(const cdlayout::CDTrackInfo& info, const std::map<uint32_t, boost::intrusive_ptr<WaveDocument>>& waves,
                     CDDocument::TrackSource& source)
{
    const auto entry = waves.find(info.fileID);
    if (entry == waves.end())
        return false;
    const boost::intrusive_ptr<WaveDocument>& wave = entry->second;
    source = {wave, nullptr};
    if (info.sourceMarker.empty())
        return true;
    const auto markers = wave->GetMarkerContainer();
    for (auto it = markers ? markers->MarkerBegin() : hbe::MarkerContainer::const_iterator();
         markers && it != markers->MarkerEnd(); ++it)
        if ((*it)->GetName() == info.sourceMarker) {
            source.second = *it;
            return true;
        }
    return false;
}

/// The first file entry of the number that names a file; null for none.
const cdlayout::WaveFileInfo* FileOf(const cdlayout::CDLayoutInfo& info, uint32_t id)
{
    for (const auto& file : info.files)
        if (file && file->id == id)
            return file->absolutePath.empty() ? nullptr : file.get();
    return nullptr;
}

/// Where the file's relative path leads from the layout; empty when it has none.
UTF16String ExpectedPath(const cdlayout::WaveFileInfo& file, const File& layoutFile)
{
    if (!zvcore::filesupport::IsNormalizedRelativePath(file.relativePath))
        return {};
    return zvcore::filesupport::MakeFileFromPath(file.relativePath, layoutFile).FullPath();
}

/// The texts, genre and pause of the file on a track that was built.
void ApplyTrackInfo(hbe::CDSequence& sequence, const CDDocument::TrackPtr& track, const cdlayout::CDTrackInfo& info)
{
    const UTF16String* texts[] = {&info.title,    &info.artist,  &info.songwriter, &info.composer,
                                  &info.arranger, &info.message, &info.isrc,       &info.genre};
    for (int id = 1; id <= 8; ++id)
        sequence.SetTrackProperty(track, hbe::CDTextID(id), *texts[id - 1], false);
    sequence.SetTrackGenreCode(track, info.genreCode, false);
    // A pause the sequence refuses (negative, or past what a disc's sum holds) keeps the default.
    sequence.SetTrackPause(track, info.pause, true);
}

/// What the user hears of a layout that cannot be read: the file, the line and what was wrong.
UTF16String DamagedLayoutText(const UTF16String& path, const CDLayoutSerializer::ReadFailure& failure)
{
    const UTF16String what = failure.what.empty() ? GetSessionReturnCodeMessage(-1) : failure.what;
    if (failure.line == 0)
        return zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/CDDocumentFactory/LayoutUnreadable=The CD layout \"@0\" cannot be opened: @1"), path,
            what);
    return zvcore::utility::ReplaceInString(
        GetLocString("$$$/app/CDDocumentFactory/LayoutDamaged=The CD layout \"@0\" cannot be opened: line @1: @2"), path,
        Decimal(failure.line), what);
}

} // namespace

void CDDocumentFactory::CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                       std::vector<boost::intrusive_ptr<Document>>& documents,
                                       hbe::ExtendedErrorInfo& error, FileErrors* fileErrors, const AssetCreationParams&)
{
    documents.clear();
    CDDocumentFactory factory;
    if (const auto document = factory.DoCreateDocument(specifier, error, fileErrors)) {
        documents.push_back(document);
        return;
    }
    // Not a layout after all: perhaps a media file with this extension.
    hbe::ExtendedErrorInfo mediaError;
    DocumentUtils::CreateMediaDocuments(specifier, documents, mediaError, nullptr, AssetCreationParams());
    if (!documents.empty())
        error = mediaError;
}

boost::intrusive_ptr<CDDocument> CDDocumentFactory::DoCreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                                     hbe::ExtendedErrorInfo& error,
                                                                     FileErrors* fileErrors)
{
    if (!specifier)
        return nullptr;
    layoutFile_ = File(specifier->GetPath());
    // A layout that names itself, or two that name each other, would open without end.
    static std::set<UTF16String> opening;
    if (!opening.insert(layoutFile_.FullPath()).second) {
        error.SetErrorText(GetSessionReturnCodeMessage(-1));
        return nullptr;
    }
    struct Opened {
        std::set<UTF16String>& set;
        UTF16String path;
        ~Opened() { set.erase(path); }
    } opened{opening, layoutFile_.FullPath()};
    hbe::ExtendedErrorInfo readError;
    // The records are only read here: those of an earlier read of the same file serve as they are.
    boost::intrusive_ptr<const cdlayout::CDLayoutInfo> info;
    CDLayoutSerializer::ReadFailure failure;
    const int result = CDLayoutSerializer::Instance().ImportSharedFile(specifier->GetPath(), info, readError, &failure);
    if (result != 0 || !info) {
        error.SetErrorText(DamagedLayoutText(specifier->GetPath(), failure));
        if (readError.GetWarningCount() > 0 && zvcore::debug::TraceEnabled("app::Serializer", 1))
            zvcore::debug::Trace(
                zvcore::debug::ComposeTraceLine("app::Serializer", 1, zvcore::UTF16to8(readError.GetWarningText(0))));
        return nullptr;
    }
    for (size_t i = 0; i < readError.GetWarningCount(); ++i)
        error.AddWarning(readError.GetWarningText(i), false);

    std::map<uint32_t, boost::intrusive_ptr<Document>> documents;
    const uint32_t notFound = ImportAssets(*info, layoutFile_, documents, fileErrors);
    const auto layout = CDDocument::Create(specifier);
    layout->SetOriginalFilePath(specifier->GetPath());

    uint32_t notBuilt = 0;
    const auto asset = layout->GetCDAsset();
    if (const auto sequence = asset ? asset->GetCDSequence() : nullptr) {
        const UTF16String* disc[] = {&info->mcn,      &info->title,   &info->artist, &info->songwriter, &info->composer,
                                     &info->arranger, &info->message, &info->isrc,   &info->genre};
        for (int id = 0; id <= 8; ++id)
            sequence->SetDiscProperty(hbe::CDTextID(id), *disc[id]);
        sequence->SetDiscGenreCode(info->genreCode);
        // In ascending track number; tracks of one number in file order, none lost.
        std::vector<const cdlayout::CDTrackInfo*> tracks;
        tracks.reserve(info->tracks.size());
        for (const auto& track : info->tracks)
            tracks.push_back(track.get());
        std::stable_sort(tracks.begin(), tracks.end(),
                         [](const cdlayout::CDTrackInfo* a, const cdlayout::CDTrackInfo* b) { return a->index < b->index; });
        // Every track in one step: one at a time, each step would copy the whole layout.
        const auto waves = WaveSources(documents);
        std::vector<CDDocument::TrackSource> sources;
        std::vector<const cdlayout::CDTrackInfo*> built;
        sources.reserve(tracks.size());
        built.reserve(tracks.size());
        std::vector<CDDocument::OfflineTrack> offline;
        for (const cdlayout::CDTrackInfo* track : tracks) {
            CDDocument::TrackSource source;
            if (!FindTrackSource(*track, waves, source)) {
                ++notBuilt;
                // A track whose file was not found (or did not open) stays for the next save; one
                // whose marker its source lacks has lost its range, as a deleted marker takes it.
                if (!documents.count(track->fileID))
                    if (const cdlayout::WaveFileInfo* file = FileOf(*info, track->fileID))
                        offline.push_back({track, file, built.size(), ExpectedPath(*file, layoutFile_)});
                continue;
            }
            sources.push_back(std::move(source));
            built.push_back(track);
        }
        CDDocument::TrackVector made;
        // The file gives every track its texts: none are taken from the sources first.
        layout->AddCDTracksFromSources(sources, -1, false, made, false);
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i])
                ApplyTrackInfo(*sequence, made[i], *built[i]);
        layout->SetOfflineTracks(std::move(offline));
    }

    if (notFound > 0)
        error.AddWarning(zvcore::utility::ReplaceInString(
                             GetLocString("$$$/app/CDDocumentFactory/SomeFilesCouldNotOpen=@0 of the @1 files referenced by "
                                          "the session could not be found. Press the 'Link Media' button to locate the "
                                          "missing files now, or the 'OK' button to set the clips referencing missing "
                                          "files to offline, to be linked later."),
                             Decimal(notFound), Decimal(info->files.size())),
                         true);
    if (notBuilt == 1)
        error.AddWarning(GetLocString("$$$/app/CDDocumentFactory/OneTrackCouldNotBeCreated=1 track was not able to be "
                                      "created, as either the referenced file is missing or the file does not contain "
                                      "the required track marker."),
                         false);
    else if (notBuilt > 1)
        error.AddWarning(zvcore::utility::ReplaceInString(
                             GetLocString("$$$/app/CDDocumentFactory/SomeTracksCouldNotBeCreated=@0 tracks were not able "
                                          "to be created, as either the referenced files are missing or the files do "
                                          "not contain the required track markers."),
                             Decimal(notBuilt)),
                         false);
    layout->FlushForCrashRecovery();
    return layout;
}

uint32_t CDDocumentFactory::ImportAssets(const cdlayout::CDLayoutInfo& info, const File& layoutFile,
                                         std::map<uint32_t, boost::intrusive_ptr<Document>>& documents,
                                         FileErrors* fileErrors)
{
    // Every file is opened where the layout says, in one batch; only those not there are looked
    // for next to the layout, and the ones found there are opened in a second batch.
    std::vector<const cdlayout::WaveFileInfo*> asked;
    std::vector<boost::intrusive_ptr<AssetSpecifier>> specifiers;
    asked.reserve(info.files.size());
    specifiers.reserve(info.files.size());
    for (const auto& file : info.files) {
        if (file->absolutePath.empty())
            continue;
        asked.push_back(file.get());
        specifiers.push_back(new AssetSpecifier(File(file->absolutePath).FullPath(),
                                                hbe::PlioxHandlerID(file->mediaHandler), u""));
    }
    AssetCreationParams params;
    params.createVideoAsset = false;
    FileErrors errors;
    DocumentManager::DocumentList opened;
    if (!specifiers.empty())
        DocumentManager::Get().OpenFiles(specifiers, true, errors, params, &opened);

    // A file that failed to open is missing when it is not there: it is looked for, and its error
    // dropped. Any other failure is the caller's to hear of.
    const std::vector<bool> failed = FailedOnes(specifiers, errors);
    FileErrors kept;
    std::set<std::string> gone;
    for (auto& [errorFile, errorInfo] : errors) {
        if (!errorInfo.GetErrorText().empty() && !errorFile.Exists()) {
            gone.insert(errorFile.NativePath());
            continue;
        }
        kept.emplace_back(std::move(errorFile), std::move(errorInfo));
    }
    DocumentManager::DocumentList found = DocumentsOf(specifiers, failed, opened);

    uint32_t notFound = 0;
    std::vector<size_t> movedAt;
    std::vector<boost::intrusive_ptr<AssetSpecifier>> moved;
    for (size_t i = 0; i < specifiers.size(); ++i) {
        if (!failed[i] || gone.empty() || !gone.count(File(specifiers[i]->GetPath()).NativePath()))
            continue;
        File where;
        if (!FindMoved(*asked[i], layoutFile, where)) {
            ++notFound;
            continue;
        }
        movedAt.push_back(i);
        moved.push_back(new AssetSpecifier(where.FullPath(), hbe::PlioxHandlerID(asked[i]->mediaHandler), u""));
    }
    if (!moved.empty()) {
        FileErrors movedErrors;
        DocumentManager::DocumentList movedOpened;
        DocumentManager::Get().OpenFiles(moved, true, movedErrors, params, &movedOpened);
        const DocumentManager::DocumentList movedFound =
            DocumentsOf(moved, FailedOnes(moved, movedErrors), movedOpened);
        for (size_t k = 0; k < moved.size(); ++k)
            found[movedAt[k]] = movedFound[k];
        kept.insert(kept.end(), movedErrors.begin(), movedErrors.end());
    }

    for (size_t i = 0; i < asked.size(); ++i)
        if (found[i])
            documents.emplace(asked[i]->id, found[i]); // of two entries with one id the first wins
    if (fileErrors)
        fileErrors->insert(fileErrors->end(), kept.begin(), kept.end());
    return notFound;
}

UTF16String CDDocumentFactory::GetAssetFolderPathCallback()
{
    if (!layoutFile_.FullPath().empty())
        ApplicationSettings::Get().SetValue<UTF16String>(kSection_RootAssetFolderLocations, u"AssetFolderPath",
                                                         layoutFile_.FullPath(), this,
                                                         ApplicationSettings::SettingsFileSpecifier(1));
    return DocumentManager::Get().GetSessionAssetFolderPath();
}

bool CDDocumentFactory::ImportXMLProgressCallback(int done, int total, const char16_t* description)
{
    return DocumentManager::Get().ProgressUpdate(done, total, description ? UTF16String(description) : layoutFile_.GetName(),
                                                 nullptr);
}

} // namespace app
