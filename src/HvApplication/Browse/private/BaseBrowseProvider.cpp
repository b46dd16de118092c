#include "Browse/BaseBrowseProvider.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "Browse/BrowseProcessingStatusSignal.h"
#include "hvcore/utility/Terminating.h"
#include "zvcore/threads/AsyncExecutor.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ThreadPool.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace app {

namespace {

namespace hpt = zvcore::utility::HighPrecisionTime;

// How long a run gathers before it reports progress again.
constexpr double kProgressIntervalSeconds = 1.5;

// The one count of runs under way and what the busy signal last said. Never destroyed: nodes may
// still be released while the program's statics go.
struct Aggregate {
    std::mutex mutex;
    int count = 0;
    bool reportedBusy = false; // main thread
    BrowseProcessingStatusSignal signal;
};

Aggregate& TheAggregate()
{
    static Aggregate* aggregate = new Aggregate;
    return *aggregate;
}

void PostToMainThread(boost::function<void()> call) { zvcore::threads::MainThreadQueue::Get().Post(std::move(call)); }

} // namespace

struct BaseBrowseProvider::Impl {
    // The run, main thread: the worker is set exactly while the node is processing.
    boost::shared_ptr<zvcore::threads::AsyncExecutor> worker;
    boost::shared_ptr<CompletionCallback> completion;
    boost::shared_ptr<ProgressCallback> progress;
    boost::shared_ptr<RestartCallback> restart;
    ChildrenChangedCallback childrenChanged;
    bool changedWhileProcessing = false;

    // Read on workers too (new children copy it); never held while a callback runs.
    mutable std::mutex iconMutex;
    IconCreationCallback iconCreation;
    // The node's end: posted to the main thread and not yet run; the notice given.
    mutable std::atomic<bool> endPending{false};
    mutable std::atomic<bool> endNoticeGiven{false};

    std::mutex abortMutex;
    bool abortRequested = false;
    bool runAborted = false;

    // Set before the node is shared.
    zvcore::UTF16String displayName;
    zvcore::UTF16String specifier;
    bool allowsChildren = false;

    std::atomic<bool> alsoGatherLeaves{false};
    std::atomic<bool> restrictToSupportedMedia{false};

    mutable std::mutex childrenMutex;
    std::vector<Ptr> children;

    // References held by the run and by posted reports (OwnReference).
    std::atomic<int> ownReferences{0};

    // The run's progress bookkeeping, worker only.
    unsigned int addedSinceReport = 0;
    uint64_t reportTicks = 0;
};

// Counted before the reference is taken back and after it is taken, so that a reader of both
// counts errs towards "held by others".
class BaseBrowseProvider::OwnReference {
public:
    explicit OwnReference(BaseBrowseProvider* node) : node_(node) { ++node_->impl_->ownReferences; }
    OwnReference(const OwnReference& other) : node_(other.node_)
    {
        if (node_)
            ++node_->impl_->ownReferences;
    }
    OwnReference(OwnReference&& other) noexcept : node_(std::move(other.node_)) {}
    OwnReference& operator=(const OwnReference&) = delete;
    ~OwnReference()
    {
        if (node_)
            --node_->impl_->ownReferences;
    }

    BaseBrowseProvider* operator->() const { return node_.get(); }
    const Ptr& Get() const { return node_; }

private:
    Ptr node_;
};

BaseBrowseProvider::BaseBrowseProvider() : impl_(std::make_unique<Impl>()) {}

bool BaseBrowseProvider::HeldByOthers() const { return RefCount() > impl_->ownReferences.load(); }

BaseBrowseProvider::~BaseBrowseProvider() = default;

// --- the node's end

void BaseBrowseProvider::LastReferenceReleased() const
{
    if (hvcore::utility::IsTerminating()) {
        DestroyNow();
        return;
    }
    // A node brought back while its end waits is handled by that end.
    if (impl_->endPending.load())
        return;
    bool hasCallback = false;
    {
        std::lock_guard<std::mutex> lock(impl_->iconMutex);
        hasCallback = !impl_->iconCreation.empty();
    }
    if ((impl_->endNoticeGiven.load() || !hasCallback) && zvcore::threads::CurrentThreadIsRegisteredMainThread()) {
        DestroyNow();
        return;
    }
    impl_->endPending.store(true);
    const BaseBrowseProvider* self = this;
    PostToMainThread([self] { self->EndOnMainThread(); });
}

