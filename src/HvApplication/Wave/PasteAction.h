#pragma once
// Pastes a clip at a position, inserting it or writing it over existing audio, with edit
// crossfades at both edges. Its history type is always "A;Paste".

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvundo/Action.h"

namespace hbe {
class AudioSourceSequence;
}

namespace app::AudioSourceSequence {

class PasteAction : public zvundo::Action {
public:
    /// replacedLength 0 inserts the clip. A clip naming fewer channels than the sequence has is
    /// written over those channels only.
    PasteAction(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int64_t position, int64_t replacedLength,
                const hbe::AudioSelection& clip, const zvcore::UTF16String& name);
    ~PasteAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;
    virtual void DoSelf();

private:
    bool IsPartial() const;

    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    int64_t position_;
    int64_t replacedLength_;
    int64_t pasteLength_ = 0;
    hbe::AudioSelection pastedAudio_;
    hbe::AudioSelection replacedBlocks_;
    hbe::AudioSelection resultBlocks_;
    int64_t initialDuration_;
    hbe::AudioSelection firstCrossfade_;
    hbe::AudioSelection secondCrossfade_;
};

} // namespace app::AudioSourceSequence
