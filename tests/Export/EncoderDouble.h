#pragma once
// A stand-in for the encoder application behind hmc::qencsupport::Server: each request answers
// as its script says (at once, negatively, from another thread, or never, keeping the reply for
// the test to give later), and every call is journalled with the thread it came on. A manual
// clock replaces the operation's half-second waits: each slice counts, runs the test's hook and
// returns at once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Export/AddFileToQencQueueOperation.h"
#include "hmc/qencsupport/Server.h"
#include "zvcore/threads/Threads.h"

namespace qenctest {

enum class Answer {
    Yes,           ///< true, at once, on the calling thread
    No,            ///< false, at once
    YesFromThread, ///< true, from a thread of the double's own
    Never,         ///< kept: Pending() gives it to the test
};

class EncoderDouble {
public:
    struct State {
        std::mutex mutex;
        std::vector<std::string> calls;
        std::vector<uint64_t> threads;
        std::vector<float> progressAtCall;
        hmc::qencsupport::ReplyFunction pending;
        zvcore::filesupport::File queuedFile;
        zvcore::filesupport::File destination;
        hmc::qencsupport::Preset::Ptr preset;
        std::vector<std::thread> repliers;
        Answer connect = Answer::Yes;
        Answer queue = Answer::Yes;
        std::function<float()> progress;
        /// Runs when a file is queued, on the thread that queues it.
        std::function<void()> onQueue;

        void Note(const std::string& call)
        {
            calls.push_back(call);
            threads.push_back(zvcore::threads::GetCurrentThreadID());
            progressAtCall.push_back(progress ? progress() : -1.0f);
        }
        void Reply(Answer answer, const hmc::qencsupport::ReplyFunction& reply)
        {
            switch (answer) {
            case Answer::Yes:
                reply(true);
                break;
            case Answer::No:
                reply(false);
                break;
            case Answer::YesFromThread:
                repliers.emplace_back([reply] { reply(true); });
                break;
            case Answer::Never:
                pending = reply;
                break;
            }
        }
    };

    EncoderDouble(Answer connect, Answer queue)
        : state_(std::make_shared<State>()), scope_([state = state_] { return std::make_unique<Connection>(state); })
    {
        state_->connect = connect;
        state_->queue = queue;
    }
    ~EncoderDouble()
    {
        for (std::thread& replier : state_->repliers)
            replier.join();
    }

    State& GetState() { return *state_; }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    hmc::qencsupport::ReplyFunction Pending()
    {
        std::lock_guard lock(state_->mutex);
        return state_->pending;
    }

private:
    class Connection : public hmc::qencsupport::ServerConnection {
    public:
        explicit Connection(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void Connect(const hmc::qencsupport::ReplyFunction& reply) override
        {
            std::lock_guard lock(state_->mutex);
            state_->Note("connect");
            state_->Reply(state_->connect, reply);
        }
        void AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir&,
                            const zvcore::filesupport::File& destination, const hmc::qencsupport::Preset::Ptr& preset,
                            const hmc::qencsupport::ReplyFunction& reply) override
        {
            std::lock_guard lock(state_->mutex);
            state_->Note("queue");
            state_->queuedFile = source;
            state_->destination = destination;
            state_->preset = preset;
            if (state_->onQueue)
                state_->onQueue();
            state_->Reply(state_->queue, reply);
        }
        void RunBatch() override
        {
            std::lock_guard lock(state_->mutex);
            state_->Note("run");
        }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
    hmc::qencsupport::ScopedServerFactory scope_;
};

/// The waits of the hand-off on a manual clock: a slice is counted, `onSlice` (may be empty) runs
/// with its number from 1, and the gate is looked at without waiting.
class ManualClock {
public:
    explicit ManualClock(std::function<void(int)> onSlice = {})
        : onSlice_(std::move(onSlice)), scope_([this](zvcore::threads::Gate& gate, int) {
              const int slice = ++slices_;
              if (onSlice_)
                  onSlice_(slice);
              return gate.PassThrough(0);
          })
    {
    }
    int Slices() const { return slices_; }

private:
    std::function<void(int)> onSlice_;
    std::atomic<int> slices_{0};
    app::AddFileToQencQueueOperation::ScopedSliceWait scope_;
};

} // namespace qenctest
