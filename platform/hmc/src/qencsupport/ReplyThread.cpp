/*
 * Feeds a mutex-guarded queue to one thread that holds its own share of the state, so Loop never
 * touches the ReplyThread object itself.
 */
#include "qencsupport/ReplyThread.h"

namespace hmc::qencsupport {

ReplyThread::ReplyThread() : state_(std::make_shared<State>()) {}

ReplyThread::~ReplyThread()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->answers);
        state_->posted.notify_all();
    }
    dropped.clear();
    // Needs no lock: once stopping is set, Post returns before it touches thread_.
    if (!thread_.joinable())
        return;
    // A thread cannot join itself, so a destructor that runs inside an answer detaches instead.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void ReplyThread::Post(std::function<void()> answer)
{
    std::unique_lock lock(state_->mutex);
    if (state_->stopping) {
        lock.unlock();
        return;
    }
    state_->answers.push_back(std::move(answer));
    if (!thread_.joinable())
        thread_ = std::thread(&ReplyThread::Loop, state_);
    state_->posted.notify_one();
}

void ReplyThread::Loop(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::function<void()> answer;
        {
            std::unique_lock lock(state->mutex);
            state->posted.wait(lock, [&] { return state->stopping || !state->answers.empty(); });
            if (state->stopping)
                return;
            answer = std::move(state->answers.front());
            state->answers.pop_front();
        }
        // Runs unlocked, so the answer may call Post or destroy the owner.
        answer();
    }
}

} // namespace hmc::qencsupport
