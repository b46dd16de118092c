/*
 * Pastes copied audio over a range of a sequence as an undoable edit. The first redo captures the
 * blocks about to be replaced, swaps the audio in, lays the crossfades on top and captures the
 * outcome; later redos put that outcome back instead of building fades again. Undo picks its
 * inverse from the same facts the swap used: whether every channel is covered, and whether the
 * pasted and replaced lengths are zero. Redo and undo have to alternate, because the lengths and
 * captured blocks describe the sequence just before or just after the paste.
 */
#include "Wave/PasteAction.h"

#include "CrossfadeLengths.h"
#include "SequenceEdits.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CrossfadeUtils.h"

namespace app::AudioSourceSequence {

PasteAction::PasteAction(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int64_t position,
                         int64_t replacedLength, const hbe::AudioSelection& clip, const zvcore::UTF16String& name)
    : zvundo::Action(true, false, name),
      sequence_(std::move(sequence)),
      position_(position),
      replacedLength_(replacedLength),
      initialDuration_(sequence_->GetDuration())
{
    if (!clip.empty()) {
        // The clip is copied first, so moving it to position_ does not shift the caller's
        // selection.
        hbe::CopySelection(clip, pastedAudio_);
        hbe::SetStartOffsetOfSelection(pastedAudio_, position_);
        pasteLength_ = hbe::GetSelectionLength(clip);
    }
    SetActionType(kHistoryActionType_Paste);
}

PasteAction::~PasteAction() = default;

bool PasteAction::IsPartial() const { return int(pastedAudio_.size()) != sequence_->GetChannelCount(); }

void PasteAction::RedoSelf()
{
    if (resultBlocks_.empty())
        DoSelf();
    else // the crossfades are part of the result blocks
        SwapInAudio(*sequence_, resultBlocks_, IsPartial(), position_, replacedLength_, pasteLength_);
}

void PasteAction::DoSelf()
{
    // A partial paste overwrites pasteLength_ samples and may run past the end, where there is
    // nothing to capture. With position 900, paste length 200 and duration 1000, blocks are
    // captured from 900 to 1000, and undo cuts off 1000 to 1100.
    const bool partial = IsPartial();
    const int64_t captureEnd =
        partial ? std::min(position_ + pasteLength_, initialDuration_) : position_ + replacedLength_;
    sequence_->CopyAllBlocksInTimeRange(replacedBlocks_, position_, captureEnd);
    if (!pastedAudio_.empty()) {
        hbe::AudioSelection copy;
        hbe::CopySelection(pastedAudio_, copy);
        // The fades need the old audio, so they are made before the swap and written after it.
        std::tie(firstCrossfade_, secondCrossfade_) = hbe::CrossfadeUtils::CreateFadesForReplaceAudio(
            sequence_, copy, position_, partial ? pasteLength_ : replacedLength_, pasteLength_,
            GetEditCrossfadeLength(sequence_->GetSampleRate()));
        SwapInAudio(*sequence_, pastedAudio_, partial, position_, replacedLength_, pasteLength_);
        AddCrossfades(*sequence_, firstCrossfade_, secondCrossfade_);
    }
    sequence_->CopyAllBlocksInTimeRange(resultBlocks_, position_, position_ + pasteLength_);
}

void PasteAction::UndoSelf()
{
    if (IsPartial()) {
        const int64_t duration = sequence_->GetDuration();
        if (duration > initialDuration_)
            sequence_->RemoveAudio(initialDuration_, duration, true);
        sequence_->ReplaceAudio(replacedBlocks_);
    } else if (pasteLength_ == 0 && replacedLength_ != 0) {
        sequence_->AddAudio(replacedBlocks_, false);
    } else if (pasteLength_ != 0 && replacedLength_ != 0) {
        sequence_->ReplaceAudio(position_, position_ + pasteLength_, replacedBlocks_);
    } else if (pasteLength_ != 0) {
        sequence_->RemoveAudio(position_, position_ + pasteLength_, true);
    }
}

} // namespace app::AudioSourceSequence
