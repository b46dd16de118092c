/*
 * Removes a range from the chosen channels and puts it back on undo. When these are all the
 * channels of the sequence, the gap closes; otherwise the range falls silent and later audio stays
 * aligned across channels. The first run prepares the crossfades and captures the removed blocks,
 * and later redos reuse them.
 */
#include "Wave/DeleteAction.h"

#include "CrossfadeLengths.h"
#include "SequenceEdits.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CrossfadeUtils.h"

namespace app::AudioSourceSequence {

DeleteAction::DeleteAction(const std::vector<int>& channels, boost::intrusive_ptr<hbe::AudioSourceSequence> sequence,
                           int64_t start, int64_t length, const zvcore::UTF16String& name,
                           const zvcore::UTF16String& actionType)
    : zvundo::Action(true, false, name), start_(start), length_(length), sequence_(std::move(sequence)), channels_(channels)
{
    SetActionType(actionType);
}

DeleteAction::~DeleteAction() = default;

void DeleteAction::RedoSelf()
{
    const hbe::AudioSourceChannelGroup group = sequence_->GetAudioSourceChannelGroup(channels_);
    const bool allChannels = int(group.size()) == sequence_->GetChannelCount();
    // Fades and blocks must be taken while the range is still there, so this comes before
    // RemoveAudio.
    if (!captured_) {
        captured_ = true;
        int64_t from = start_, to = start_ + length_;
        if (allChannels) {
            firstCrossfade_ = hbe::CrossfadeUtils::CreateFadesForRippleDelete(
                sequence_, group, start_, length_, GetDeleteCrossfadeLength(sequence_->GetSampleRate()));
            if (!firstCrossfade_.empty() && hbe::GetSelectionLength(firstCrossfade_) != 0) {
                const auto& lowest = firstCrossfade_.begin()->second;
                crossfadeStart_ = lowest.GetStart();
                crossfadeLength_ = lowest.GetLength();
                from = crossfadeStart_;
                // Widens the capture to the audio the join overwrites on both sides. With start
                // 1000, length 500 and a 96-long crossfade from 952, it runs from 952 to 1548.
                to = crossfadeStart_ + crossfadeLength_ + length_;
            }
        } else {
            std::tie(firstCrossfade_, secondCrossfade_) = hbe::CrossfadeUtils::CreateFadesForSilenceOperation(
                sequence_, group, start_, length_, length_, GetEditCrossfadeLength(sequence_->GetSampleRate()));
        }
        sequence_->CopyAllBlocksInTimeRange(removedBlocks_, from, to);
    }
    sequence_->RemoveAudio(group, start_, start_ + length_, allChannels);
    // Added last, because the join's position counts in the shortened sequence.
    AddCrossfades(*sequence_, firstCrossfade_, secondCrossfade_);
}

void DeleteAction::UndoSelf()
{
    const hbe::AudioSourceChannelGroup group = sequence_->GetAudioSourceChannelGroup(channels_);
    // In that example undo replaces the 96 samples of the join with the 596 captured.
    if (int(group.size()) == sequence_->GetChannelCount())
        // Without a crossfade both are 0: the removed blocks go back in at their own start.
        sequence_->ReplaceAudio(crossfadeStart_, crossfadeStart_ + crossfadeLength_, removedBlocks_);
    else
        sequence_->AddAudio(removedBlocks_, true);
}

} // namespace app::AudioSourceSequence
