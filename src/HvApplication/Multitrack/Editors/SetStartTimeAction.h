#pragma once
// The undoable change of a session's start time (its SMPTE start): redo sets the new start, undo
// the one the session had when the action was made.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvundo/Action.h"

namespace app {

class MultitrackDocument;

class SetStartTimeAction : public zvundo::Action {
public:
    /// Remembers the session's present start as the old one. Named "Set Start Time", type "A;Open".
    SetStartTimeAction(boost::intrusive_ptr<MultitrackDocument> document, int64_t start);
    ~SetStartTimeAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<MultitrackDocument> document_;
    int64_t oldStart_;
    int64_t newStart_;
};

} // namespace app
