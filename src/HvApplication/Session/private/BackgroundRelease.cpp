#include "Session/private/BackgroundRelease.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "SessionRecords/SessionInfo.h"

namespace app::autosave_detail {

namespace {

using Records = boost::intrusive_ptr<session::SessionInfo>;

class Releaser {
public:
    ~Releaser() { Finish(); }

    void Add(Records records)
    {
        std::unique_lock lock(mutex_);
        pending_.push_back(std::move(records));
        ++backlog_;
        if (running_) {
            // A backlog no longer waits for copies to end.
            lock.unlock();
            quiet_.notify_all();
            return;
        }
        // The last thread has ended or is about to: it cleared `running_` as it left.
        if (thread_.joinable())
            thread_.join();
        try {
            thread_ = std::thread([this] { Run(); });
            running_ = true;
        } catch (const std::system_error&) {
            std::vector<Records> now;
            now.swap(pending_);
            backlog_ = 0;
            lock.unlock();
            now.clear();
        }
    }

    void Finish()
    {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            thread = std::move(thread_);
            finishing_ = true;
        }
        quiet_.notify_all();
        if (thread.joinable())
            thread.join();
        std::lock_guard lock(mutex_);
        finishing_ = false;
    }

    void CopyStarted()
    {
        std::lock_guard lock(mutex_);
        ++copies_;
    }
    void CopyEnded()
    {
        {
            std::lock_guard lock(mutex_);
            --copies_;
        }
        quiet_.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!pending_.empty()) {
            std::vector<Records> batch;
            batch.swap(pending_);
            for (Records& records : batch) {
                // Only records no one else holds are taken apart; others just lose this reference.
                const bool sole = records->RefCount() == 1;
                while (sole && !records->audioTracks.empty()) {
                    WaitForQuiet(lock);
                    boost::intrusive_ptr<session::AudioTrackInfo> track = std::move(records->audioTracks.back());
                    records->audioTracks.pop_back();
                    lock.unlock();
                    track.reset();
                    lock.lock();
                }
                WaitForQuiet(lock);
                Records last = std::move(records);
                lock.unlock();
                last.reset();
                lock.lock();
                --backlog_;
            }
            WaitForQuiet(lock);
            lock.unlock();
            batch.clear();
            lock.lock();
        }
        running_ = false;
    }

    void WaitForQuiet(std::unique_lock<std::mutex>& lock)
    {
        // Finishing does not wait: it may come from a copy's thread (an exit in the middle of one).
        // Nor does a backlog: copies made back to back would otherwise leave every earlier one's
        // records in memory until they stop.
        quiet_.wait(lock, [this] { return copies_ == 0 || finishing_ || backlog_ > 1; });
    }

    std::mutex mutex_;
    std::condition_variable quiet_;
    std::vector<Records> pending_;
    std::thread thread_;
    int copies_ = 0;
    /// Records handed over and not yet freed.
    size_t backlog_ = 0;
    bool running_ = false;
    bool finishing_ = false;
};

Releaser& TheReleaser()
{
    // Made at the first use, so it ends (finishing what is pending) before the statics made earlier.
    static Releaser releaser;
    return releaser;
}

} // namespace

void ReleaseInBackground(Records records)
{
    if (records)
        TheReleaser().Add(std::move(records));
}

void FinishBackgroundReleases() { TheReleaser().Finish(); }

CopyInProgress::CopyInProgress() { TheReleaser().CopyStarted(); }
CopyInProgress::~CopyInProgress() { TheReleaser().CopyEnded(); }

} // namespace app::autosave_detail