void BaseBrowseProvider::EndOnMainThread() const
{
    impl_->endPending.store(false);
    if (RefCount() > 0)
        return; // taken again meanwhile: its next last release hands it on once more
    if (hvcore::utility::IsTerminating()) {
        DestroyNow();
        return;
    }
    if (!impl_->endNoticeGiven.load()) {
        IconCreationCallback callback;
        {
            std::lock_guard<std::mutex> lock(impl_->iconMutex);
            callback = impl_->iconCreation;
        }
        if (!callback.empty()) {
            impl_->endNoticeGiven.store(true);
            Ptr self(const_cast<BaseBrowseProvider*>(this));
            callback(self, true);
            callback.clear();
            // Unless the UI kept the node, this is its last release, which now deletes it.
            self.reset();
            return;
        }
    }
    DestroyNow();
}

void BaseBrowseProvider::AnnounceCreation()
{
    IconCreationCallback callback = GetIconCreationCallback();
    if (callback.empty())
        return;
    if (zvcore::threads::CurrentThreadIsRegisteredMainThread()) {
        callback(Ptr(this), false);
        return;
    }
    PostToMainThread([self = OwnReference(this), callback] {
        if (!hvcore::utility::IsTerminating())
            callback(self.Get(), false);
    });
}

// --- the kind's defaults

bool BaseBrowseProvider::Process(boost::shared_ptr<CompletionCallback> completion,
                                 boost::shared_ptr<ProgressCallback> progress, boost::shared_ptr<RestartCallback> restart)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (impl_->worker)
        return false;
    impl_->completion = std::move(completion);
    impl_->progress = std::move(progress);
    impl_->restart = std::move(restart);
    impl_->worker = zvcore::threads::CreateIOBoundExecutor();
    IncrementProcessingRefCount();
    {
        std::lock_guard<std::mutex> lock(impl_->abortMutex);
        impl_->abortRequested = false;
        impl_->runAborted = false;
    }
    const bool restrict = impl_->restrictToSupportedMedia.load();
    // The call carries the run's reference, so the node stays until the run has ended.
    if (!impl_->worker->CallAsync([self = OwnReference(this), restrict] { self->RunOnWorker(restrict); }, 0)) {
        // The workers are gone (the program is ending): no run.
        impl_->worker.reset();
        DecrementProcessingRefCount();
        return false;
    }
    return true;
}

zvcore::UTF16String BaseBrowseProvider::GetDisplayName(bool) const { return impl_->displayName; }
zvcore::UTF16String BaseBrowseProvider::GetResolvedDirAliasPath() const { return {}; }
bool BaseBrowseProvider::UseFilesystemForIcon(zvcore::UTF16String&, FilesystemItemType&, std::string&) const
{
    return false;
}
bool BaseBrowseProvider::IsPlayable() const { return false; }
bool BaseBrowseProvider::HasAudio() const { return false; }
bool BaseBrowseProvider::HasVideo() const { return false; }
bool BaseBrowseProvider::IsAllowableInMatchVolumePanel() const { return false; }
int BaseBrowseProvider::GetSampleRate() const { return -1; }
BaseBrowseProvider::Ptr BaseBrowseProvider::CreateAncestorProvider(unsigned int) const { return {}; }
void BaseBrowseProvider::RefreshColumnData() {}
void BaseBrowseProvider::BeginMonitoring() {}

// --- state

void BaseBrowseProvider::AbortProcessing()
{
    if (!impl_->worker)
        return;
    std::lock_guard<std::mutex> lock(impl_->abortMutex);
    impl_->abortRequested = true;
}

bool BaseBrowseProvider::IsProcessing() const { return bool(impl_->worker); }

bool BaseBrowseProvider::GetAllowsChildren() const { return impl_->allowsChildren; }

BaseBrowseProvider::Ptr BaseBrowseProvider::GetChildAt(unsigned int index) const
{
    std::lock_guard<std::mutex> lock(impl_->childrenMutex);
    return index < impl_->children.size() ? impl_->children[index] : Ptr();
}

unsigned int BaseBrowseProvider::GetChildrenCount() const
{
    std::lock_guard<std::mutex> lock(impl_->childrenMutex);
    return static_cast<unsigned int>(impl_->children.size());
}

void BaseBrowseProvider::ClearChildProviders()
{
    if (impl_->worker)
        return;
    std::vector<Ptr> released;
    {
        std::lock_guard<std::mutex> lock(impl_->childrenMutex);
        released.swap(impl_->children);
    }
}

zvcore::UTF16String BaseBrowseProvider::GetSpecifier() const { return impl_->specifier; }

void BaseBrowseProvider::SetAlsoGatherChildrenThatDontAllowChildren(bool gather) { impl_->alsoGatherLeaves = gather; }

