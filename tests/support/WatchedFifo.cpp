/*
 * Runs a thread that polls a FIFO and briefly opens its writing end whenever a reader holds it, so
 * that the reader is released and the opening is recorded. The destructor stops and joins the
 * thread before it removes the FIFO.
 */
#include "WatchedFifo.h"

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace hvtest {

WatchedFifo::WatchedFifo(std::filesystem::path path) : path_(std::move(path))
{
    if (path_.has_parent_path())
        std::filesystem::create_directories(path_.parent_path());
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::runtime_error("could not make a FIFO at " + path_.string());
    watcher_ = std::thread([this] { Watch(); });
}

WatchedFifo::~WatchedFifo()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the watcher's
        // check and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_one();
    watcher_.join();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

void WatchedFifo::Watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Opening the writing end without waiting succeeds only while a reader has it open.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            opened_ = true;
            ::close(fd);
        }
        // The wait releases the mutex, which lets the destructor set the flag.
        stop_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; });
    }
}

} // namespace hvtest
