/*
 * Mixes on one thread and writes on another: the caller has the engine fill slice buffers while a
 * writer thread passes finished slices to a sink in the order they were made. A fixed set of
 * buffers circulates between the two under one mutex, so a slow sink holds the mix back instead of
 * letting memory grow. A failed write ends the mix at its next request for a buffer, and closing
 * lets the writer empty its queue before it is joined. The sink's error text is read only after
 * that join.
 */
#include "mix/MixRender.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>


#include "mix/MixEngine.h"

namespace hbe::detail {

// --- sinks

BlockSink::BlockSink(int32_t sampleRate, zvmediatypes::AudioChannelLayout layout) : file_(sampleRate, std::move(layout))
{
}

bool BlockSink::Write(const float* const* planes, int64_t count)
{
    // The file takes an absolute position, so written_ moves on only after a write that succeeded:
    // slices of 65536 and 18928 frames land at 0 and 65536.
    if (!file_.Write(written_, count, planes))
        return false;
    written_ += count;
    return true;
}

SoundFileSink::SoundFileSink(std::string path, int32_t sampleRate, int channels, pliox::AudioSampleType sampleType,
                             int64_t frames, bool writeBehind, std::vector<AudioFileWriteSettings::Chunk> chunks)
    : path_(std::move(path)), rate_(sampleRate), channels_(channels), type_(sampleType), frames_(frames),
      chunks_(std::move(chunks)), stream_(std::make_unique<WaveFileStream>())
{
    // Has to be set before the stream is opened, which waits for the first Write or Finish.
    stream_->SetWriteBehind(writeBehind);
}

SoundFileSink::~SoundFileSink() = default;

bool SoundFileSink::Made() const { return stream_->Made(); }

bool SoundFileSink::Open()
{
    // opened_ is set before the attempt, so a file that could not be made is not tried again; the
    // text left in error_ then makes later calls return false.
    if (!opened_) {
        opened_ = true;
        if (!stream_->Open(path_, channels_, rate_, type_, frames_, error_, 0, chunks_))
            return false;
    }
    return error_.empty();
}

bool SoundFileSink::Write(const float* const* planes, int64_t count)
{
    return Open() && stream_->Write(planes, count, error_);
}

// Going through Open here gives a mix without a single slice its file as well.
bool SoundFileSink::Finish() { return Open() && stream_->Finish(error_); }

// --- the run

namespace {

// Slices in flight: one being made, the others waiting or being written. Enough that a slice
// slow to make (its sources' next blocks not read yet) does not leave the writer idle, nor a
// slow write the mix.
constexpr size_t kSlicesInFlight = 6;

// Each buffer index is in one place at a time: in free_, in queue_, with the mix after Acquire, or
// with the writer thread. Samples are therefore touched without the lock; the mutex guards the two
// lists and the flags.
class SliceWriter {
public:
    SliceWriter(MixSink& sink, int channels, int64_t slice) : sink_(sink), channels_(channels), slice_(slice)
    {
        // All the sample memory is taken here: for two channels and slices of 65536 frames a
        // buffer is 512 KiB, and the six together 3 MiB.
        buffers_.resize(kSlicesInFlight);
        for (size_t b = 0; b < kSlicesInFlight; ++b) {
            buffers_[b].assign(size_t(channels) * size_t(slice), 0.0f);
            free_.push_back(b);
        }
        // Started last, as Run uses the buffers and lists at once.
        thread_ = std::thread([this] { Run(); });
    }
    ~SliceWriter() { Close(); }

