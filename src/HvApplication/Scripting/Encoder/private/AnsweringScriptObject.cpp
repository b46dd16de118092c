#include "Scripting/Encoder/AnsweringScriptObject.h"

#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptRun.h"

namespace hsc::dom {

namespace {
thread_local detail::PendingAnswer* tCurrentAnswer = nullptr;
}

namespace detail {

zvscripting::ScriptObjectPtr AnswerLife::Retain()
{
    std::lock_guard lock(mutex_);
    // Every release goes through the lock, so a count seen here stays above zero while it is held;
    // an object not yet taken by its first owner has none to share.
    if (!object_ || object_->RefCount() < 1)
        return nullptr;
    return zvscripting::ScriptObjectPtr(object_);
}

void AnswerLife::Release(const zvscripting::ScriptObject& object)
{
    {
        std::lock_guard lock(mutex_);
        if (object.RefCount() > 1 || object.IsBeingDestroyed()) {
            object.zvscripting::ScriptObject::Release();
            return;
        }
        object_ = nullptr;
    }
    // The last reference: no answer can take one now, and the object may go on this thread.
    object.zvscripting::ScriptObject::Release();
}

zvscripting::threads::PendingWorkToken HoldRunForAnswer()
{
    if (const zvscripting::ScriptRun* run = zvscripting::ScriptRun::Current(); run && run->WasMemoryExhausted())
        throw zvscripting::ScriptException(zvscripting::kScriptException_OutOfMemory);
    return zvscripting::threads::BeginPendingWork();
}

zvscripting::threads::PendingWorkToken PendingAnswer::Take()
{
    zvscripting::threads::PendingWorkToken taken;
    std::lock_guard lock(mutex_);
    taken.swap(token_);
    return taken;
}


PendingAnswer* ExchangeCurrentAnswer(PendingAnswer* answer)
{
    PendingAnswer* before = tCurrentAnswer;
    tCurrentAnswer = answer;
    return before;
}

} // namespace detail

AnsweringScriptObject::AnsweringScriptObject(const char* className)
    : zvscripting::ScriptObject(className), life_(std::make_shared<detail::AnswerLife>(this))
{
}

AnsweringScriptObject::~AnsweringScriptObject() = default;

zvscripting::threads::PendingWorkToken AnsweringScriptObject::TakeAnswerHold()
{
    return tCurrentAnswer ? tCurrentAnswer->Take() : zvscripting::threads::PendingWorkToken();
}

boost::function<void()> AnsweringScriptObject::MakeWeakStep(boost::function<void()> step) const
{
    return [life = life_, step = std::move(step)] {
        if (const zvscripting::ScriptObjectPtr object = life->Retain())
            step();
    };
}

void AnsweringScriptObject::Release() const
{
    // The life outlives the object, which the last release destroys.
    const std::shared_ptr<detail::AnswerLife> life = life_;
    life->Release(*this);
}

} // namespace hsc::dom
