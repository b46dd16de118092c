/*
 * Holds an asset's specifier and metadata and tracks the jobs working on it in three lists:
 * processing, external and preview. A new job is first connected to its completion handler, then
 * listed, and may be announced at once by a started signal. When a job ends, its handler takes it
 * off its list and, if it was current, fires the finished signal and announces the next.
 * Processing jobs go before external ones, and those before previews. The first two lists belong
 * to the main thread, while a lock guards the previews.
 */
#include "Asset/Asset.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Asset/AssetSignals.h"
#include "Asset/AssetSpecifier.h"
#include "Metadata/Metadata.h"
#include "hbe/AsyncOperation.h"
#include "hbe/VideoFormat.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace app {

namespace {

using JobList = std::vector<Asset::JobPtr>;
using CompletionHandler = void (*)(Asset::JobPtr, boost::intrusive_ptr<Asset>);

constexpr int kPreviewJobGroup = 0;
constexpr int kJobGroup = 50;

// Takes out each occurrence, so a job handed in twice leaves the list at its first ending: A, B, A
// becomes B. The second ending then finds A no longer current and does nothing more.
void RemoveAll(JobList& jobs, const Asset::JobPtr& job) { jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end()); }

/// Connects `handler` to the job's end, bound to a strong reference to the asset. The reference
/// is taken only once the connection is made: kinds hand jobs in from their constructors, and a
/// refused slot must not drop the only reference of an asset still being built.
bool ConnectCompletion(const Asset::JobPtr& job, Asset* asset, CompletionHandler handler, int group)
{
    // Copies of the lambda share this holder, so an asset filled in after connecting reaches the
    // stored slot too. From then on the slot keeps the asset alive for the handler.
    auto holder = std::make_shared<boost::intrusive_ptr<Asset>>();
    const bool connected = job->ConnectToProcessingFinishedSignal(
        [holder, handler](Asset::JobPtr finished) { handler(std::move(finished), *holder); }, group);
    // Deliveries run on this (the main) thread, so none can come before the reference is in place.
    if (connected)
        *holder = asset;
    return connected;
}

void TraceRefusedJob(const Asset::JobPtr& job, const char* kind)
{
    static const zvcore::debug::TraceChannel trace("app::Asset", 1);
    if (trace.Enabled())
        trace(std::string("refused ") + kind + " job \"" + zvcore::UTF16to8(job->GetGeneralDescription()) +
              "\": it has already ended, so its end can no longer be heard");
}

} // namespace

struct Asset::Impl {
    boost::intrusive_ptr<AssetSpecifier> specifier;
    boost::intrusive_ptr<Metadata> metadata;
    // The flag sent with the job is true for a processing job and false for an external one.
    AssetProcessingSignal processingStarted;
    AssetProcessingSignal processingFinished;
    AssetPreviewSignal previewStarted;
    AssetPreviewSignal previewFinished;
    // Main thread only.
    JobList processingJobs;
    JobList externalJobs;
    // Guarded by previewLock, which is never held while a signal fires or a job is cancelled.
    JobList previewJobs;
    mutable zvcore::threads::RecursiveMutex previewLock;
};

Asset::Asset() : impl_(std::make_unique<Impl>()) {}
Asset::~Asset() = default;

zvcore::UTF16String Asset::GetDisplayName(bool withExtension) const
{
    if (!impl_->specifier)
        return {};
    const zvcore::filesupport::File file(impl_->specifier->GetPath());
    if (withExtension)
        return file.GetName();
    zvcore::UTF16String title = file.GetTitle();
    return title.empty() ? file.GetName() : title;
}

bool Asset::IsEditable() const { return true; }
void Asset::Activate() {}
void Asset::Deactivate() {}
void Asset::GetVideoFormat(hbe::VideoFormat& format) const { format = hbe::VideoFormat(); }
bool Asset::HasAudio() const { return false; }
bool Asset::HasVideo() const { return false; }
void Asset::SetMetadata(boost::intrusive_ptr<Metadata> metadata) { impl_->metadata = std::move(metadata); }

// Changes the specifier in place, so holders of the pointer from GetAssetSpecifier see the new
// path too. Without a specifier the path is dropped.
void Asset::SetFullPath(const zvcore::UTF16String& path)
{
    if (impl_->specifier)
        impl_->specifier->SetPath(path);
}

boost::intrusive_ptr<AssetSpecifier> Asset::GetAssetSpecifier() const { return impl_->specifier; }
boost::intrusive_ptr<Metadata> Asset::GetMetadata() const { return impl_->metadata; }
void Asset::SetAssetSpecifier(boost::intrusive_ptr<AssetSpecifier> specifier) { impl_->specifier = std::move(specifier); }

AssetProcessingSignal& Asset::GetProcessingStartedSignal() { return impl_->processingStarted; }
AssetProcessingSignal& Asset::GetProcessingFinishedSignal() { return impl_->processingFinished; }
AssetPreviewSignal& Asset::GetPreviewProcessingStartedSignal() { return impl_->previewStarted; }
AssetPreviewSignal& Asset::GetPreviewProcessingFinishedSignal() { return impl_->previewFinished; }

