#pragma once
// A snapshot of document state that the undo history puts back around an action.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace zvundo {

/// Captures some state when made; `RestoreState` puts it back. An action holds one restorer for
/// the state before it (run after the action is undone) and one for the state after it (run after
/// the action is redone from the history).
class StateRestorer : public zvcore::utility::RefCountedObject {
public:
    StateRestorer();
    StateRestorer(const StateRestorer&) = delete;
    StateRestorer& operator=(const StateRestorer&) = delete;
    ~StateRestorer() override;

    /// Puts the captured state back. The base does nothing.
    virtual void RestoreState();

    /// Whether `other` describes the same state, so that one of the two may stand for both when
    /// consecutive actions are merged. The base answers true exactly when `other` is not null and
    /// of the same dynamic class as this; overrides ask the base first. The history never asks a
    /// restorer of another class.
    virtual bool MergeIn(boost::intrusive_ptr<StateRestorer> other);
};

using StateRestorerPtr = boost::intrusive_ptr<StateRestorer>;

} // namespace zvundo
