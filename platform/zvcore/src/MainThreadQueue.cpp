#include "zvcore/threads/MainThreadQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "zvcore/debug/Assert.h"

namespace zvcore::threads {

namespace {

using Call = boost::function<void()>;

constexpr std::chrono::milliseconds kPredicatePollInterval(5);

struct Key {
    Clock::time_point due;
    MainThreadQueue::CallID id;
    bool operator<(const Key& other) const
    {
        return due != other.due ? due < other.due : id < other.id;
    }
};

void RunReported(Call& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        debug::BreakAfterAssertDialog(nullptr, "call on the main-thread queue",
                                      std::string("the call threw: ") + e.what(), __FILE__, __LINE__,
                                      __func__);
    } catch (...) {
        debug::BreakAfterAssertDialog(nullptr, "call on the main-thread queue",
                                      "the call threw an unknown exception", __FILE__, __LINE__,
                                      __func__);
    }
}

} // namespace

struct MainThreadQueue::Impl {
    struct Pumping {
        explicit Pumping(Impl& impl) : count(impl.pumping) { count.fetch_add(1); }
        ~Pumping() { count.fetch_sub(1); }
        std::atomic<int>& count;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Bumped by every post and clock change, so a waiting pump knows to look again.
    uint64_t generation = 0;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<void> advanceToken;
    std::map<Key, Call> calls;
    std::unordered_map<CallID, Clock::time_point> dueOf;
    CallID nextID = 1;
    // Pumps under way (nested ones counted); read from any thread.
    std::atomic<int> pumping{0};
    // Told of every post; checked without a lock first, since most runs have none.
    std::atomic<bool> hasPostListeners{false};
    std::mutex listenersMutex;
    std::vector<std::weak_ptr<std::function<void()>>> postListeners;

    // The listeners to tell of a post, taken before the call is published: once it is, the
    // thread pumping the queue may run it and destroy the queue before the poster returns.
    // Mostly one listener (a script run's) or none: held in place, a post allocates nothing for it.
    using LiveListeners = boost::container::small_vector<std::shared_ptr<std::function<void()>>, 2>;

    LiveListeners PostListeners()
    {
        LiveListeners live;
        if (!hasPostListeners.load(std::memory_order_acquire))
            return live;
        std::lock_guard<std::mutex> lock(listenersMutex);
        for (auto it = postListeners.begin(); it != postListeners.end();) {
            if (auto listener = it->lock()) {
                live.push_back(std::move(listener));
                ++it;
            } else {
                it = postListeners.erase(it);
            }
        }
        hasPostListeners.store(!postListeners.empty(), std::memory_order_release);
        return live;
    }

    std::shared_ptr<Clock> CurrentClock() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return clock;
    }

    // Takes the earliest call if it is due at `now` and was posted before `postedBefore`.
    bool TakeDue(Clock::time_point now, Call& out, CallID postedBefore = std::numeric_limits<CallID>::max())
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (calls.empty() || calls.begin()->first.due > now)
            return false;
        // The map is ordered by due time first, so a later call of the same moment may still be
        // older than the bound; look along the calls due now.
        auto it = calls.begin();
        while (it != calls.end() && it->first.due <= now && it->first.id >= postedBefore)
            ++it;
        if (it == calls.end() || it->first.due > now)
            return false;
        auto node = calls.extract(it);
        dueOf.erase(node.key().id);
        out = std::move(node.mapped());
        return true;
    }

    // Runs what is due at the start of the run and was waiting then. Calls posted by the calls
    // run, and calls that fall due meanwhile, wait for the next run, so a call that keeps posting
    // itself cannot hold the pump.
    size_t RunDue()
    {
        Clock::time_point start;
        CallID postedBefore;
        {
            std::lock_guard<std::mutex> lock(mutex);
            start = clock->Now();
            postedBefore = nextID;
        }
        size_t count = 0;
        for (;;) {
            Call call;
            if (!TakeDue(start, call, postedBefore))
                return count;
            RunReported(call);
            ++count;
        }
    }

    bool EarliestDue(Clock::time_point& when) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (calls.empty())
            return false;
        when = calls.begin()->first.due;
        return true;
    }

    uint64_t Generation() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return generation;
    }

    // Waits (real time) until something changed since `seen` or `until` passes.
    void WaitForChange(uint64_t seen, std::chrono::steady_clock::time_point until)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_until(lock, until, [&] { return generation != seen; });
    }

    void Bump()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        changed.notify_all();
    }
};

MainThreadQueue& MainThreadQueue::Get()
{
    // Never destroyed: calls may still be posted from other threads while the process exits.
    static MainThreadQueue* const queue = new MainThreadQueue();
    return *queue;
}

MainThreadQueue::MainThreadQueue(std::shared_ptr<Clock> clock) : impl_(std::make_shared<Impl>())
{
    SetClock(std::move(clock));
}

MainThreadQueue::~MainThreadQueue()
{
    Clear();
}

