/*
 * Opens a list of files, reusing documents that are open, creating the others or appending their
 * audio to the active document. Each file is first matched against open documents, documents
 * created earlier in the same call and auto-save copies, then may be swapped for the project its
 * metadata names. New documents are collected in a local list and join the manager together after
 * the loop; activation follows as the last step. Failures go to the caller's error list file by
 * file and do not stop the rest; only a progress listener can.
 */
#include "Document/DocumentManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Asset/Asset.h"
#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/Document.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/VideoDocument.h"
#include "Document/private/OpenDepthScope.h"
#include "Document/private/SameFile.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "hbe/AudioFormat.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"

namespace app {

namespace {

using DocumentPtr = DocumentManager::DocumentPtr;
using DocumentList = DocumentManager::DocumentList;

/// The first of `documents` whose asset names the specifier's file, by FindDocument's rule.
DocumentPtr FindIn(const DocumentList& documents, const AssetSpecifier& specifier)
{
    const zvcore::UTF16String wanted = detail::ComparedPath(specifier);
    // A specifier without a comparable path matches nothing, not even another one without a path.
    if (wanted.empty())
        return nullptr;
    for (const DocumentPtr& document : documents) {
        boost::intrusive_ptr<Asset> asset = document->GetAsset();
        boost::intrusive_ptr<AssetSpecifier> other = asset ? asset->GetAssetSpecifier() : nullptr;
        if (other && detail::NamesSameFile(specifier, wanted, *other))
            return document;
    }
    return nullptr;
}

DocumentPtr FindByID(const DocumentList& documents, const zvcore::utility::Guid& id)
{
    // A default-constructed ID matches nothing, even a document that carries the same one.
    if (id == zvcore::utility::Guid())
        return nullptr;
    for (const DocumentPtr& document : documents)
        if (document->GetUniqueDocID() == id)
            return document;
    return nullptr;
}

/// The project path the asset's XMP names; empty without metadata, XMP or a path.
zvcore::UTF16String EmbeddedProjectOf(const Asset& asset)
{
    boost::intrusive_ptr<Metadata> metadata = asset.GetMetadata();
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    return xmp ? xmp->GetEmbeddedProjectPath() : zvcore::UTF16String();
}

/// The path comes from the file, so it is taken only where it leads to a project that can be
/// opened as one: an existing regular file whose extension has a document factory of its own (a
/// session or a layout). A relative path is read from the media file's folder.
bool IsProjectFile(const zvcore::filesupport::File& project)
{
    // With the error code, an unreadable path makes the test false instead of throwing.
    std::error_code error;
    if (project.IsEmpty() || !std::filesystem::is_regular_file(project.NativePath(), error))
        return false;
    return DocumentFactory::Get().HasOwnFactoryFunction(project.GetExtension(true));
}

zvcore::filesupport::File ProjectFile(const zvcore::filesupport::File& media, const zvcore::UTF16String& path)
{
    // For media /a/b/clip.wav, the path "p/x" leads to /a/b/p/x, while "/c/x" is taken as it
    // stands.
    if (std::filesystem::path(zvcore::UTF16to8(path)).is_absolute())
        return zvcore::filesupport::File(path);
    return zvcore::filesupport::File(media.Parent(), path);
}

} // namespace

void DocumentManager::OpenFiles(const std::vector<boost::intrusive_ptr<AssetSpecifier>>& specifiers, bool dontActivate,
                                FileErrors& errors, const AssetCreationParams& params, DocumentList* openedDocuments)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // Lives until the method returns, so opens that start inside this one, from a factory or a
    // listener, see a depth of at least 2.
    const detail::OpenDepthScope depth(OpenDepth());
    GetDocumentsAboutToBeAddedPerformanceMeasureOnlySignal()();
    DocumentFactory& factory = DocumentFactory::Get();
    OpeningDocumentsProgressSignal& progress = GetOpeningDocumentsProgressSignal();

