#pragma once
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace hvtest {

/// A FIFO at `path` for the life of the object, standing where a reader expects a file. A reader
/// that opens it the blocking way would wait for a writer for ever; here a watcher lets it go
/// (opens and closes the writing end, so it reads an empty file) and remembers it, so that a test
/// shows "nothing waited on it" instead of hanging.
class WatchedFifo {
public:
    explicit WatchedFifo(std::filesystem::path path);
    ~WatchedFifo();
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// Whether anything opened the FIFO for reading so far.
    bool WasOpened() const { return opened_; }

private:
    void Watch();

    std::filesystem::path path_;
    std::atomic<bool> opened_{false};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace hvtest
