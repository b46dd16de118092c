#include "Session/SessionOpener.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/Track.h"
#include "hsdk/IString.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/Guid.h"

namespace app::session {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

/// The text of a string an interface returned, its reference released; empty for none.
UTF16String Take(hsdk::IString* string)
{
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? UTF16String(held->GetString(), held->GetLength()) : UTF16String();
}

/// The handler named by a record; all zeros for none or for text that is no GUID.
zvcore::utility::Guid HandlerOf(hses::IQueryFileInfo& file)
{
    zvcore::utility::Guid id;
    const UTF16String text = Take(file.GetImportHandlerID());
    if (!text.empty() && !zvcore::utility::Guid::StringToGUID(text, id))
        id = zvcore::utility::Guid();
    return id;
}

/// Only a regular file (through links) is media to open: a FIFO would block the open, a device or
/// a folder is never a session's file.
bool IsRegularFile(const File& file)
{
    struct stat status {};
    return !file.IsEmpty() && ::stat(file.NativePath().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

/// `relative` under `folder`, kept only when it stays inside that folder: a stored path taken as
/// relative to the session must not climb out of it by "..".
std::optional<File> UnderFolder(const Dir& folder, const UTF16String& relative)
{
    try {
        File file(folder, relative);
        const std::string& root = folder.NativePath();
        const std::string& path = file.NativePath();
        const bool inside = path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root.back() == '/' || path[root.size()] == '/');
        if (inside)
            return file;
    } catch (...) {
    }
    return std::nullopt;
}

/// The most trailing parts of a stored path tried under the session's folder: a hostile path of
/// many components costs a bounded number of lookups.
constexpr size_t kMaxTrailingParts = 64;

/// The trailing parts of a stored path, longest first, down to its last component: a project
/// folder moved or copied elsewhere keeps its media in the same sub-folders beside the session.
/// Both separators count (a path of another system); a part holding "." or ".." is left out.
std::vector<UTF16String> TrailingParts(const UTF16String& stored)
{
    std::vector<UTF16String> components;
    for (size_t start = 0; start <= stored.size();) {
        const size_t end = std::min(stored.find_first_of(u"\\/", start), stored.size());
        if (end > start)
            components.push_back(stored.substr(start, end - start));
        start = end + 1;
    }
    std::vector<UTF16String> parts;
    const size_t first = components.size() > kMaxTrailingParts ? components.size() - kMaxTrailingParts : 0;
    for (size_t from = first; from < components.size(); ++from) {
        UTF16String part;
        bool plain = true;
        for (size_t i = from; i < components.size(); ++i) {
            plain = plain && components[i] != u"." && components[i] != u"..";
            part += (i > from ? u"/" : u"") + components[i];
        }
        if (plain)
            parts.push_back(std::move(part));
    }
    return parts;
}

/// Where a stored path is looked for, in order.
std::vector<File> Candidates(const UTF16String& stored, const File& sessionFile)
{
    std::vector<File> candidates;
    // A path holding a NUL names no file the system could open.
    if (stored.empty() || stored.find(u'\0') != UTF16String::npos)
        return candidates;
    const auto add = [&candidates](File file) {
        if (!file.IsEmpty() && std::find(candidates.begin(), candidates.end(), file) == candidates.end())
            candidates.push_back(std::move(file));
    };
    // The stored path itself, when it is absolute: a relative one means the session's folder,
    // never the folder this process happens to run in.
    if (stored.front() == u'/')
        add(File(stored));
    const Dir folder = sessionFile.Parent();
    if (folder.IsEmpty())
        return candidates;
    // The form sessions write for files beside or above them: "./x.wav", "../Audio/x.wav".
    if (zvcore::filesupport::IsNormalizedRelativePath(stored))
        add(zvcore::filesupport::MakeFileFromPath(stored, sessionFile));
    // Then its trailing parts inside the session's folder, ending with the bare name.
    for (const UTF16String& part : TrailingParts(stored))
        if (std::optional<File> file = UnderFolder(folder, part))
            add(std::move(*file));
    return candidates;
}

/// The creation options of one list: the second flag asks for the file's audio, the third for its
/// video.
AssetCreationParams ImportParams(bool audio, bool video)
{
    AssetCreationParams params;
    params.searchHandlers = true;
    params.createAudioAssetForVideo = audio;
    params.createVideoAsset = video;
    params.extractEmbeddedProject = false;
    params.interactiveOpen = false;
    params.appendToActiveDocument = false;
    params.handlerSearchLevel = 2;
    return params;
}

} // namespace

SessionOpener::SessionOpener() = default;
SessionOpener::SessionOpener(const SessionOpener& other) = default;
SessionOpener& SessionOpener::operator=(const SessionOpener& other) = default;
SessionOpener::~SessionOpener() = default;

void SessionOpener::CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                   std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                                   std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                                   const AssetCreationParams& params)
{
    documents.clear();
    SessionOpener opener;
    if (boost::intrusive_ptr<MultitrackDocument> session = opener.DoCreateDocument(specifier, error, fileErrors)) {
        documents.push_back(session);
        return;
    }
    // A file of a session extension may still be media. When it is not, the session's reason is
    // the one the user sees.
    hbe::ExtendedErrorInfo mediaError;
    DocumentUtils::CreateMediaDocuments(std::move(specifier), documents, mediaError, fileErrors, params);
    if (!documents.empty())
        error = mediaError;
}