    /// A free buffer; -1 once writing failed.
    int Acquire()
    {
        std::unique_lock lock(mutex_);
        // The writer goes on returning buffers after a failed write, so a free buffer alone does
        // not mean the mix may continue; the flag is looked at first.
        changed_.wait(lock, [this] { return !free_.empty() || failed_; });
        if (failed_)
            return -1;
        const size_t b = free_.front();
        free_.pop_front();
        return int(b);
    }
    void Planes(int buffer, std::vector<float*>& planes)
    {
        // Channels lie one after another at a stride of slice_, even for a short last slice: with
        // slices of 65536, channel 1 starts at sample 65536. Run computes the same offsets.
        planes.resize(size_t(channels_));
        for (int c = 0; c < channels_; ++c)
            planes[size_t(c)] = buffers_[size_t(buffer)].data() + size_t(c) * size_t(slice_);
    }
    void Submit(int buffer, int64_t frames)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({size_t(buffer), frames});
        changed_.notify_all();
    }
    // Gives back a buffer that was acquired but never submitted, so nothing of it reaches the
    // sink.
    void Release(int buffer)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(size_t(buffer));
        changed_.notify_all();
    }
    /// Writes what was handed over; the frames written.
    int64_t Close()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        // The destructor closes again after an explicit Close, hence the test. Once joined, the
        // thread no longer changes written_, which is then read without the lock.
        if (thread_.joinable())
            thread_.join();
        return written_;
    }
    bool Failed()
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    void Run()
    {
        std::vector<const float*> planes(static_cast<size_t>(channels_));
        for (;;) {
            std::pair<size_t, int64_t> job;
            {
                std::unique_lock lock(mutex_);
                // Closing ends the loop only when the queue is empty, so slices submitted before
                // Close are still handled.
                changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
                if (queue_.empty())
                    return;
                job = queue_.front();
                queue_.pop_front();
            }
            // After one failure the remaining jobs are taken off the queue but not written, so
            // written_ counts an unbroken run from the start. Failed locks the mutex itself and
            // must be called without holding it.
            bool ok = !Failed();
            if (ok) {
                for (int c = 0; c < channels_; ++c)
                    planes[size_t(c)] = buffers_[job.first].data() + size_t(c) * size_t(slice_);
                // Written outside the lock, so that the mix can acquire and submit buffers
                // meanwhile.
                ok = sink_.Write(planes.data(), job.second);
            }
            std::lock_guard lock(mutex_);
            if (ok)
                written_ += job.second;
            else
                failed_ = true;
            free_.push_back(job.first);
            changed_.notify_all();
        }
    }

    MixSink& sink_;
    const int channels_;
    const int64_t slice_;
    std::vector<std::vector<float>> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<size_t> free_;
    std::deque<std::pair<size_t, int64_t>> queue_;
    bool closing_ = false;
    bool failed_ = false;
    int64_t written_ = 0;
    std::thread thread_;
};

} // namespace

MixRunResult RunMix(MixEngine& engine, int64_t start, int64_t length, MixSink& sink,
                    const std::function<bool()>& isCancelled, const std::function<void(float)>& progress)
{
    MixRunResult result;
    const int channels = engine.GetChannelCount();
    if (length <= 0 || channels <= 0)
        return result;
    // A slice must fit what the engine can render in one call, which may be less than kMixSlice.
    const int64_t slice = std::min(engine.GetMaxFrames(), kMixSlice);
    const dsp::ParallelFor& parallel = MixParallelFor();
    zvcore::UTF16String failure;
    {
        SliceWriter writer(sink, channels, slice);
        std::vector<float*> planes;
        int64_t made = 0;
        while (made < length) {
            if (isCancelled && isCancelled()) {
                result.cancelled = true;
                break;
            }
            const int buffer = writer.Acquire();
            if (buffer < 0)
                break; // the sink failed: said below
            writer.Planes(buffer, planes);
            // Only the last slice is shorter: 150000 frames go as 65536, 65536 and 18928.
            const int64_t n = std::min(slice, length - made);
            if (!engine.Render(start + made, n, planes.data(), &parallel, &failure)) {
                writer.Release(buffer);
                break;
            }
            writer.Submit(buffer, n);
            made += n;
            // Counts frames rendered, not yet written: the 150000 frames above report about 43.7,
            // 87.4 and 100.
            if (progress)
                progress(float(100.0 * double(made) / double(length)));
        }
        // After a cancel or a failed render too, the slices already submitted are written and
        // counted here.
        result.written = writer.Close();
        // A render error takes precedence over a sink error. The sink's text is read after Close,
        // when the writer thread can no longer be changing it.
        if (failure.empty() && writer.Failed())
            failure = sink.ErrorText().empty() ? u"The mix cannot be written." : sink.ErrorText();
    }
    result.error = failure;
    return result;
}

} // namespace hbe::detail
