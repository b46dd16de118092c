#pragma once
// The base of everything a document is built on: a waveform file, a multitrack session, a CD
// layout or a video file. It carries the asset's identity (its specifier), its metadata and the
// books of the long back-end jobs that work on it.
//
// The books decide which of the jobs handed in is the *current* one, so that a document shows one
// busy state, progress bar and description at a time: the first processing job (the asset's own
// work), else the first external job (work of another document that reads or changes this asset),
// else, where a caller asks for them, the first preview job. Four signals announce when a job
// becomes current and when the current one ends. The asset never queues or starts a job itself:
// whoever hands one in also queues it with the back end's queue manager.
//
// Each job handed in holds a strong reference to the asset until its completion arrives, so an
// asset outlives its documents for as long as a job is pending.
//
// Main thread, like the rest of the model. Only the preview list is guarded (a recursive lock),
// so previews may be looked at, removed and cancelled from any thread.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
class AudioFormat;
class VideoFormat;
} // namespace hbe
namespace zvplayer {
class Player;
}

namespace app {

class AssetPreviewSignal;
class AssetProcessingSignal;
class AssetSpecifier;
class Metadata;

class Asset : public zvcore::utility::RefCountedObject {
public:
    using JobPtr = boost::intrusive_ptr<hbe::AsyncOperation>;

    // Identity and content.
    /// Without a specifier, empty. Otherwise the file name of the specifier's path with its
    /// extension, or without it (the title; the name when the title is empty).
    virtual zvcore::UTF16String GetDisplayName(bool withExtension) const;
    /// The asset type identifier of the kind.
    virtual const zvcore::utility::Guid& GetType() const = 0;
    virtual bool IsEditable() const;
    /// The owning document became (or stopped being) the active one.
    virtual void Activate();
    virtual void Deactivate();
    /// In samples.
    virtual int64_t GetDuration() const = 0;
    virtual void GetAudioFormat(hbe::AudioFormat& format) const = 0;
    /// The base gives no video (a default-constructed format).
    virtual void GetVideoFormat(hbe::VideoFormat& format) const;
    virtual bool HasAudio() const;
    virtual bool HasVideo() const;
    virtual boost::intrusive_ptr<zvplayer::Player> CreatePlayer() = 0;
    /// Replaces the metadata (null allowed).
    virtual void SetMetadata(boost::intrusive_ptr<Metadata> metadata);
    /// Sets the path of the specifier; nothing without one.
    virtual void SetFullPath(const zvcore::UTF16String& path);

    /// May be null.
    boost::intrusive_ptr<AssetSpecifier> GetAssetSpecifier() const;
    /// May be null.
    boost::intrusive_ptr<Metadata> GetMetadata() const;

    // Signals (AssetSignals.h), fired on the main thread.
    /// (job, true): a processing job became current; (job, false): an external one did.
    AssetProcessingSignal& GetProcessingStartedSignal();
    /// (job, isProcessingJob): the current processing or external job ended.
    AssetProcessingSignal& GetProcessingFinishedSignal();
    /// A preview job became current.
    AssetPreviewSignal& GetPreviewProcessingStartedSignal();
    /// A preview job that counted as current ended.
    AssetPreviewSignal& GetPreviewProcessingFinishedSignal();

    // The job books. A null job is ignored, and so is a job that has already ended (its finished
    // signal can no longer be connected): listing it would keep it current, and the asset's
    // documents busy, for ever.
    /// Hands in a processing job of this asset. It becomes current at once when no other
    /// processing job is pending, even while an external or preview job is current.
    void StartNewJob(JobPtr job);
    /// Hands in an external job, or a preview job when `isPreview`.
    void AddNewExternalJob(JobPtr job, bool isPreview);
    /// The first processing job, else the first external job, else (with `includePreview`) the
    /// first preview job; null when there is none.
    JobPtr GetCurrentProcessingJob(bool includePreview) const;
    /// The first preview job, or null. Any thread.
    JobPtr GetCurrentPreviewProcessingJob() const;
    /// No processing job, at least one external job.
    bool IsCurrentProcessingJobFromExternal() const;
    /// No processing or external job, at least one preview job.
    bool IsCurrentProcessingJobFromPreview() const;
    /// Drops every occurrence of the job from the preview list, without a signal. Any thread.
    void RemovePreviewJob(JobPtr job);
    /// Asks every preview job to cancel, in list order. The jobs stay listed until their own
    /// completions arrive. Any thread.
    void CancelPreviewJobs();

    /// The completion handlers the asset connects to each job it is handed (group 50 for
    /// processing and external jobs, 0 for previews). Each drops the job from its list and, when
    /// the job was current, fires the finished signal and activates the next job. A job that was
    /// not current (or is no longer listed) goes silently.
    static void NotifyProcessingJobFinished(JobPtr job, boost::intrusive_ptr<Asset> asset);
    static void NotifyExternalJobFinished(JobPtr job, boost::intrusive_ptr<Asset> asset);
    static void NotifyPreviewJobFinished(JobPtr job, boost::intrusive_ptr<Asset> asset);

protected:
    /// No specifier, no metadata, no jobs.
    Asset();
    ~Asset() override;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    void SetAssetSpecifier(boost::intrusive_ptr<AssetSpecifier> specifier);

private:
    /// Announces the current job, if any: processing, else external, else preview. Removes
    /// nothing and touches no job.
    void ActivateNextJob();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
