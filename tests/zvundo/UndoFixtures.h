#pragma once
// Small undoable objects for the undo library's tests.

#include <stdexcept>
#include <string>
#include <vector>

#include "zvundo/Action.h"
#include "zvundo/MultiUndoerHooks.h"
#include "zvundo/StateRestorer.h"

namespace undotest {

/// A value and a journal of what was done to it.
struct Thing : zvcore::utility::RefCountedObject {
    int value = 0;
    std::vector<std::string> journal;
};
using ThingPtr = boost::intrusive_ptr<Thing>;

/// Sets the value; remembers the old one when performed. Can be told to fail.
class SetValueAction : public zvundo::Action {
public:
    SetValueAction(ThingPtr thing, int value, std::string tag = {}, bool mergeable = false)
        : Action(true, mergeable, u"Set Value"), thing_(std::move(thing)), value_(value), tag_(std::move(tag))
    {
    }
    bool failRedo = false;
    bool failUndo = false;
    bool viable = true;

    bool DoStillViable() const override { return viable; }
    /// One change when it sets the same thing again.
    bool CanMergeWith(const zvundo::Action& next) const override
    {
        return static_cast<const SetValueAction&>(next).thing_ == thing_;
    }

protected:
    void RedoSelf() override
    {
        if (failRedo)
            throw std::runtime_error("redo failed");
        old_ = thing_->value;
        thing_->value = value_;
        thing_->journal.push_back("redo " + Tag());
    }
    void UndoSelf() override
    {
        if (failUndo)
            throw std::runtime_error("undo failed");
        thing_->value = old_;
        thing_->journal.push_back("undo " + Tag());
    }

private:
    std::string Tag() const { return tag_.empty() ? std::to_string(value_) : tag_; }
    ThingPtr thing_;
    int value_;
    int old_ = 0;
    std::string tag_;
};

/// A second class, for the rule that only actions of one class merge.
class OtherValueAction : public SetValueAction {
public:
    using SetValueAction::SetValueAction;
};

/// Mergeable, but says nothing about merging: the default answer is no.
class SilentValueAction : public SetValueAction {
public:
    using SetValueAction::SetValueAction;
    bool CanMergeWith(const zvundo::Action& next) const override { return Action::CanMergeWith(next); }
};

/// Captures a number; restoring writes it into a journal. MergeIn compares the numbers.
class NumberRestorer : public zvundo::StateRestorer {
public:
    NumberRestorer(std::vector<std::string>& journal, int number) : journal_(journal), number_(number) {}
    void RestoreState() override { journal_.push_back("restore " + std::to_string(number_)); }
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override
    {
        ++mergeQuestions;
        if (!StateRestorer::MergeIn(other))
            return false;
        return static_cast<NumberRestorer&>(*other).number_ == number_;
    }
    int mergeQuestions = 0;

private:
    std::vector<std::string>& journal_;
    int number_;
};

/// Another restorer class that fails the test when asked to merge with a stranger.
class StrictRestorer : public zvundo::StateRestorer {
public:
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override
    {
        if (!dynamic_cast<StrictRestorer*>(other.get()))
            throw std::logic_error("asked to merge with a restorer of another class");
        return true;
    }
};

/// Records every hook as "name:tag" where the tag is the action's string.
class RecordingHooks : public zvundo::MultiUndoerHooks {
public:
    explicit RecordingHooks(std::vector<std::string>& journal) : journal_(journal) {}
    void OnBeforePostAction(zvundo::ActionPtr a) override { Note("beforePost", a); }
    void OnAfterPostAction(zvundo::ActionPtr a) override { Note("afterPost", a); }
    void OnBeforeUndoAction(zvundo::ActionPtr a) override { Note("beforeUndo", a); }
    void OnAfterUndoAction(zvundo::ActionPtr a) override { Note("afterUndo", a); }
    void OnBeforeRedoAction(zvundo::ActionPtr a) override { Note("beforeRedo", a); }
    void OnAfterRedoAction(zvundo::ActionPtr a) override { Note("afterRedo", a); }

private:
    void Note(const char* what, const zvundo::ActionPtr& a)
    {
        journal_.push_back(std::string(what) + ":" + zvcore::UTF16to8(a->GetActionString()));
    }
    std::vector<std::string>& journal_;
};

} // namespace undotest
