/*
 * Pre-renders one clip track into a float sound file and opens that file again as the rendered
 * virtual file. The constructor works out the range and takes a snapshot of the track, or keeps a
 * refusal that Process turns into a failure. Process writes straight to the given path, so it has
 * to remove the file itself when the render is cancelled or fails. The mutex guards the rendered
 * file and the flag that tells DeleteFileW whether there is a file to remove.
 */
#include "hbe/TrackMixdownOperation.h"

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "VirtualAudioFileImpl.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "mix/MixJob.h"
#include "render/SequenceRenderData.h"

namespace hbe {

struct TrackMixdownOperation::Impl {
    boost::intrusive_ptr<AudioClipTrack> track;
    std::string path;
    int64_t start = 0;
    int64_t end = 0;
    int channels = 0;
    int32_t rate = 0;
    zvcore::UTF16String refusal;
    std::shared_ptr<const detail::MixSnapshot> snapshot;

    mutable std::mutex mutex;
    boost::intrusive_ptr<afs::VirtualAudioFile> rendered;
    bool made = false; // a file of this operation lies at the path
};

TrackMixdownOperation::TrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                                             const zvcore::UTF16String& generalDescription,
                                             const boost::intrusive_ptr<AudioClipTrack>& track,
                                             const zvcore::filesupport::File& file, bool fromSessionStart,
                                             bool throughRack)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.track = track;
    d.path = file.NativePath();
    if (!track) {
        d.refusal = u"There is no track to pre-render.";
        return;
    }
    if (d.path.empty()) {
        d.refusal = u"No file was given to pre-render into.";
        return;
    }
    const MultitrackSequence* sequence = track->GetSequence();
    // A track outside a sequence is rendered at the rate of its own format.
    d.rate = sequence ? sequence->GetSampleRate() : track->GetAudioFormat().GetSampleRate();
    int64_t offset = 0;
    GetBoundsInfo(track, d.rate, d.start, d.end, offset, fromSessionStart);
    d.snapshot = detail::TakeTrackSnapshot(*track, d.rate, throughRack);
    // Relies on the snapshot holding the track as its first entry. The count serves the size
    // estimate, while Process takes its channels from the snapshot's layout.
    d.channels = d.snapshot->tracks.front().channels;
    if (d.rate <= 0)
        d.refusal = u"The track has no sample rate to pre-render at.";
}

TrackMixdownOperation::~TrackMixdownOperation() = default;

// With clips from frame 1000 to 5000 the range is [1000, 5000) and the result 4000. From the
// session start it is [0, 5000) and the result 5000. No track, an empty track or a rate below 1
// gives zeros throughout.
int64_t TrackMixdownOperation::GetBoundsInfo(const boost::intrusive_ptr<AudioClipTrack>& track, int32_t sampleRate,
                                             int64_t& outStart, int64_t& outEnd, int64_t& outOffset,
                                             bool fromSessionStart)
{
    outStart = outEnd = outOffset = 0;
    if (!track || sampleRate < 1 || track->Empty())
        return 0;
    const int64_t first = (*track->ClipBegin())->GetStartTime();
    outStart = fromSessionStart ? 0 : first;
    // Keeps the length from going negative when the content ends before the start.
    outEnd = std::max(outStart, track->GetContentEnd());
    outOffset = outStart;
    return outEnd - outStart;
}

int64_t TrackMixdownOperation::GetExpectedResultSize() const
{
    // Counts the samples only, without any file header: 4000 stereo frames give 4000 * 2 * 4 =
    // 32000 bytes. A refused operation gives 0.
    return (impl_->end - impl_->start) * int64_t(impl_->channels) * int64_t(sizeof(float));
}

boost::intrusive_ptr<AudioClipTrack> TrackMixdownOperation::GetAudioClipTrack() const { return impl_->track; }

zvcore::filesupport::File TrackMixdownOperation::GetFile() const { return zvcore::filesupport::File(zvcore::UTF8to16(impl_->path)); }

boost::intrusive_ptr<afs::VirtualAudioFile> TrackMixdownOperation::GetRenderedFile() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->rendered;
}

bool TrackMixdownOperation::DeleteFileW()
{
    Impl& d = *impl_;
    if (GetOperationStatus() == kAsyncOperationStatus_Completed)
        return false; // the file is the installed pre-render's now
    std::lock_guard lock(d.mutex);
    if (d.made)
        ::unlink(d.path.c_str());
    // Cleared so that a second call cannot remove a file that something else has since put at the
    // path.
    d.made = false;
    return true;
}

void TrackMixdownOperation::Process()
{
    Impl& d = *impl_;
    if (!d.refusal.empty())
        detail::FailRender(d.refusal);
    zvmediatypes::AudioChannelLayout layout = d.snapshot->layout;
    detail::SoundFileSink sink(d.path, d.rate, int(layout.size()), pliox::kAudioSampleType_32BitFloat,
                              d.end - d.start);
    detail::MixJobCalls calls;
    calls.isCancelled = [this] { return IsCancelRequested(); };
    calls.progress = [this](float p) { SetProgress(p); };
    // Asks the sink and not `made`, as a render that throws has not set `made` yet. A file the
    // sink did not make is left alone.
    auto dropFile = [&] {
        std::lock_guard lock(d.mutex);
        if (sink.Made())
            ::unlink(d.path.c_str());
        d.made = false;
    };
    try {
        const detail::MixRunResult result =
            detail::RunMixJob(d.snapshot, detail::MixTarget::TrackRack, d.start, d.end - d.start, sink, calls);
        {
            std::lock_guard lock(d.mutex);
            // Noted before the outcome is looked at, so that DeleteFileW knows of the file while
            // it is still being finished.
            d.made = sink.Made();
        }
        if (result.cancelled) {
            dropFile();
            return;
        }
        if (!sink.Finish())
            detail::FailRender(sink.ErrorText());
    } catch (...) {
        // Covers both a render that throws and a failed Finish. The exception goes on to the
        // caller once the partial file is gone.
        dropFile();
        throw;
    }
    std::lock_guard lock(d.mutex);
    d.made = true;
    // When the file cannot be opened again the operation still ends normally, with `rendered`
    // null, so callers of GetRenderedFile have to test for that.
    if (boost::intrusive_ptr<MediaReader> reader = MediaReader::OpenAudioFile(d.path))
        d.rendered = detail::VirtualFileAccess::MakeRendered(d.path, reader);
}

} // namespace hbe
