#pragma once
// Deletes a range: on every channel the later audio moves up (crossfading the join); on some
// channels only, the range becomes silence (fading out and in) and the duration stays.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvundo/Action.h"

namespace hbe {
class AudioSourceSequence;
}

namespace app::AudioSourceSequence {

class DeleteAction : public zvundo::Action {
public:
    DeleteAction(const std::vector<int>& channels, boost::intrusive_ptr<hbe::AudioSourceSequence> sequence,
                 int64_t start, int64_t length, const zvcore::UTF16String& name,
                 const zvcore::UTF16String& actionType);
    ~DeleteAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    int64_t start_;
    int64_t length_;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    std::vector<int> channels_;
    hbe::AudioSelection removedBlocks_;
    hbe::AudioSelection firstCrossfade_;
    hbe::AudioSelection secondCrossfade_;
    bool captured_ = false;
    int64_t crossfadeStart_ = 0;
    int64_t crossfadeLength_ = 0;
};

} // namespace app::AudioSourceSequence
