/*
 * Switches a sequence to another format together with its converted audio, and back again. The
 * first redo captures the old blocks, sets the new format and captures the resulting blocks; later
 * redos and undos just swap between the two captures.
 */
#include "Wave/ConvertSampleTypeAction.h"

#include "hbe/AudioSourceSequence.h"

namespace app::AudioSourceSequence {

ConvertSampleTypeAction::ConvertSampleTypeAction(const zvcore::UTF16String& name, const zvcore::UTF16String& actionType,
                                                 boost::intrusive_ptr<hbe::AudioSourceSequence> sequence,
                                                 int64_t start, int64_t oldLength, int64_t newLength,
                                                 hbe::AudioFormat oldFormat, hbe::AudioFormat newFormat,
                                                 const hbe::AudioSelection& convertedAudio)
    : zvundo::Action(true, false, name),
      start_(start),
      oldLength_(oldLength),
      newLength_(newLength),
      sequence_(std::move(sequence)),
      newFormat_(std::move(newFormat)),
      oldFormat_(std::move(oldFormat)),
      convertedAudio_(convertedAudio)
{
    SetActionType(actionType);
}

ConvertSampleTypeAction::~ConvertSampleTypeAction() = default;

void ConvertSampleTypeAction::DoSelf()
{
    // Must come before SetNewFormat, which replaces the blocks that undo needs. An empty sequence
    // has nothing to copy.
    if (oldLength_ > 0)
        sequence_->CopyAllBlocksInTimeRange(oldBlocks_, start_, start_ + oldLength_);
    sequence_->SetNewFormat(newFormat_, convertedAudio_);
    // Later redos use these blocks from the sequence instead of the audio first passed in.
    if (!convertedAudio_.empty())
        sequence_->CopyAllBlocksInTimeRange(newBlocks_, start_, start_ + newLength_);
}

void ConvertSampleTypeAction::RedoSelf()
{
    if (!done_) {
        DoSelf();
        done_ = true;
    } else {
        sequence_->SetNewFormat(newFormat_, newBlocks_);
    }
}

// Relies on an earlier RedoSelf having filled oldBlocks_.
void ConvertSampleTypeAction::UndoSelf() { sequence_->SetNewFormat(oldFormat_, oldBlocks_); }

} // namespace app::AudioSourceSequence
