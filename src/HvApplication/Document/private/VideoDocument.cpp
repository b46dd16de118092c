/*
 * Represents an open video as a document: it holds the video asset and the ID of the waveform
 * document that carries the sound. The link is an ID rather than a pointer, so neither document
 * keeps the other alive through it.
 */
#include "Document/VideoDocument.h"

#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Constants/PropertyListKeys.h"
#include "Constants/TypeIdentifiers.h"
#include "zvcore/proplist/PropList.h"

namespace app {

boost::intrusive_ptr<Document> VideoDocument::Create(boost::intrusive_ptr<VideoAsset> asset)
{
    return boost::intrusive_ptr<Document>(new VideoDocument(std::move(asset)));
}

// The initializer list fills asset_ before the body runs, so the flush finds the asset already in
// place.
VideoDocument::VideoDocument(boost::intrusive_ptr<VideoAsset> asset)
    : Document(kVideoDocumentRecoveryID, kDocumentCreation_None), asset_(std::move(asset))
{
    // The recovery file names the video from the start.
    FlushForCrashRecovery();
}

VideoDocument::~VideoDocument() = default;

const zvcore::utility::Guid& VideoDocument::GetType() const { return kVideoDocumentID; }
boost::intrusive_ptr<Asset> VideoDocument::GetAsset() { return asset_; }
boost::intrusive_ptr<VideoAsset> VideoDocument::GetVideoAsset() const { return asset_; }
// This is a constant: callers get 0 whatever the length of the asset, so 0 must not be read as an
// empty video.
int64_t VideoDocument::GetDuration() const { return 0; }
bool VideoDocument::HasAudio() const { return false; }
bool VideoDocument::HasVideo() const { return true; }
bool VideoDocument::SupportsTimeSelections() const { return false; }

void VideoDocument::SetDocumentReadyForClose()
{
    DisableCrashRecovery();
    Document::SetDocumentReadyForClose();
}

const zvcore::utility::Guid& VideoDocument::GetLinkedWaveDocID() const { return linkedWaveDocID_; }
void VideoDocument::SetLinkedWaveDocID(const zvcore::utility::Guid& id) { linkedWaveDocID_ = id; }

void VideoDocument::SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const
{
    // Entries left in the list by an earlier use would otherwise mix with this document's data.
    // Without an asset, the unique ID is the only entry.
    list.Clear();
    list.SetValue(kRecoveryKey_UniqueID, GetUniqueDocID().AsString());
    if (asset_)
        AddAssetSpecifierToRecoveryData(asset_->GetAssetSpecifier(), list);
}

} // namespace app
