#pragma once
// Moving an effect to another slot, or copying it there, as one undoable step. Redo remembers
// where each slot's effect came from, so undo puts every effect back where it was (a copy's slot
// becomes empty again) and all 16 slot powers as they were when the action was made.

#include <array>
#include <map>

#include <boost/intrusive_ptr.hpp>

#include "zvundo/Action.h"

namespace hbe {
class AudioHvCompRack;
}

namespace app {

class MoveRackEffectAction : public zvundo::Action {
public:
    MoveRackEffectAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                         unsigned source, int destination, bool move);
    ~MoveRackEffectAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack_;
    bool rackWasOn_ = false;
    unsigned source_ = 0;
    int destination_ = 0;
    bool move_ = true;
    std::array<bool, 16> powers_{};
    std::map<unsigned, unsigned> origins_;
};

} // namespace app
