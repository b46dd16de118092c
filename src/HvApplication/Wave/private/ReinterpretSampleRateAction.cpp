/*
 * Gives a sequence another sample rate without resampling: its blocks are handed back marked with
 * the new rate. The first redo saves the format and block list twice, once as they are and once
 * changed; after that, redo and undo only switch between the two pairs.
 */
#include "Wave/ReinterpretSampleRateAction.h"

#include "hbe/AudioSourceSequence.h"

namespace app::AudioSourceSequence {

ReinterpretSampleRateAction::ReinterpretSampleRateAction(const zvcore::UTF16String& name,
                                                         const zvcore::UTF16String& actionType,
                                                         boost::intrusive_ptr<hbe::AudioSourceSequence> sequence,
                                                         int sampleRate)
    : zvundo::Action(true, false, name), sequence_(std::move(sequence)), sampleRate_(sampleRate)
{
    SetActionType(actionType);
}

ReinterpretSampleRateAction::~ReinterpretSampleRateAction() = default;

void ReinterpretSampleRateAction::RedoSelf()
{
    if (!done_) {
        done_ = true;
        oldFormat_ = sequence_->GetAudioFormat();
        newFormat_ = oldFormat_;
        newFormat_.SetSampleRate(sampleRate_);
        const int64_t duration = sequence_->GetDuration();
        // An empty sequence has no blocks to mark, so only its format changes.
        if (duration != 0) {
            sequence_->CopyAllBlocksInTimeRange(oldBlocks_, 0, duration);
            sequence_->CopyAllBlocksInTimeRange(newBlocks_, 0, duration);
            // The sample count stays the same, so the playing time changes: 48000 samples marked
            // 24000 last two seconds instead of one.
            for (auto& entry : newBlocks_)
                entry.second.SetSampleRate(sampleRate_);
        }
    }
    sequence_->SetNewFormat(newFormat_, newBlocks_);
}

void ReinterpretSampleRateAction::UndoSelf()
{
    if (done_)
        sequence_->SetNewFormat(oldFormat_, oldBlocks_);
}

} // namespace app::AudioSourceSequence
