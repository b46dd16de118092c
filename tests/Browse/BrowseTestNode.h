#pragma once
// A browser node whose run the test steps: each step is one entry (abort test, one child added,
// progress test), taken only when the test allows it; the run ends when the test finishes it.
// Nodes it adds are of the same kind. The test's end of a node (its destruction) is counted in a
// counter the test hands in.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "Browse/BaseBrowseProvider.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace browsetest {

using Ptr = app::BaseBrowseProvider::Ptr;

// Long enough for a loaded machine; only reached when something is wrong.
constexpr std::chrono::seconds kBound{20};

/// Pumps the main-thread queue until `done` holds (bounded).
template <class Done>
bool PumpUntil(Done done)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return bool(done()); },
                                                            std::chrono::duration_cast<std::chrono::milliseconds>(kBound));
}

class TestNode : public app::BaseBrowseProvider {
public:
    explicit TestNode(const zvcore::UTF16String& specifier, std::shared_ptr<std::atomic<int>> destroyed = {})
        : destroyed_(std::move(destroyed))
    {
        SetSpecifier(specifier);
        SetDisplayName(specifier);
        SetAllowsChildren(true);
    }
    ~TestNode() override
    {
        if (destroyed_)
            ++*destroyed_;
    }

    // --- driving the run (test thread)
    /// Lets the run take `count` more entries and waits until it has taken them (or ended).
    void Step(int count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        allowed_ += count;
        wake_.notify_all();
        const int target = allowed_;
        EXPECT_TRUE(wake_.wait_for(lock, kBound, [&] { return taken_ >= target || !running_; }));
    }
    /// Lets the run end after the entries it was allowed.
    void Finish()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finish_ = true;
        wake_.notify_all();
    }
    /// Waits until a run (the `number`th since the node was made) is waiting for its first entry.
    void WaitForRun(int number)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        EXPECT_TRUE(wake_.wait_for(lock, kBound, [&] { return runs_ >= number && running_; }));
    }
    int Runs() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }
    bool LastRestrict() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastRestrict_;
    }
    /// The run returned after an abort test said so.
    bool Aborted() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return aborted_;
    }
    int MonitoringStarts() const { return monitoringStarts_; }

    /// What a change monitor would report.
    void Change() { ChildProvidersHaveChanged(GetSpecifier()); }

    Ptr Clone() const override
    {
        Ptr clone(new TestNode(zvcore::UTF16String(), destroyed_));
        CloneMembersTo(clone);
        return clone;
    }
    bool Exists() const override { return true; }
    void GetSpecPartsDisplayNames(std::vector<zvcore::UTF16String>&) const override {}
    bool IsSpecifierDecendent(zvcore::UTF16String) const override { return false; }
    bool IsSpecifierAFilesystemPath() const override { return false; }
    void GetColumnDefinitions(std::vector<ColumnDefinition>&, zvcore::UTF16String&) override {}
    zvcore::UTF16String GetDisplayTextAt(unsigned int) override { return {}; }
    bool GetSortLeafVsNonLeafProvidersAt(unsigned int) override { return false; }
    bool GetSortNumericsSmartlyAt(unsigned int) override { return false; }
    bool GetUsePathEllipsisTruncation(unsigned int) override { return false; }

    // The busy count's own operations, for the tests of the signal alone.
    static void Increment() { IncrementProcessingRefCount(); }
    static void Decrement() { DecrementProcessingRefCount(); }

protected:
    void ProcessInThread(bool restrict) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++runs_;
            lastRestrict_ = restrict;
            allowed_ = taken_ = 0;
            finish_ = aborted_ = false;
        }
        ResetChildrenForRun();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = true;
            wake_.notify_all();
        }
        for (int entry = 0;; ++entry) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!wake_.wait_for(lock, kBound, [&] { return allowed_ > taken_ || finish_; }) ||
                    allowed_ <= taken_)
                    break;
            }
            const bool abort = RunShouldAbort();
            if (!abort) {
                Ptr child(new TestNode(GetSpecifier() + u"/" + zvcore::AsciiToUTF16(std::to_string(entry)), destroyed_));
                child->SetIconCreationCallback(GetIconCreationCallback());
                AddChildInRun(child);
                ReportProgressIfDue();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ++taken_;
            aborted_ = abort;
            wake_.notify_all();
            if (abort)
                break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }
    void BeginMonitoring() override { ++monitoringStarts_; }

private:
    std::shared_ptr<std::atomic<int>> destroyed_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    int allowed_ = 0;
    int taken_ = 0;
    int runs_ = 0;
    bool running_ = false;
    bool finish_ = false;
    bool aborted_ = false;
    bool lastRestrict_ = false;
    std::atomic<int> monitoringStarts_{0};
};

} // namespace browsetest