bool SessionOpener::IsNativeSessionFile(const File& file) { return file.GetExtension(false) == u"hvsx"; }

void SessionOpener::GetAssetImportTypes(const SessionQuery& session, std::set<uint32_t>& audioFileIDs,
                                        std::set<uint32_t>& videoFileIDs)
{
    audioFileIDs.clear();
    videoFileIDs.clear();
    if (!session)
        return;
    for (uint32_t t = 0, tracks = session->GetAudioTrackCount(); t < tracks; ++t) {
        const hsdk::InterfacePtr<hses::IQueryAudioTrack> track(session->GetAudioTrack(t));
        if (!track || track->GetTrackType() == 0)
            continue;
        for (uint32_t c = 0, clips = track->GetClipCount(); c < clips; ++c)
            if (const hsdk::InterfacePtr<hses::IQueryAudioClip> clip(track->GetClip(c)); clip)
                audioFileIDs.insert(clip->GetFileID());
    }
    if (session->GetVideoTrackCount() == 0)
        return;
    // Only the first video track plays.
    const hsdk::InterfacePtr<hses::IQueryVideoTrack> video(session->GetVideoTrack(0));
    if (!video)
        return;
    for (uint32_t c = 0, clips = video->GetClipCount(); c < clips; ++c)
        if (const hsdk::InterfacePtr<hses::IQueryVideoClip> clip(video->GetClip(c)); clip)
            videoFileIDs.insert(clip->GetFileID());
}

