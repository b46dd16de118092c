/*
 * Declares an undoable conversion that carries both formats, both lengths and the audio to put in
 * place, so one object can serve undo and redo.
 */
#pragma once
// Puts converted audio (another sample type, rate or layout) in place of the sequence's content.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvundo/Action.h"

namespace hbe {
// Inside the namespace below, plain AudioSourceSequence names that namespace, so the class must be
// written with hbe::.
class AudioSourceSequence;
}

namespace app::AudioSourceSequence {

class ConvertSampleTypeAction : public zvundo::Action {
public:
    // The two formats share a type, as do the start and lengths, so swapped arguments still
    // compile.
    ConvertSampleTypeAction(const zvcore::UTF16String& name, const zvcore::UTF16String& actionType,
                            boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int64_t start, int64_t oldLength,
                            int64_t newLength, hbe::AudioFormat oldFormat, hbe::AudioFormat newFormat,
                            const hbe::AudioSelection& convertedAudio);
    ~ConvertSampleTypeAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;
    virtual void DoSelf();

private:
    int64_t start_;
    int64_t oldLength_;
    // Differs from oldLength_ when the rate changes: one second at 44100 Hz is 44100 samples, at
    // 48000 Hz 48000.
    int64_t newLength_;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    hbe::AudioFormat newFormat_;
    hbe::AudioFormat oldFormat_;
    hbe::AudioSelection oldBlocks_;
    hbe::AudioSelection newBlocks_;
    hbe::AudioSelection convertedAudio_;
    bool done_ = false;
};

} // namespace app::AudioSourceSequence
