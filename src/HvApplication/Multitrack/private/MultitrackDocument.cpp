#include "Multitrack/MultitrackDocument.h"

namespace app {

MultitrackDocument::MultitrackDocument(boost::intrusive_ptr<MultitrackAsset> asset)
    : asset_(std::move(asset)), bitDepth_(asset_ ? asset_->GetBitDepth() : pliox::kAudioSampleType_24Bit)
{
}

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