uint32_t SessionOpener::ImportAssets(const SessionQuery& session, const std::set<uint32_t>& audioFileIDs,
                                     const std::set<uint32_t>& videoFileIDs, const File& sessionFile,
                                     DocumentMap& documents, FileErrors* openResults)
{
    DocumentManager& manager = DocumentManager::Get();
    SpecifierList audioOnly, videoOnly, rest;
    std::map<UTF16String, UTF16String> foundAt;
    FileErrors results;
    DocumentMap local;
    uint32_t notFound = 0;
    const uint32_t fileCount = session ? session->GetFileCount() : 0;

    for (uint32_t i = 0; i < fileCount; ++i) {
        const hsdk::InterfacePtr<hses::IQueryFileInfo> file(session->GetFile(i));
        if (!file)
            continue;
        const uint32_t fileID = file->GetFileID();
        const bool audio = audioFileIDs.count(fileID) != 0;
        const bool video = videoFileIDs.count(fileID) != 0;
        const UTF16String stored = Take(file->GetPath());
        // The clip builder tells a clip without a file by this map, so the path goes in before a
        // record resolved to an open document ends here.
        if (!stored.empty())
            mFilePathsByID[fileID] = stored;

        zvcore::utility::Guid documentID;
        if (const UTF16String text = Take(file->GetDocumentID());
            !text.empty() && zvcore::utility::Guid::StringToGUID(text, documentID)) {
            if (DocumentPtr open = manager.FindDocumentFromUniqueID(documentID)) {
                local[fileID] = open;
                mFilePathsByID.emplace(fileID, stored);
                continue;
            }
        }
        if (stored.empty())
            continue;

        boost::intrusive_ptr<AssetSpecifier> specifier(
            new AssetSpecifier(stored, HandlerOf(*file), Take(file->GetImportSettings())));
        if (const File found = FindAssetFile(stored, sessionFile); !found.IsEmpty()) {
            foundAt[stored] = found.FullPath();
            specifier->SetPath(found.FullPath());
            if (audio && !video)
                audioOnly.push_back(specifier);
            else if (video && !audio)
                videoOnly.push_back(specifier);
            else
                rest.push_back(specifier);
            if (!audio && !video)
                mUnreferencedFiles.push_back(specifier);
        } else {
            if (!audio && !video) {
                mUnreferencedFiles.push_back(specifier);
                mMissingUnreferencedFiles.push_back(specifier);
            }
            ++notFound;
        }
    }

    const std::pair<const SpecifierList*, AssetCreationParams> lists[] = {
        {&audioOnly, ImportParams(true, false)},
        {&videoOnly, ImportParams(false, true)},
        {&rest, ImportParams(true, true)},
    };
    for (const auto& [list, params] : lists) {
        if (list->empty())
            continue;
        FileErrors opened;
        manager.OpenFiles(*list, true, opened, params, nullptr);
        results.insert(results.end(), opened.begin(), opened.end());
    }

    for (uint32_t i = 0; i < fileCount; ++i) {
        const hsdk::InterfacePtr<hses::IQueryFileInfo> file(session->GetFile(i));
        if (!file)
            continue;
        const UTF16String stored = Take(file->GetPath());
        if (stored.empty())
            continue;
        const auto at = foundAt.find(stored);
        const UTF16String path = at != foundAt.end() ? at->second : stored;
        const UTF16String fullPath = File(path).FullPath();
        bool failed = false;
        for (const auto& [resultFile, error] : results)
            if (error.HasError() && resultFile.FullPath() == fullPath)
                failed = true;
        if (failed)
            continue;
        boost::intrusive_ptr<AssetSpecifier> specifier(
            new AssetSpecifier(path, HandlerOf(*file), Take(file->GetImportSettings())));
        DocumentPtr document = manager.FindDocument(specifier);
        if (!document && !specifier->GetPrivateSettings().empty()) {
            specifier->SetPrivateSettings({});
            document = manager.FindDocument(specifier);
        }
        if (document)
            local.emplace(file->GetFileID(), document);
    }

    if (openResults)
        openResults->insert(openResults->end(), results.begin(), results.end());
    documents = std::move(local);
    return notFound;
}

File SessionOpener::FindAssetFile(const UTF16String& stored, const File& sessionFile)
{
    for (File& candidate : Candidates(stored, sessionFile))
        if (IsRegularFile(candidate))
            return std::move(candidate);
    return {};
}

UTF16String SessionOpener::RegisterOfflineClipFile(const ClipPtr& clip, uint32_t fileID, const SessionQuery& session,
                                                   const boost::intrusive_ptr<MultitrackDocument>& document)
{
    if (!clip || !clip->IsOffline() || !session)
        return {};
    for (uint32_t i = 0, count = session->GetFileCount(); i < count; ++i) {
        const hsdk::InterfacePtr<hses::IQueryFileInfo> file(session->GetFile(i));
        if (!file || file->GetFileID() != fileID)
            continue;
        const UTF16String path = Take(file->GetPath());
        // What the record says of the file stays with it: a later save writes it back.
        boost::intrusive_ptr<AssetSpecifier> specifier(
            new AssetSpecifier(path, HandlerOf(*file), Take(file->GetImportSettings())));
        if (document)
            document->AddSpecifierForOfflineClip(clip, specifier, file->GetDuration());
        return path.empty() ? UTF16String() : File(path).GetTitle();
    }
    return {};
}

void SessionOpener::SetSequence(const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence)
{
    mSequence = sequence;
    const boost::intrusive_ptr<hbe::MasterTrack> master = sequence ? sequence->GetAudioTrackGroup()->GetMasterTrack() : nullptr;
    mMasterTrackID = master ? master->GetID() : -1;
}

void SessionOpener::SetDocumentsByFileID(const DocumentMap& documents) { mDocumentsByFileID = documents; }

} // namespace app::session
