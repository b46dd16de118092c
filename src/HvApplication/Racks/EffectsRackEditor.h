#pragma once
// Makes the undoable edits of one effects rack. A small value: it only names the rack. The caller
// posts what it makes (empty: nothing to do).

#include <boost/intrusive_ptr.hpp>

#include "zvundo/Action.h"

namespace hbe {
class AudioHvCompRack;
}

namespace app {

class EffectsRackEditor {
public:
    explicit EffectsRackEditor(boost::intrusive_ptr<hbe::AudioHvCompRack> rack);

    /// An action that empties the rack, named "Clear Effects Rack"; empty without a rack.
    boost::intrusive_ptr<zvundo::Action> CreateClearRackAction() const;

private:
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack_;
};

} // namespace app