    hbe::ExtendedErrorInfo errorRecord;
    DocumentList created;
    DocumentPtr toActivate;
    DocumentPtr lastCreated;
    const int total = int(specifiers.size());
    for (int i = 0; i < total; ++i) {
        boost::intrusive_ptr<AssetSpecifier> specifier = specifiers[size_t(i)];
        // A null entry becomes an empty specifier, so it takes the ordinary path and is reported
        // as a file not found.
        if (!specifier)
            specifier = new AssetSpecifier();
        zvcore::filesupport::File file(specifier->GetPath());
        zvcore::UTF16String progressText;
        bool activate = !dontActivate;

        // A document that has the file open already. Documents this call made count too: the same
        // file twice in one request is one document.
        DocumentPtr existing;
        // Appending skips this search, since a file that is already open may still have its audio
        // added to the active document.
        if (!params.appendToActiveDocument) {
            existing = FindDocument(specifier);
            // FindDocument does not know these yet, because they are added to the manager only
            // after the loop.
            if (!existing)
                existing = FindIn(created, *specifier);
        }
        // The file may be an open document's auto-save copy: that document is reopened, and shown.
        if (!existing && !file.IsEmpty()) {
            for (auto it = DocumentBegin(); it != DocumentEnd(); ++it) {
                if ((*it)->GetAutoSaveFile() == file) {
                    existing = *it;
                    // Overrides dontActivate for this file alone.
                    activate = true;
                }
            }
        }

        // A copy for each file, because the video case below changes it and the next file must
        // start from the caller's values.
        AssetCreationParams localParams = params;
        // The video of the file is open and its audio is asked for: its waveform document.
        boost::intrusive_ptr<VideoDocument> linkedVideo;
        if (existing && existing->GetType() == kVideoDocumentID && params.createAudioAssetForVideo) {
            if (auto* video = dynamic_cast<VideoDocument*>(existing.get())) {
                localParams.createVideoAsset = false;
                linkedVideo = video;
                // The search result replaces the video. If the waveform document is not open,
                // existing becomes null and the creation branch below makes it, without a second
                // video document.
                existing = FindDocumentFromUniqueID(video->GetLinkedWaveDocID());
                if (!existing)
                    existing = FindByID(created, video->GetLinkedWaveDocID());
            }
        }

        if (params.extractEmbeddedProject) {
            // Kept for comparison: the call changes file only when it takes a project.
            const zvcore::filesupport::File media = file;
            OpenFiles_ExtractEmbeddedProject(file, existing, params);
            // Only a project taken replaces what was asked for; the media's own specifier keeps its
            // handler and settings.
            if (file != media) {
                specifier = new AssetSpecifier(file.FullPath());
                // The call has already searched the open documents for the project, so only those
                // made in this request are left to check.
                if (!existing)
                    existing = FindIn(created, *specifier);
            }
        }

        if (!existing) {
            if (!file.Exists()) {
                errors.emplace_back(file, hbe::ExtendedErrorInfo(0, GetLocString("$$$/app/DocumentManager/CantFindFile="
                                                                              "Could not find the file.")));
            } else {
                // The record is shared by all files; without this, an earlier file's error would
                // be reported again for this one.
                errorRecord.Clear();
                lastCreated = nullptr;
                DocumentList made;
                if (!localParams.appendToActiveDocument) {
                    factory.CreateDocument(specifier, made, errorRecord, &errors, localParams);
                } else {
                    boost::intrusive_ptr<Metadata> metadata;
                    boost::intrusive_ptr<hbe::MediaReader> reader =
                        PlioxAssetFactory::CreateReader(specifier, localParams, errorRecord, metadata);
                    const hbe::AudioFormat format = reader ? reader->GetAudioFormat() : hbe::AudioFormat();
                    DocumentPtr active = GetActiveDocument();
                    bool appended = false;
                    // Only a readable source with a known rate and channels can be appended, and
                    // only to an active waveform document; otherwise the message below is used.
                    if (reader && format.GetSampleRate() > 0 && format.GetChannelCount() != 0 && active &&
                        active->GetType() == kWaveDocumentID) {
                        if (metadata)
                            metadata->SetReadyForUse(format.GetSampleRate());
                        const zvcore::UTF16String name = zvcore::filesupport::File(specifier->GetPath()).GetName();
                        appended = active->AddMediaReaderForOpenAppend(reader, metadata, name);
                    }
                    // Nothing appended is said, unless the reader's record says why already.
                    if (!appended && !errorRecord.HasError())
                        errorRecord.SetErrorText(GetLocString("$$$/app/DocumentManager/CantAppendFile="
                                                              "The file could not be added to the active document."));
                }
                if (!made.empty()) {
                    // One file can yield several documents; the last one stands for it in the
                    // progress report and the activation.
                    lastCreated = made.back();
                    created.insert(created.end(), made.begin(), made.end());
                    if (openedDocuments)
                        openedDocuments->insert(openedDocuments->end(), made.begin(), made.end());
                    if (boost::intrusive_ptr<Asset> asset = lastCreated->GetAsset())
                        progressText = asset->GetDisplayName(true);
                    if (!dontActivate)
                        toActivate = lastCreated;
                    // The pair is linked in both directions, and only if the file gave exactly one
                    // audio-only document. The ID stored on the video is what the lookup above
                    // uses when its audio is asked for again.
                    if (linkedVideo && made.size() == 1 && lastCreated->HasAudio() && !lastCreated->HasVideo()) {
                        linkedVideo->SetLinkedWaveDocID(lastCreated->GetUniqueDocID());
                        lastCreated->SetOriginationDocID(linkedVideo->GetUniqueDocID());
                    }
                }
                // Warnings count too, so a file can have an entry here and still have been opened.
                if (errorRecord.HasError() || errorRecord.GetWarningCount() != 0)
                    errors.emplace_back(file, errorRecord);
            }
        } else {
            // An active document needs no second activation. A later file can still replace this
            // choice, since only one document is activated at the end.
            if (activate && existing != GetActiveDocument())
                toActivate = existing;
            if (openedDocuments)
                openedDocuments->push_back(existing);
        }

        if (!progress.empty()) {
            // Only an outermost open numbers its items: its third file reports 3, while the same
            // file in a nested open reports -1.
            const int item = OpenDepth() < 2 ? i + 1 : -1;
            // A listener that returns false ends the loop, but documents made so far are still
            // added below.
            if (!progress(item, progressText, i + 1, total, lastCreated))
                break;
        }
    }

