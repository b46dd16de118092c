#include "Wave/RecordAction.h"

#include "hbe/AudioSourceSequence.h"

namespace app::AudioSourceSequence {

RecordAction::RecordAction(const zvcore::UTF16String& name, const zvcore::UTF16String& actionType,
                           boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int64_t start, int64_t length,
                           const hbe::AudioSelection& audioBefore)
    : zvundo::Action(true, false, name), start_(start), length_(length), sequence_(std::move(sequence)),
      audioBefore_(audioBefore)
{
    SetActionType(actionType);
}

RecordAction::~RecordAction() = default;

void RecordAction::RedoSelf()
{
    // The recording is already in the sequence the first time: nothing to do until it is undone.
    if (captured_)
        sequence_->AddAudio(audioAfter_, true);
}

void RecordAction::UndoSelf()
{
    // What the recording made is kept at its first undo, when the sequence is as the recording
    // left it: taken when the action is posted, it would cost a copy of the whole block list for
    // every block a long recording adds.
    if (!captured_) {
        sequence_->CopyAllBlocksInTimeRange(audioAfter_, 0, sequence_->GetDuration());
        captured_ = true;
    }
    if (audioBefore_.empty()) {
        sequence_->RemoveAudio(0, sequence_->GetDuration(), true);
        return;
    }
    sequence_->AddAudio(audioBefore_, true);
    const int64_t before = hbe::GetSelectionLength(audioBefore_);
    if (sequence_->GetDuration() != before)
        sequence_->Trim(sequence_->GetDuration() - before);
}

} // namespace app::AudioSourceSequence
