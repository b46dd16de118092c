/*
 * Decodes all the audio of a media reader into a new normal audio file, decoding on the calling
 * thread and writing on a second one. Process takes an empty buffer from the BatchWriter, fills it
 * from the decoder and gives it back to be written in order. The file is published before the
 * first sample is decoded, so GetAudioFile can return it while it is still growing. Cancelling
 * ends the loop without an error and keeps what was decoded up to then.
 */
#include "hbe/ConformOperation.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioFileRegion.h"
#include "FileAudioSelection.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

namespace {

// Writes the decoded batches while the next ones decode: writing an hour of float audio costs
// about as much as decoding it, and the two overlap.
class BatchWriter {
public:
    // Enough to ride out a writer that falls behind for a while on a busy machine (16 MiB of stereo).
    static constexpr size_t kBuffers = 8;

    BatchWriter(afs::VirtualAudioFile& file, int channels) : file_(file), channels_(channels)
    {
        // Started in the body, when all the members that Run uses have been constructed.
        thread_ = std::thread([this] { Run(); });
    }
    // Joins the thread even when an exception leaves Process; after an explicit Finish it finds
    // nothing left to join.
    ~BatchWriter() { Finish(); }

    /// A buffer to fill, one of at most kBuffers in flight; null once a write failed.
    std::vector<float>* Take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || !free_.empty() || buffers_.size() < kBuffers; });
        if (failed_)
            return nullptr;
        if (free_.empty()) {
            // The deque keeps its elements in place as it grows, so pointers to earlier buffers
            // stay valid in the queues and in the writing thread.
            buffers_.emplace_back();
            return &buffers_.back();
        }
        std::vector<float>* b = free_.back();
        free_.pop_back();
        return b;
    }
    void Give(std::vector<float>* buffer, int64_t frames)
    {
        std::lock_guard lock(mutex_);
        full_.push_back({buffer, frames});
        changed_.notify_all();
    }
    /// Waits until everything given is written; false when a write failed.
    bool Finish()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
        return !failed_;
    }

private:
    void Run()
    {
        for (;;) {
            std::pair<std::vector<float>*, int64_t> batch;
            {
                std::unique_lock lock(mutex_);
                // After Finish has set done_, the thread still drains the queue; it returns only
                // once nothing is left in it.
                changed_.wait(lock, [&] { return done_ || !full_.empty(); });
                if (full_.empty())
                    return;
                batch = full_.front();
                full_.pop_front();
            }
            // Written without the lock, so the decoding side can take and give buffers meanwhile.
            // One thread working from the front of the queue keeps the batches in order.
            bool ok = detail::AppendInterleaved(file_, batch.first->data(), batch.second);
            std::lock_guard lock(mutex_);
            free_.push_back(batch.first);
            if (!ok) {
                // What is still queued is dropped, since writing it after a failed batch would
                // leave a gap. The notification below wakes a Take that is waiting for a buffer,
                // which then returns null.
                failed_ = true;
                full_.clear();
            }
            changed_.notify_all();
            if (failed_)
                return;
        }
    }

    afs::VirtualAudioFile& file_;
    int channels_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> buffers_;
    std::vector<std::vector<float>*> free_;
    std::deque<std::pair<std::vector<float>*, int64_t>> full_;
    bool done_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace

struct ConformOperation::Impl {
    boost::intrusive_ptr<MediaReader> reader;
    // Guards file, which Process sets while other threads may ask for it.
    mutable std::mutex mutex;
    boost::intrusive_ptr<afs::VirtualAudioFile> file;
};

ConformOperation::ConformOperation(const zvcore::UTF16String& progressDescription,
                                   const zvcore::UTF16String& generalDescription,
                                   const boost::intrusive_ptr<MediaReader>& reader)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
    impl_->reader = reader;
}

ConformOperation::~ConformOperation() = default;

boost::intrusive_ptr<MediaReader> ConformOperation::GetMediaReader() const { return impl_->reader; }

boost::intrusive_ptr<afs::VirtualAudioFile> ConformOperation::GetAudioFile() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->file;
}

void ConformOperation::GetAudioData(AudioSelection& audio) const { detail::SelectWholeFile(GetAudioFile(), audio); }

void ConformOperation::Process()
{
    const auto& reader = impl_->reader;
    if (!reader)
        throw AsyncOperationException(AsyncOperationError(1, u"There is no file to read."));
    const AudioFormat format = reader->GetAudioFormat();
    const int channels = format.GetChannelCount();
    // The file stays null in this case, so GetAudioFile returns null after a run that raised no
    // error.
    if (channels <= 0)
        return; // no audio: nothing to conform
    zvcore::UTF16String why;
    auto decoder = reader->CreateAudioDecoder(&why);
    if (!decoder)
        throw AsyncOperationException(AsyncOperationError(1, why));
    auto file = afs::AudioFileSystem::AudioFileCreateNormal(format.GetSampleRate(), format.GetChannelLayout(), &why);
    if (!file)
        throw AsyncOperationException(AsyncOperationError(1, why));
    {
        std::lock_guard lock(impl_->mutex);
        impl_->file = file;
    }

    // At least 1, so that a reader with no duration does not make the progress divide by zero.
    const int64_t expected = std::max<int64_t>(reader->GetDuration(), 1);
    const int64_t batchFrames = AudioFileRegion::RegionLength(channels);
    BatchWriter writer(*file, channels);
    int64_t decoded = 0;
    std::string failure;
    std::vector<float>* batch = nullptr;
    int64_t inBatch = 0;
    while (!IsCancelRequested()) {
        if (!batch) {
            batch = writer.Take();
            if (!batch)
                break; // the write failed; Finish tells
            // Sized in samples, not frames: frames times channels. A reused buffer already has
            // this size and is not reallocated.
            batch->resize(size_t(batchFrames) * size_t(channels));
            inBatch = 0;
        }
        // The decoder may return fewer frames than asked for, so each call continues where the
        // last one stopped. With 1000 of 4096 frames filled, it asks for 3096 and writes from
        // sample 2000 of a stereo batch.
        const int64_t n = decoder->Decode(batchFrames - inBatch, batch->data() + size_t(inBatch) * size_t(channels));
        if (n < 0) {
            failure = zvcore::UTF16to8(decoder->GetErrorText());
            break;
        }
        if (n == 0)
            break;
        inBatch += n;
        decoded += n;
        if (inBatch == batchFrames) {
            writer.Give(batch, inBatch);
            // The buffer now belongs to the writer until Take returns it, so the pointer must not
            // be used again.
            batch = nullptr;
        }
        // Held at 99.9 because more frames may come than the duration promised, and the last
        // batches are still to be written.
        SetProgress(float(std::min(99.9, 100.0 * double(decoded) / double(expected))));
    }
    // The last, partly filled batch is written too, also after a cancel or a decoding error.
    if (batch && inBatch > 0)
        writer.Give(batch, inBatch);
    // Must come before the function ends in any way that counts as success: only the join tells
    // whether the last batches were written. A failed write is reported ahead of a decoding error.
    if (!writer.Finish())
        throw AsyncOperationException(AsyncOperationError(1, file->GetErrorText()));
    if (!failure.empty())
        throw AsyncOperationException(
            AsyncOperationError(1, zvcore::UTF8to16("Reading \"" + reader->GetPath() + "\" failed: " + failure)));
    if (!IsCancelRequested())
        SetProgress(100.0f);
}

} // namespace hbe
