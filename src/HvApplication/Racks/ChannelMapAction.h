#pragma once
// Changing the input and output channel maps of one effect; only a map that changes is set.

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "zvmediatypes/ChannelMap.h"

namespace hbe {
class AudioHvComp;
}

namespace app {

class ChannelMapAction : public PlaybackSafeAction {
public:
    /// Named "Set Effect Channel Map". Maps of direction 0 are the effect's input maps, of
    /// direction 1 its output maps.
    ChannelMapAction(boost::intrusive_ptr<hbe::AudioHvComp> component, const zvmediatypes::ChannelMap& oldMap0,
                     const zvmediatypes::ChannelMap& newMap0, const zvmediatypes::ChannelMap& oldMap1,
                     const zvmediatypes::ChannelMap& newMap1, bool mergeable);
    ~ChannelMapAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    void Apply(const zvmediatypes::ChannelMap& map0, const zvmediatypes::ChannelMap& map1) const;

    boost::intrusive_ptr<hbe::AudioHvComp> component_;
    zvmediatypes::ChannelMap oldMap0_, newMap0_, oldMap1_, newMap1_;
};

} // namespace app
