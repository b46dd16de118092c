#pragma once
// Empties an effects rack as one undoable step. The rack's settings are taken when the action is
// made, so undo brings back the effects, their settings and powers and the rack's switch as they
// were then, together with the preset name the rack showed; the effects taken out are kept as
// proxies so their automation goes to the effects made again, slot by slot.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvundo/Action.h"

namespace hbe {
class AudioHvCompRack;
}

namespace app {

class ClearRackAction : public zvundo::Action {
public:
    /// `rack` must not be null; a null rack makes an action that does nothing.
    ClearRackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack);
    ~ClearRackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
