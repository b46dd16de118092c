/*
 * Replaces a range of a sequence with audio prepared by the caller, undoably and with optional
 * crossfades. The first redo captures the old blocks, makes the edit and captures the result, and
 * that result serves later redos. Undo reverses the edit by the same split between partial and
 * full channel coverage, then by which lengths are zero. The duration read at construction is the
 * one undo returns to, so the sequence must not change between construction and the first redo.
 */
#include "Wave/ReplaceAudioAction.h"

#include "CrossfadeLengths.h"
#include "SequenceEdits.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CrossfadeUtils.h"

namespace app::AudioSourceSequence {

// Unlike PasteAction, this does not move the audio: its entries must already lie at `start`, since
// a partial write passes no position along.
ReplaceAudioAction::ReplaceAudioAction(const zvcore::UTF16String& name, const zvcore::UTF16String& actionType,
                                       boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int64_t start,
                                       int64_t oldLength, int64_t newLength, const hbe::AudioSelection& newAudio,
                                       bool crossfade)
    : zvundo::Action(true, false, name),
      start_(start),
      oldLength_(oldLength),
      newLength_(newLength),
      sequence_(std::move(sequence)),
      newAudio_(newAudio),
      initialDuration_(sequence_->GetDuration()),
      crossfade_(crossfade)
{
    SetActionType(actionType);
}

ReplaceAudioAction::~ReplaceAudioAction() = default;

boost::intrusive_ptr<zvcore::utility::RefCountedObject> ReplaceAudioAction::GetParameterBlob() const
{
    return parameterBlob_;
}

void ReplaceAudioAction::SetParameterBlob(boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob)
{
    parameterBlob_ = std::move(blob);
}

// The selection has one entry per channel, so one entry against a stereo sequence is partial.
bool ReplaceAudioAction::IsPartial() const { return int(newAudio_.size()) != sequence_->GetChannelCount(); }

void ReplaceAudioAction::RedoSelf()
{
    if (resultBlocks_.empty())
        DoSelf();
    else // the crossfades are part of the result blocks
        SwapInAudio(*sequence_, resultBlocks_, IsPartial(), start_, oldLength_, newLength_);
}

void ReplaceAudioAction::DoSelf()
{
    // The clamp matters when a partial write passes the end: start 900, new length 200 and
    // duration 1000 capture only 900 to 1000.
    const int64_t captureEnd = IsPartial() ? std::min(start_ + newLength_, initialDuration_) : start_ + oldLength_;
    sequence_->CopyAllBlocksInTimeRange(replacedBlocks_, start_, captureEnd);
    if (!newAudio_.empty()) {
        if (crossfade_) {
            hbe::AudioSelection copy;
            hbe::CopySelection(newAudio_, copy);
            std::tie(firstCrossfade_, secondCrossfade_) = hbe::CrossfadeUtils::CreateFadesForReplaceAudio(
                sequence_, copy, start_, oldLength_, newLength_, GetEditCrossfadeLength(sequence_->GetSampleRate()));
        }
        SwapInAudio(*sequence_, newAudio_, IsPartial(), start_, oldLength_, newLength_);
        // Without crossfade_ both fades are still empty, and AddCrossfades skips them.
        AddCrossfades(*sequence_, firstCrossfade_, secondCrossfade_);
    }
    // Captured last, so that the result includes the fades.
    sequence_->CopyAllBlocksInTimeRange(resultBlocks_, start_, start_ + newLength_);
}

void ReplaceAudioAction::UndoSelf()
{
    if (IsPartial()) {
        const int64_t duration = sequence_->GetDuration();
        // The tail the edit added goes first; the old blocks cover only what lay within the
        // initial duration.
        if (duration > initialDuration_)
            sequence_->RemoveAudio(initialDuration_, duration, true);
        sequence_->ReplaceAudio(replacedBlocks_);
    } else if (newLength_ == 0 && oldLength_ != 0) {
        sequence_->AddAudio(replacedBlocks_, false);
    } else if (newLength_ != 0 && oldLength_ != 0) {
        // If the capture found no blocks there is nothing to put back, and the new range is simply
        // removed.
        if (!replacedBlocks_.empty())
            sequence_->ReplaceAudio(start_, start_ + newLength_, replacedBlocks_);
        else
            sequence_->RemoveAudio(start_, start_ + newLength_, true);
    } else if (newLength_ != 0) {
        sequence_->RemoveAudio(start_, start_ + newLength_, true);
    }
}

} // namespace app::AudioSourceSequence
