#pragma once
// Puts new audio (rendered by an operation) in place of a range: inserting it, removing the range,
// or replacing it, with optional edit crossfades at both edges. Audio naming fewer channels than
// the sequence has is written over those channels only.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvundo/Action.h"

namespace hbe {
class AudioSourceSequence;
}

namespace app::AudioSourceSequence {

class ReplaceAudioAction : public zvundo::Action {
public:
    ReplaceAudioAction(const zvcore::UTF16String& name, const zvcore::UTF16String& actionType,
                       boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, int64_t start, int64_t oldLength,
                       int64_t newLength, const hbe::AudioSelection& newAudio, bool crossfade);
    ~ReplaceAudioAction() override;

    boost::intrusive_ptr<zvcore::utility::RefCountedObject> GetParameterBlob() const;
    void SetParameterBlob(boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob);

protected:
    void RedoSelf() override;
    void UndoSelf() override;
    virtual void DoSelf();

private:
    bool IsPartial() const;

    int64_t start_;
    int64_t oldLength_;
    int64_t newLength_;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    hbe::AudioSelection replacedBlocks_;
    hbe::AudioSelection resultBlocks_;
    hbe::AudioSelection firstCrossfade_;
    hbe::AudioSelection secondCrossfade_;
    hbe::AudioSelection newAudio_;
    int64_t initialDuration_;
    bool crossfade_;
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> parameterBlob_;
};

} // namespace app::AudioSourceSequence
