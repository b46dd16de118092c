#pragma once
// The thread a connection answers on. It starts with the first answer posted, runs the answers in
// order and ends with its owner; answers still waiting then are dropped unrun (outside its lock,
// since dropping one may post again). An owner destroyed by one of its own answers lets the thread
// finish that answer and end by itself.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace hmc::qencsupport {

class ReplyThread {
public:
    ReplyThread();
    ~ReplyThread();
    ReplyThread(const ReplyThread&) = delete;
    ReplyThread& operator=(const ReplyThread&) = delete;

    void Post(std::function<void()> answer);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable posted;
        std::deque<std::function<void()>> answers;
        bool stopping = false;
    };

    static void Loop(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace hmc::qencsupport