void Asset::StartNewJob(JobPtr job)
{
    if (!job || !HV_ASSERT_MAIN_THREAD())
        return;
    // Looks at the processing list alone, so a job handed in while an external one is current
    // takes the lead and is announced at once.
    const bool wasIdle = impl_->processingJobs.empty();
    // Connected before it is listed: a job whose end cannot be heard would stay at the front and
    // hold back those behind it.
    if (!ConnectCompletion(job, this, &Asset::NotifyProcessingJobFinished, kJobGroup)) {
        TraceRefusedJob(job, "processing");
        return;
    }
    impl_->processingJobs.push_back(job);
    if (wasIdle)
        ActivateNextJob();
}

void Asset::AddNewExternalJob(JobPtr job, bool isPreview)
{
    if (!job || !HV_ASSERT_MAIN_THREAD())
        return;
    // Read before the new job is listed, or it could find that job itself. Previews count: an
    // external job added while a preview is current waits for its announcement until that preview
    // ends.
    const bool hadCurrentJob = GetCurrentProcessingJob(true) != nullptr;
    bool listed = false;
    if (isPreview) {
        zvcore::threads::RecursiveLock lock(impl_->previewLock);
        listed = ConnectCompletion(job, this, &Asset::NotifyPreviewJobFinished, kPreviewJobGroup);
        if (listed)
            impl_->previewJobs.push_back(job);
    } else {
        listed = ConnectCompletion(job, this, &Asset::NotifyExternalJobFinished, kJobGroup);
        if (listed)
            impl_->externalJobs.push_back(job);
    }
    if (!listed) {
        TraceRefusedJob(job, isPreview ? "preview" : "external");
        return;
    }
    if (!hadCurrentJob)
        ActivateNextJob();
}

Asset::JobPtr Asset::GetCurrentProcessingJob(bool includePreview) const
{
    if (!impl_->processingJobs.empty())
        return impl_->processingJobs.front();
    if (!impl_->externalJobs.empty())
        return impl_->externalJobs.front();
    if (includePreview)
        return GetCurrentPreviewProcessingJob();
    return nullptr;
}

Asset::JobPtr Asset::GetCurrentPreviewProcessingJob() const
{
    zvcore::threads::RecursiveLock lock(impl_->previewLock);
    return impl_->previewJobs.empty() ? nullptr : impl_->previewJobs.front();
}

bool Asset::IsCurrentProcessingJobFromExternal() const
{
    return impl_->processingJobs.empty() && !impl_->externalJobs.empty();
}

bool Asset::IsCurrentProcessingJobFromPreview() const
{
    return impl_->processingJobs.empty() && impl_->externalJobs.empty() && GetCurrentPreviewProcessingJob();
}

// Fires no signal and announces no successor. A job taken out this way before it ends is no longer
// current at its end, so previewFinished stays silent for it.
void Asset::RemovePreviewJob(JobPtr job)
{
    if (!job)
        return;
    zvcore::threads::RecursiveLock lock(impl_->previewLock);
    RemoveAll(impl_->previewJobs, job);
}

void Asset::CancelPreviewJobs()
{
    // Cancelling may end a job at once, and its handler then edits the preview list, so the loop
    // walks a copy. The jobs leave the list itself when their end is reported.
    JobList jobs;
    {
        zvcore::threads::RecursiveLock lock(impl_->previewLock);
        jobs = impl_->previewJobs;
    }
    for (const JobPtr& job : jobs)
        job->Cancel();
}

// The job is neither run nor taken off its list here; only signals go out. With all three lists
// empty nothing fires.
void Asset::ActivateNextJob()
{
    // The job is held here: a slot may hand in or drop jobs while the signal fires.
    if (!impl_->processingJobs.empty()) {
        const JobPtr job = impl_->processingJobs.front();
        impl_->processingStarted(job, true);
    } else if (!impl_->externalJobs.empty()) {
        const JobPtr job = impl_->externalJobs.front();
        impl_->processingStarted(job, false);
    } else if (const JobPtr job = GetCurrentPreviewProcessingJob()) {
        impl_->previewStarted(job);
    }
}

void Asset::NotifyProcessingJobFinished(JobPtr job, boost::intrusive_ptr<Asset> asset)
{
    if (!job || !asset)
        return;
    // Asked before the removal, after which the job could not be current. With A and B listed, B
    // ending first just leaves the list; A ending first fires the finished signal and then
    // announces B.
    const bool wasCurrent = job == asset->GetCurrentProcessingJob(true);
    RemoveAll(asset->impl_->processingJobs, job);
    if (!wasCurrent)
        return;
    asset->impl_->processingFinished(job, true);
    asset->ActivateNextJob();
}

void Asset::NotifyExternalJobFinished(JobPtr job, boost::intrusive_ptr<Asset> asset)
{
    if (!job || !asset)
        return;
    // An external job behind a processing one is not current, so its end fires nothing.
    const bool wasCurrent = job == asset->GetCurrentProcessingJob(true);
    RemoveAll(asset->impl_->externalJobs, job);
    if (!wasCurrent)
        return;
    asset->impl_->processingFinished(job, false);
    asset->ActivateNextJob();
}

void Asset::NotifyPreviewJobFinished(JobPtr job, boost::intrusive_ptr<Asset> asset)
{
    if (!job || !asset)
        return;
    // A preview counts as current while it heads the preview list, even behind other work.
    const bool wasCurrent = job == asset->GetCurrentProcessingJob(true) || job == asset->GetCurrentPreviewProcessingJob();
    asset->RemovePreviewJob(job);
    if (!wasCurrent)
        return;
    asset->impl_->previewFinished(job);
    asset->ActivateNextJob();
}

} // namespace app
