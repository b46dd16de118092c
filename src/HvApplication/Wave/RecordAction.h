#pragma once
// Makes a recording that is already in the sequence undoable.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvundo/Action.h"

namespace hbe {
class AudioSourceSequence;
}

namespace app::AudioSourceSequence {

class RecordAction : public zvundo::Action {
public:
    /// audioBefore: the sequence's content before the recording (empty when it had none).
    RecordAction(const zvcore::UTF16String& name, const zvcore::UTF16String& actionType,
                 boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int64_t start, int64_t length,
                 const hbe::AudioSelection& audioBefore);
    ~RecordAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    int64_t start_;
    int64_t length_;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    hbe::AudioSelection audioBefore_;
    hbe::AudioSelection audioAfter_;
    bool captured_ = false; // audioAfter_ holds what the recording made
};

} // namespace app::AudioSourceSequence