    if (!created.empty()) {
        // Must come before the check that follows, which tells by membership which documents the
        // manager accepted.
        AddDocuments(created);
        // A document the manager turned away (its file open in another) goes now, and is handed to
        // nobody.
        for (const DocumentPtr& document : created) {
            if (HasDocument(document))
                continue;
            document->SetDocumentReadyForClose();
            if (openedDocuments)
                openedDocuments->erase(std::remove(openedDocuments->begin(), openedDocuments->end(), document),
                                       openedDocuments->end());
        }
    }
    // Comes after the adding, so a new document is offered to the manager before it is made
    // active.
    if (toActivate)
        SetActiveDocument(toActivate);
    GetDocumentsAddedPerformanceMeasureOnlySignal()(!created.empty());
}

bool DocumentManager::ProgressUpdate(int current, int total, zvcore::UTF16String text, DocumentPtr document)
{
    OpeningDocumentsProgressSignal& progress = GetOpeningDocumentsProgressSignal();
    // With no listener nobody can cancel, so the answer is to go on.
    if (progress.empty())
        return true;
    if (text.empty() && document)
        if (boost::intrusive_ptr<Asset> asset = document->GetAsset())
            text = asset->GetDisplayName(false);
    // Passes -1 as the item, like a nested open, and hands the listener's answer back to the
    // caller.
    return progress(-1, text, current, total, document);
}

void DocumentManager::OpenFiles_ExtractEmbeddedProject(zvcore::filesupport::File& file, DocumentPtr& document,
                                                       const AssetCreationParams& params)
{
    zvcore::UTF16String path;
    // An open document answers from its own asset without reading the file again. One that has no
    // asset takes the other branch, as if the file were not open.
    if (boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr) {
        path = EmbeddedProjectOf(*asset);
    } else {
        // Opened only to read its metadata: never added, and what the open started ends now.
        boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier());
        specifier->SetPath(file.FullPath());
        specifier->SetPlioxHandlerID(hbe::PlioxHandlerID());
        DocumentList documents;
        // Errors from this trial open stay local and are dropped. If it fails, path stays empty
        // and the caller goes on with the media file.
        hbe::ExtendedErrorInfo error;
        FileErrors fileErrors;
        DocumentFactory::Get().CreateDocument(specifier, documents, error, &fileErrors, params);
        if (!documents.empty())
            if (boost::intrusive_ptr<Asset> first = documents.front()->GetAsset())
                path = EmbeddedProjectOf(*first);
        // Covers every document the factory made, not just the first one that was asked for its
        // metadata.
        for (const DocumentPtr& opened : documents)
            opened->SetDocumentReadyForClose();
    }
    if (path.empty())
        return;
    zvcore::filesupport::File project = ProjectFile(file, path);
    // Leaves both arguments untouched, so a path that leads to no usable project opens the media
    // as usual.
    if (!IsProjectFile(project))
        return;
    file = project;
    // Replaces the media's document even when nothing is found; null then tells the caller to
    // create the project's document.
    document = FindDocument(file.FullPath());
}

} // namespace app
