#pragma once
// The settings of a whole effects rack, as a batch step replays them, and the record of the rack
// last applied to a file in the effect preset store. The settings are the rack's own layout; this
// class stores and copies them without reading them.
//
// Main thread.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioHvCompRack;
}

namespace app {

class EffectsRackBatchAction : public zvcore::utility::RefCountedObject {
public:
    /// Empty settings.
    EffectsRackBatchAction();
    ~EffectsRackBatchAction() override;

    /// The settings become the rack's (its SaveSettings). Nothing happens for a null rack.
    void LoadSettingsFromEffectsRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack);
    /// Keeps the settings as the last applied rack: the preset of the rack's last-applied name in
    /// the store's presets for racks, replaced when it exists, added otherwise. Nothing happens
    /// when the store gives no list.
    void SaveSettingsToPrefs() const;

private:
    zvcore::proplist::PropList rackSettings_;
};

} // namespace app
