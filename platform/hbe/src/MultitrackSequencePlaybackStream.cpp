#include "hbe/MultitrackSequencePlaybackStream.h"

#include <utility>

#include "hbe/MultitrackSequence.h"

namespace hbe {

MultitrackSequencePlaybackStream::MultitrackSequencePlaybackStream(boost::intrusive_ptr<MultitrackSequence> sequence)
    : sequence_(std::move(sequence)), renderer_(new MultitrackSequenceRenderer(sequence_))
{
}

MultitrackSequencePlaybackStream::~MultitrackSequencePlaybackStream() = default;

int64_t MultitrackSequencePlaybackStream::GetDuration() const { return sequence_->GetDuration(); }

double MultitrackSequencePlaybackStream::GetTimeScale() const { return sequence_->GetSampleRate(); }

} // namespace hbe
