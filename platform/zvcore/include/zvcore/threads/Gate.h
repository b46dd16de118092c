#pragma once
// A gate threads wait at until another thread opens it.

#include <condition_variable>
#include <mutex>

namespace zvcore::threads {

/// Open lets every waiter through (and later ones pass at once) until the gate is closed again.
class Gate {
public:
    explicit Gate(bool open = false);
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void Open();
    void Close();
    bool IsOpen() const;

    /// Waits until the gate is open, at most `timeoutMs` milliseconds (a negative value waits as
    /// long as it takes). True when the gate was open, false when the time ran out first. A thread
    /// with a blocking hook (BlockingHook.h) tells it around a wait, which ends at the hook's bound.
    bool PassThrough(int timeoutMs = -1);

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_;
};

} // namespace zvcore::threads
