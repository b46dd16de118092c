/*
 * Holds a counted reference to a sequence and a bit depth that is limited to three sample types.
 */
#include "Multitrack/RecordingHelper.h"

#include <utility>

#include "hbe/MultitrackSequence.h"

namespace app {

RecordingHelper::RecordingHelper(boost::intrusive_ptr<hbe::MultitrackSequence> sequence)
    : sequence_(std::move(sequence))
{
}

RecordingHelper::~RecordingHelper() = default;

boost::intrusive_ptr<hbe::MultitrackSequence> RecordingHelper::GetSequence() const { return sequence_; }

void RecordingHelper::SetBitDepth(pliox::AudioSampleType type)
{
    // Another sample type is ignored without a report, and the depth set before stays.
    if (type == pliox::kAudioSampleType_16Bit || type == pliox::kAudioSampleType_24Bit ||
        type == pliox::kAudioSampleType_32BitFloat)
        bitDepth_ = type;
}

} // namespace app