void MainThreadQueue::SetClock(std::shared_ptr<Clock> clock)
{
    if (!clock)
        clock = std::make_shared<SteadyClock>();
    std::shared_ptr<void> token;
    if (auto* manual = dynamic_cast<ManualClock*>(clock.get())) {
        std::weak_ptr<Impl> weak = impl_;
        token = manual->OnAdvance([weak] {
            if (auto impl = weak.lock())
                impl->Bump();
        });
    }
    const Clock::time_point newNow = clock->Now();
    std::shared_ptr<void> oldToken;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->clock) {
            const Clock::time_point oldNow = impl_->clock->Now();
            std::map<Key, Call> rebased;
            for (auto& [key, call] : impl_->calls) {
                const Clock::time_point due = newNow + (key.due - oldNow);
                rebased.emplace(Key{due, key.id}, std::move(call));
                impl_->dueOf[key.id] = due;
            }
            impl_->calls.swap(rebased);
        }
        impl_->clock = std::move(clock);
        oldToken = std::move(impl_->advanceToken);
        impl_->advanceToken = std::move(token);
        ++impl_->generation;
        // Notified under the lock: the pumping thread may destroy the queue as soon as it wakes.
        impl_->changed.notify_all();
    }
}

std::shared_ptr<Clock> MainThreadQueue::GetClock() const { return impl_->CurrentClock(); }

Clock::time_point MainThreadQueue::Now() const { return impl_->CurrentClock()->Now(); }

MainThreadQueue::CallID MainThreadQueue::Post(boost::function<void()> call)
{
    return PostDelayed(std::move(call), milliseconds(0));
}

MainThreadQueue::CallID MainThreadQueue::PostDelayed(boost::function<void()> call, milliseconds delay)
{
    if (call.empty())
        return 0;
    if (delay < milliseconds(0))
        delay = milliseconds(0);
    const auto listeners = impl_->PostListeners();
    CallID id;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        const Clock::time_point due = impl_->clock->Now() + delay;
        id = impl_->nextID++;
        impl_->calls.emplace(Key{due, id}, std::move(call));
        impl_->dueOf.emplace(id, due);
        ++impl_->generation;
        impl_->changed.notify_all();
    }
    // From here on the queue may be gone: only what was copied out is touched.
    for (const auto& listener : listeners)
        (*listener)();
    return id;
}

std::shared_ptr<void> MainThreadQueue::OnPost(std::function<void()> listener)
{
    auto held = std::make_shared<std::function<void()>>(std::move(listener));
    std::lock_guard<std::mutex> lock(impl_->listenersMutex);
    impl_->postListeners.push_back(held);
    impl_->hasPostListeners.store(true, std::memory_order_release);
    return held;
}

bool MainThreadQueue::Cancel(CallID id)
{
    Call withdrawn; // destroyed after the lock is released: its captures may post or cancel
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        auto found = impl_->dueOf.find(id);
        if (found == impl_->dueOf.end())
            return false;
        auto node = impl_->calls.extract(Key{found->second, id});
        impl_->dueOf.erase(found);
        if (node)
            withdrawn = std::move(node.mapped());
    }
    return true;
}

size_t MainThreadQueue::Clear()
{
    std::map<Key, Call> dropped;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        dropped.swap(impl_->calls);
        impl_->dueOf.clear();
    }
    return dropped.size();
}

size_t MainThreadQueue::RunUntilIdle()
{
    const Impl::Pumping pumping(*impl_);
    return impl_->RunDue();
}

void MainThreadQueue::RunHandedCall(const boost::function<void()>& call)
{
    const Impl::Pumping pumping(*impl_);
    call();
}

bool MainThreadQueue::IsPumping() const { return impl_->pumping.load() > 0; }

size_t MainThreadQueue::RunFor(milliseconds duration)
{
    if (duration < milliseconds(0))
        duration = milliseconds(0);
    const Impl::Pumping pumping(*impl_);
    const std::shared_ptr<Clock> clock = impl_->CurrentClock();
    const Clock::time_point end = clock->Now() + duration;
    size_t count = 0;

    if (auto* manual = dynamic_cast<ManualClock*>(clock.get())) {
        for (;;) {
            count += impl_->RunDue();
            Clock::time_point next;
            if (!impl_->EarliestDue(next) || next > end)
                break;
            manual->AdvanceTo(next);
        }
        manual->AdvanceTo(end);
        return count + impl_->RunDue();
    }

    for (;;) {
        const uint64_t seen = impl_->Generation();
        count += impl_->RunDue();
        const Clock::time_point now = clock->Now();
        if (now >= end)
            return count;
        Clock::time_point wake = end;
        Clock::time_point next;
        if (impl_->EarliestDue(next) && next < wake)
            wake = next;
        impl_->WaitForChange(seen, std::chrono::steady_clock::now() + (wake - now));
    }
}

bool MainThreadQueue::RunUntil(const boost::function<bool()>& done, milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + std::max(bound, milliseconds(0));
    const Impl::Pumping pumping(*impl_);
    for (;;) {
        if (done())
            return true;
        const uint64_t seen = impl_->Generation();
        const std::shared_ptr<Clock> clock = impl_->CurrentClock();
        Call call;
        if (impl_->TakeDue(clock->Now(), call)) {
            RunReported(call);
            continue;
        }
        const auto realNow = std::chrono::steady_clock::now();
        if (realNow >= deadline)
            return done();
        // `done` may turn true through another thread without any post, so look again soon.
        auto wake = std::min(deadline, realNow + kPredicatePollInterval);
        Clock::time_point next;
        if (!clock->IsManual() && impl_->EarliestDue(next)) {
            const auto dueIn = next - clock->Now();
            if (realNow + dueIn < wake)
                wake = realNow + dueIn;
        }
        impl_->WaitForChange(seen, wake);
    }
}

size_t MainThreadQueue::PendingCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->calls.size();
}

bool MainThreadQueue::NextDueTime(Clock::time_point& when) const { return impl_->EarliestDue(when); }

} // namespace zvcore::threads
