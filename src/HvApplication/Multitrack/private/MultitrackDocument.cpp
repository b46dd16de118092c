#include "Multitrack/MultitrackDocument.h"

#include "Asset/Asset.h"
#include "Constants/TypeIdentifiers.h"

namespace app {

MultitrackDocument::MultitrackDocument(boost::intrusive_ptr<MultitrackAsset> asset)
    : Document(kMultitrackDocumentRecoveryID, kDocumentCreation_None), asset_(std::move(asset)),
      bitDepth_(asset_ ? asset_->GetBitDepth() : pliox::kAudioSampleType_24Bit)
{
}

MultitrackDocument::~MultitrackDocument() = default;

const zvcore::utility::Guid& MultitrackDocument::GetType() const { return kMultitrackDocumentID; }
boost::intrusive_ptr<Asset> MultitrackDocument::GetAsset() { return asset_; }
int64_t MultitrackDocument::GetDuration() const { return asset_ ? asset_->GetDuration() : 0; }
void MultitrackDocument::SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const {}
// The record holds no state of the session's own yet (see SerializeOutForCrashRecovery): the
// auto-save copy it was opened from is all there is to recover.
void MultitrackDocument::SerializeInAfterRecoveryFromCrash(const zvcore::proplist::PropList&) {}

void MultitrackDocument::SetBitDepth(pliox::AudioSampleType type)
{
    bitDepth_ = type;
    if (asset_)
        asset_->SetBitDepth(type);
    if (recordingHelper_)
        recordingHelper_->SetBitDepth(type);
}

void MultitrackDocument::SetRecordingHelper(boost::intrusive_ptr<RecordingHelper> helper)
{
    recordingHelper_ = std::move(helper);
    if (recordingHelper_)
        recordingHelper_->SetBitDepth(bitDepth_);
}

} // namespace app
