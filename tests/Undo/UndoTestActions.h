#pragma once
// Actions that record what was done to them, in each of the kinds the playback-safe test tells apart.

#include <stdexcept>
#include <string>
#include <vector>

#include "Undo/PlaybackSafeAction.h"
#include "zvundo/Action.h"

namespace undoapptest {

using Journal = std::vector<std::string>;

/// A plain library action: not playback-safe.
class EditAction : public zvundo::Action {
public:
    EditAction(Journal& journal, const zvcore::UTF16String& name) : Action(true, false, name), journal_(journal) {}
    bool failRedo = false;

protected:
    void RedoSelf() override
    {
        if (failRedo)
            throw std::runtime_error("redo failed");
        journal_.push_back("do " + zvcore::UTF16to8(GetActionString()));
    }
    void UndoSelf() override { journal_.push_back("undo " + zvcore::UTF16to8(GetActionString())); }

private:
    Journal& journal_;
};

/// A playback-safe action that does its work in its own RedoSelf/UndoSelf.
class SafeEditAction : public app::PlaybackSafeAction {
public:
    SafeEditAction(Journal& journal, const zvcore::UTF16String& name)
        : PlaybackSafeAction(true, false, name), journal_(journal)
    {
    }

protected:
    void RedoSelf() override { journal_.push_back("do " + zvcore::UTF16to8(GetActionString())); }
    void UndoSelf() override { journal_.push_back("undo " + zvcore::UTF16to8(GetActionString())); }

private:
    Journal& journal_;
};

} // namespace undoapptest
