#pragma once
// The base of the encoder's script objects, whose answers come from the encoder link on threads of
// its own. An answer must reach a living object or none at all, never one being destroyed on
// another thread, so the object's last release and an answer's taking of its reference exclude
// each other (one lock, shared with the answers): once the last reference has gone no answer can
// take one, and an answer that took one first keeps the object until it has queued its event.
//
// What the object hands to the link is a weak answer: it holds no reference to the object, nor to
// the callback holder the object owns (the holder's one owner), only the shared lock and a weak
// reference to the holder, and it forwards to the holder's function only while it can take its
// reference. A request's answer holds the script run under way (as pending work) until it has been
// forwarded or dropped, so the run waits for the events its requests bring, within its time limit.

#include <memory>
#include <mutex>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "zvscripting/ScriptObject.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace hsc::dom {

namespace detail {

/// The object as its answers see it.
class AnswerLife {
public:
    explicit AnswerLife(zvscripting::ScriptObject* object) : object_(object) {}
    /// A new reference to the object while it lives, else null. Any thread.
    zvscripting::ScriptObjectPtr Retain();
    /// Drops one of the object's references; the last one closes the life to answers first.
    void Release(const zvscripting::ScriptObject& object);

private:
    std::mutex mutex_;
    zvscripting::ScriptObject* object_;
};

/// A hold on the run under way for a request whose answer is awaited (empty when none is under
/// way). Once the run's events have passed its memory cap a request can bring none, so it raises
/// the out-of-memory error instead: a script that asks in a loop ends there. Scripting thread.
zvscripting::threads::PendingWorkToken HoldRunForAnswer();

/// A request's hold on the run under way, until its answer ends it (or hands it on).
class PendingAnswer {
public:
    PendingAnswer() : token_(HoldRunForAnswer()) {}
    explicit PendingAnswer(zvscripting::threads::PendingWorkToken token) : token_(std::move(token)) {}
    void End() { Take(); }
    zvscripting::threads::PendingWorkToken Take();

private:
    std::mutex mutex_;
    zvscripting::threads::PendingWorkToken token_;
};

/// Makes `answer` the one being forwarded on this thread (null: none); gives the one before.
PendingAnswer* ExchangeCurrentAnswer(PendingAnswer* answer);

template <class... A>
class WeakAnswer {
public:
    using Function = boost::function<void(A...)>;

    WeakAnswer(std::shared_ptr<AnswerLife> life, boost::weak_ptr<Function> holder,
               std::shared_ptr<PendingAnswer> pending)
        : life_(std::move(life)), holder_(std::move(holder)), pending_(std::move(pending))
    {
    }

    void operator()(A... arguments) const
    {
        if (const zvscripting::ScriptObjectPtr object = life_->Retain())
            if (const boost::shared_ptr<Function> function = holder_.lock()) {
                PendingAnswer* outer = ExchangeCurrentAnswer(pending_.get());
                (*function)(arguments...);
                ExchangeCurrentAnswer(outer);
            }
        if (pending_)
            pending_->End();
    }

private:
    std::shared_ptr<AnswerLife> life_;
    boost::weak_ptr<Function> holder_;
    std::shared_ptr<PendingAnswer> pending_;
};

} // namespace detail

class AnsweringScriptObject : public zvscripting::ScriptObject {
public:
    /// The last release closes the object to its answers before it goes.
    void Release() const override;

protected:
    explicit AnsweringScriptObject(const char* className);
    ~AnsweringScriptObject() override;
    // The holders are bound to the object they belong to: a copy would answer for the original.
    AnsweringScriptObject(const AnsweringScriptObject&) = delete;
    AnsweringScriptObject& operator=(const AnsweringScriptObject&) = delete;

    /// The function to hand to the link for one request: forwards its arguments to `holder`'s
    /// function while this object lives, and holds the run under way until it is called or
    /// dropped (HoldRunForAnswer, which may raise). Scripting thread.
    template <class... A>
    boost::function<void(A...)> MakeWeakAnswer(const boost::shared_ptr<boost::function<void(A...)>>& holder) const
    {
        return detail::WeakAnswer<A...>(life_, holder, std::make_shared<detail::PendingAnswer>());
    }
    /// The same, holding the run with `hold` (handed on by an earlier answer) instead of a new hold.
    template <class... A>
    boost::function<void(A...)> MakeWeakAnswer(const boost::shared_ptr<boost::function<void(A...)>>& holder,
                                               zvscripting::threads::PendingWorkToken hold) const
    {
        return detail::WeakAnswer<A...>(life_, holder, std::make_shared<detail::PendingAnswer>(std::move(hold)));
    }
    /// The same for answers that come any number of times (a connection's state), holding no run.
    template <class... A>
    boost::function<void(A...)> MakeLastingWeakAnswer(
        const boost::shared_ptr<boost::function<void(A...)>>& holder) const
    {
        return detail::WeakAnswer<A...>(life_, holder, nullptr);
    }

    /// Inside an answer's forwarding: takes its hold on the run over, for the work the answer goes on
    /// with (the answer then ends nothing); empty elsewhere.
    static zvscripting::threads::PendingWorkToken TakeAnswerHold();
    /// `step` to run later (on another thread's queue) while this object lives, holding it for the
    /// call; nothing once it is gone.
    boost::function<void()> MakeWeakStep(boost::function<void()> step) const;

private:
    std::shared_ptr<detail::AnswerLife> life_;
};

} // namespace hsc::dom
