/*
 * Checks and changes documents in bulk, and finds the waveform document that belongs to a video
 * document. The list functions work only on the vector they are given, while the link functions
 * ask the DocumentManager. The link is looked up by ID on each call, so a waveform document that
 * is no longer listed there simply comes back as null.
 */
#include "DocumentUtils/DocumentListUtils.h"

#include "Asset/Asset.h"
#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/VideoDocument.h"
#include "Wave/WaveDocument.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"

namespace app::DocumentUtils {

bool CheckDocsForAlerts(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    // An empty list has no alerts, so the answer is false.
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetAlertType() != Document::kAlertType_None)
            return true;
    }
    return false;
}

bool CheckDocsForRunningOperations(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetBusyType() != Document::kBusyType_None)
            return true;
    }
    return false;
}

void CancelDocRunningOperations(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    // The vector is walked by reference: whatever CancelBusy sets off must not add to or remove
    // from this same vector, or the loop's iterators become invalid. The same holds for ClearAlert
    // below.
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetBusyType() != Document::kBusyType_None)
            document->CancelBusy();
    }
}

void ClearDocAlerts(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetAlertType() != Document::kAlertType_None)
            document->ClearAlert(true);
    }
}

void CopyTimeSettings(boost::intrusive_ptr<Document> from, boost::intrusive_ptr<Document> to)
{
    // The flag is copied in both cases. When it is true the function stops there, and the explicit
    // time values of `to` are not touched.
    to->SetFollowTimeDefaults(from->IsFollowingTimeDefaults());
    if (from->IsFollowingTimeDefaults())
        return;
    Document::TimecodeFormat format{};
    int framesPerSecond = 0;
    int customFramesPerSecond = 0;
    Document::BeatInfo beatInfo;
    from->GetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
    to->SetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
}

bool HasDocument(boost::intrusive_ptr<Document> document) { return DocumentManager::Get().HasDocument(document); }

namespace {

boost::intrusive_ptr<WaveDocument> FindLinkedWaveDocument(const VideoDocument& video)
{
    // An ID that finds nothing and an ID that finds another kind of document both end as null,
    // because dynamic_cast passes a null pointer through.
    const boost::intrusive_ptr<Document> found = DocumentManager::Get().FindDocumentFromUniqueID(video.GetLinkedWaveDocID());
    return boost::intrusive_ptr<WaveDocument>(dynamic_cast<WaveDocument*>(found.get()));
}

} // namespace

boost::intrusive_ptr<WaveDocument> GetLinkedAudioForVideoDoc(boost::intrusive_ptr<VideoDocument> video, bool openIfMissing)
{
    if (!video)
        return nullptr;
    boost::intrusive_ptr<WaveDocument> linked = FindLinkedWaveDocument(*video);
    if (linked || !openIfMissing)
        return linked;
    const boost::intrusive_ptr<Asset> asset = video->GetAsset();
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    // Without a path there is nothing to open, and the lookup at the end still decides the result.
    if (specifier && specifier->HasPath()) {
        AssetCreationParams params;
        params.searchHandlers = true;
        params.createAudioAssetForVideo = true;
        // The video is already open as `video`, so only the audio asset is asked for; a video
        // asset here would lead to a second document for the same picture.
        params.createVideoAsset = false;
        params.extractEmbeddedProject = false;
        params.interactiveOpen = true;
        params.appendToActiveDocument = false;
        params.handlerSearchLevel = 2;
        std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>> errors;
        DocumentManager::Get().OpenFiles({specifier}, true, errors, params, nullptr);
    }
    // This function does not set the link itself. The opened audio is returned only if the video's
    // linked ID now names a listed waveform document; otherwise the result is null even though the
    // file was opened.
    return FindLinkedWaveDocument(*video);
}

boost::intrusive_ptr<Document> GetLinkedAudioForPossibleVideoDoc(boost::intrusive_ptr<Document> document)
{
    // The type ID is compared first and the cast then confirms the class; both must agree before
    // the link is followed.
    if (!document || document->GetType() != kVideoDocumentID)
        return nullptr;
    const boost::intrusive_ptr<VideoDocument> video(dynamic_cast<VideoDocument*>(document.get()));
    return video ? GetLinkedAudioForVideoDoc(video, false) : nullptr;
}

} // namespace app::DocumentUtils
