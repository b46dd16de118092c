#pragma once
// An action made of actions, done and undone as one step.

#include <vector>

#include "zvundo/Action.h"

namespace zvundo {

/// Redo performs the children in the order they were added; undo reverses them newest first, so
/// children whose effects build on earlier ones come back to the state before the compound. When
/// a child fails while the compound is being redone or undone, the children already handled are
/// put back before the failure is passed on: the compound is all or nothing.
class MultiAction : public Action {
public:
    explicit MultiAction(const zvcore::UTF16String& name);
    ~MultiAction() override;

    /// The compound's own name, or its first child's when it has none.
    zvcore::UTF16String GetActionString() const override;
    /// True when every child is still viable.
    bool DoStillViable() const override;

    /// Appends a child. Null actions, and the compound itself, are ignored.
    virtual void AddAction(boost::intrusive_ptr<Action> action);

    bool empty() const { return actions_.empty(); }
    size_t size() const { return actions_.size(); }
    /// The child at `index` in the order added; null past the end.
    boost::intrusive_ptr<Action> GetAction(size_t index) const
    {
        return index < actions_.size() ? actions_[index] : nullptr;
    }

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    std::vector<boost::intrusive_ptr<Action>> actions_;
};

} // namespace zvundo