void BaseBrowseProvider::SetRestrictChildProvidersToJustSupportedMedia(bool restrict)
{
    impl_->restrictToSupportedMedia = restrict;
    if (impl_->worker)
        impl_->changedWhileProcessing = true;
}

void BaseBrowseProvider::SetChildrenChangedCallback(ChildrenChangedCallback callback)
{
    impl_->childrenChanged = std::move(callback);
}

void BaseBrowseProvider::SetIconCreationCallback(IconCreationCallback callback)
{
    {
        std::lock_guard<std::mutex> lock(impl_->iconMutex);
        impl_->iconCreation = callback;
    }
    if (!callback.empty())
        AnnounceCreation();
}

void BaseBrowseProvider::SetDisplayName(const zvcore::UTF16String& name) { impl_->displayName = name; }
void BaseBrowseProvider::SetSpecifier(const zvcore::UTF16String& specifier) { impl_->specifier = specifier; }
void BaseBrowseProvider::SetAllowsChildren(bool allows) { impl_->allowsChildren = allows; }
bool BaseBrowseProvider::GetAlsoGatherChildrenThatDontAllowChildren() const { return impl_->alsoGatherLeaves; }
bool BaseBrowseProvider::GetRestrictChildProvidersToJustSupportedMedia() const
{
    return impl_->restrictToSupportedMedia;
}

BaseBrowseProvider::IconCreationCallback BaseBrowseProvider::GetIconCreationCallback() const
{
    std::lock_guard<std::mutex> lock(impl_->iconMutex);
    return impl_->iconCreation;
}

// --- the run

void BaseBrowseProvider::RunOnWorker(bool restrictToSupportedMedia)
{
    // Ends the run however ProcessInThread leaves it, so the count always comes back down.
    struct EndOfRun {
        BaseBrowseProvider& node;
        ~EndOfRun()
        {
            DecrementProcessingRefCount();
            bool aborted = false;
            {
                std::lock_guard<std::mutex> lock(node.impl_->abortMutex);
                aborted = node.impl_->runAborted;
            }
            if (aborted || !node.HeldByOthers())
                return;
            const unsigned int added = node.impl_->addedSinceReport;
            PostToMainThread([self = OwnReference(&node), added] { self->ProcessCompleted(added); });
        }
    } end{*this};
    impl_->addedSinceReport = 0;
    impl_->reportTicks = hpt::GetTickCount();
    ProcessInThread(restrictToSupportedMedia);
}

void BaseBrowseProvider::ResetChildrenForRun()
{
    std::vector<Ptr> released;
    {
        std::lock_guard<std::mutex> lock(impl_->childrenMutex);
        released.swap(impl_->children);
    }
    impl_->addedSinceReport = 0;
    impl_->reportTicks = hpt::GetTickCount();
}

bool BaseBrowseProvider::RunShouldAbort()
{
    std::lock_guard<std::mutex> lock(impl_->abortMutex);
    if (impl_->abortRequested || !HeldByOthers())
        impl_->runAborted = true;
    return impl_->runAborted;
}

void BaseBrowseProvider::AddChildInRun(Ptr child)
{
    if (!child)
        return;
    std::lock_guard<std::mutex> lock(impl_->childrenMutex);
    impl_->children.push_back(std::move(child));
    ++impl_->addedSinceReport;
}

void BaseBrowseProvider::ReportProgressIfDue()
{
    if (impl_->addedSinceReport == 0 || !HeldByOthers())
        return;
    const uint64_t now = hpt::GetTickCount();
    if (hpt::ConvertTimeStampToSeconds(int64_t(now - impl_->reportTicks)) < kProgressIntervalSeconds)
        return;
    PostProgress();
}

bool BaseBrowseProvider::RemoveChildWithSpecifier(const zvcore::UTF16String& specifier)
{
    Ptr removed;
    {
        std::lock_guard<std::mutex> lock(impl_->childrenMutex);
        auto it = std::find_if(impl_->children.begin(), impl_->children.end(),
                               [&](const Ptr& child) { return child->GetSpecifier() == specifier; });
        if (it == impl_->children.end())
            return false;
        removed = std::move(*it);
        impl_->children.erase(it);
    }
    // Released outside the lock: its end may call back.
    removed.reset();
    return true;
}

bool BaseBrowseProvider::HasChildWithSpecifier(const zvcore::UTF16String& specifier) const
{
    std::lock_guard<std::mutex> lock(impl_->childrenMutex);
    return std::any_of(impl_->children.begin(), impl_->children.end(),
                       [&](const Ptr& child) { return child->GetSpecifier() == specifier; });
}

