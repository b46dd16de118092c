/*
 * Keeps one sequence together with an old and a new format and an old and a new set of audio
 * blocks, the two states its undo and redo overrides move between.
 */
#pragma once
// Reads the same samples at another rate: only the format changes.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvundo/Action.h"

namespace hbe {
class AudioSourceSequence;
}

namespace app::AudioSourceSequence {

class ReinterpretSampleRateAction : public zvundo::Action {
public:
    ReinterpretSampleRateAction(const zvcore::UTF16String& name, const zvcore::UTF16String& actionType,
                                boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int sampleRate);
    ~ReinterpretSampleRateAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    // Counted reference: the sequence stays alive for as long as this action does.
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    // The sample count stays while the playing time changes: 96000 samples last 2 s at 48000 Hz
    // but 1 s at 96000 Hz.
    int sampleRate_;
    hbe::AudioFormat newFormat_;
    hbe::AudioFormat oldFormat_;
    hbe::AudioSelection oldBlocks_;
    hbe::AudioSelection newBlocks_;
    bool done_ = false;
};

} // namespace app::AudioSourceSequence