void BaseBrowseProvider::ReportProgressNow()
{
    if (impl_->addedSinceReport == 0 || !HeldByOthers())
        return;
    PostProgress();
}

void BaseBrowseProvider::PostProgress()
{
    const unsigned int added = impl_->addedSinceReport;
    const unsigned int total = GetChildrenCount();
    PostToMainThread([self = OwnReference(this), added, total] { self->ProcessProgressed(added, total); });
    impl_->addedSinceReport = 0;
    impl_->reportTicks = hpt::GetTickCount();
}

// --- completion and changes

void BaseBrowseProvider::ProcessProgressed(unsigned int added, unsigned int total)
{
    // The UI may have let the node go after the report was posted.
    if (hvcore::utility::IsTerminating() || !HeldByOthers())
        return;
    const boost::shared_ptr<ProgressCallback> progress = impl_->progress;
    if (progress && !progress->empty())
        (*progress)(Ptr(this), added, total);
}

void BaseBrowseProvider::ProcessCompleted(unsigned int added)
{
    if (!HeldByOthers() || !impl_->worker)
        return;
    if (hvcore::utility::IsTerminating())
        return;
    const Ptr self(this);
    impl_->worker.reset();
    if (!impl_->changedWhileProcessing) {
        // Taken before the call: the callback may start the next run with callbacks of its own.
        const boost::shared_ptr<CompletionCallback> completion = std::move(impl_->completion);
        if (!completion || completion->empty())
            return;
        (*completion)(self, added);
        BeginMonitoring();
        std::vector<Ptr> children;
        {
            std::lock_guard<std::mutex> lock(impl_->childrenMutex);
            children = impl_->children;
        }
        for (const Ptr& child : children)
            child->SetChildrenChangedCallback(impl_->childrenChanged);
        return;
    }
    const boost::shared_ptr<RestartCallback> restart = impl_->restart;
    if (restart && !restart->empty())
        (*restart)(self);
    impl_->changedWhileProcessing = false;
    Process(impl_->completion, impl_->progress, nullptr);
}

void BaseBrowseProvider::ChildProvidersHaveChanged(const zvcore::UTF16String&)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // A node the UI let go (its end on the way) is told nothing more.
    if (impl_->childrenChanged.empty() || !HeldByOthers())
        return;
    if (impl_->worker) {
        impl_->changedWhileProcessing = true;
        return;
    }
    const ChildrenChangedCallback callback = impl_->childrenChanged;
    callback(Ptr(this));
}

void BaseBrowseProvider::CloneMembersTo(Ptr target) const
{
    if (!target)
        return;
    Impl& to = *target->impl_;
    to.displayName = impl_->displayName;
    to.specifier = impl_->specifier;
    to.allowsChildren = impl_->allowsChildren;
    to.changedWhileProcessing = impl_->changedWhileProcessing;
    to.alsoGatherLeaves = impl_->alsoGatherLeaves.load();
    to.restrictToSupportedMedia = impl_->restrictToSupportedMedia.load();
    const IconCreationCallback callback = GetIconCreationCallback();
    {
        std::lock_guard<std::mutex> lock(to.iconMutex);
        to.iconCreation = callback;
    }
    // The clone is the node that appeared: its notice pairs with its own end.
    target->AnnounceCreation();
}

// --- the busy signal

BrowseProcessingStatusSignal& BaseBrowseProvider::GetAggregateProcessingStatusChangedSignal()
{
    return TheAggregate().signal;
}

void BaseBrowseProvider::IncrementProcessingRefCount()
{
    Aggregate& aggregate = TheAggregate();
    {
        std::lock_guard<std::mutex> lock(aggregate.mutex);
        ++aggregate.count;
    }
    // Raised with no lock held: a slot may start another node.
    CallAggregateProcessingStatusChangedSignal(true);
}

void BaseBrowseProvider::DecrementProcessingRefCount()
{
    Aggregate& aggregate = TheAggregate();
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(aggregate.mutex);
        if (aggregate.count > 0)
            last = --aggregate.count == 0;
    }
    if (last)
        PostToMainThread([] { CallAggregateProcessingStatusChangedSignal(false); });
}

void BaseBrowseProvider::CallAggregateProcessingStatusChangedSignal(bool busy)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    Aggregate& aggregate = TheAggregate();
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(aggregate.mutex);
        count = aggregate.count;
    }
    // A false posted before a new run started is stale; a state already reported is no change.
    if (busy != (count > 0) || busy == aggregate.reportedBusy)
        return;
    aggregate.reportedBusy = busy;
    aggregate.signal(busy);
}

} // namespace app
