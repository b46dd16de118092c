/*
 * Pulls audio from a producer one unit at a time and writes it to a file on a second thread.
 * StreamToFile runs the loop on the calling thread: it takes a free buffer from UnitWriter, lets
 * the producer fill it and submits it, and the writing thread passes it to the FileSink and frees
 * it again. The two sides share a fixed set of buffers, a queue and the failure state, under one
 * mutex. Close has to come before the written count and the error text are read, because it joins
 * the thread that sets them.
 */
#include "render/StreamRenderer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "render/PieceRenderer.h"
#include "render/SequenceRenderData.h"

namespace hbe::detail {

namespace {

// Units in flight between the making and the writing: one being made, the others waiting or
// being written.
constexpr size_t kUnitsInFlight = 3;

// The writing side: units handed over in order, written to the sink on a thread of its own.
class UnitWriter {
public:
    UnitWriter(FileSink& sink, int channels, int64_t unit)
        : sink_(sink), channels_(channels), unit_(unit), buffers_(kUnitsInFlight)
    {
        // Plain new[] leaves the samples uninitialised; only the frames that Submit counts are
        // ever read.
        for (auto& b : buffers_)
            b.reset(new float[size_t(unit_) * size_t(channels_)]);
        for (size_t i = 0; i < buffers_.size(); ++i)
            free_.push_back(i);
        // Started last, when the buffers and the free list that Run works with are ready.
        thread_ = std::thread([this] { Run(); });
    }

    // Joins the thread on every way out of the scope, since destroying a joinable std::thread
    // would end the program.
    ~UnitWriter() { Close(); }

    /// A buffer to make the next unit in (channel c at Plane(buffer, c)); waits while every buffer
    /// is in use. -1 once writing failed.
    int Acquire()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || failed_; });
        // Failure is checked before a free buffer is taken, so the maker stops even though the
        // writing thread keeps freeing buffers.
        if (failed_)
            return -1;
        const size_t b = free_.front();
        free_.pop_front();
        return int(b);
    }

    // The planes lie one after another, a full unit apart even when the last unit is shorter: with
    // a unit of 1000 frames, channel 2 starts at sample 2000.
    float* Plane(int buffer, int channel) const { return buffers_[size_t(buffer)].get() + size_t(channel) * size_t(unit_); }

    /// Hands the buffer over with `frames` frames made in it.
    void Submit(int buffer, int64_t frames)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({size_t(buffer), frames});
        changed_.notify_all();
    }

    /// Gives an unused buffer back.
    void Release(int buffer)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(size_t(buffer));
        changed_.notify_all();
    }

    /// Writes what was handed over and ends the thread; the frames written, and why writing
    /// stopped when it failed.
    int64_t Close()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        // A second Close, such as the destructor's after an explicit one, finds nothing to join
        // and returns the same count.
        if (thread_.joinable())
            thread_.join();
        return written_;
    }

    bool Failed() const
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }
    // Takes no lock, so call it only after Close has joined the writing thread.
    zvcore::UTF16String Error() const { return error_; }

private:
    struct Job {
        size_t buffer;
        int64_t frames;
    };

    void Run()
    {
        std::vector<const float*> planes(static_cast<size_t>(channels_));
        for (;;) {
            Job job{};
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
                // The thread leaves only when closing with an empty queue, so units submitted
                // before Close are still processed.
                if (queue_.empty())
                    return;
                job = queue_.front();
                queue_.pop_front();
            }
            // Read without the lock because only this thread sets it. After a failure the
            // remaining jobs are skipped, which keeps the file a gapless prefix.
            bool ok = !failed_;
            if (ok) {
                for (int c = 0; c < channels_; ++c)
                    planes[size_t(c)] = Plane(int(job.buffer), c);
                // Each unit goes where the previous one ended, as written_ advances only after a
                // successful write.
                ok = sink_.Write(written_, job.frames, planes.data());
            }
            std::lock_guard lock(mutex_);
            if (ok) {
                written_ += job.frames;
            } else if (!failed_) {
                failed_ = true;
                error_ = sink_.ErrorText();
            }
            // The buffer goes back after a failed write too, and the notification wakes a maker
            // waiting in Acquire.
            free_.push_back(job.buffer);
            changed_.notify_all();
        }
    }

    FileSink& sink_;
    const int channels_;
    const int64_t unit_;
    std::vector<std::unique_ptr<float[]>> buffers_;

    mutable std::mutex mutex_;
    // Serves both waits, for a free buffer in Acquire and for a job in Run, so each one rechecks
    // its own condition on waking.
    std::condition_variable changed_;
    std::deque<size_t> free_;
    std::deque<Job> queue_;
    bool closing_ = false;
    bool failed_ = false;
    int64_t written_ = 0; // by the writing thread; read after it ended
    zvcore::UTF16String error_;
    std::thread thread_;
};

zvcore::UTF16String Number(int64_t n) { return zvcore::UTF8to16(std::to_string(n)); }

} // namespace

// Works in units cut to what is left: a length of 100 with a unit of 40 gives 40, 40 and 20
// frames, with progress at 40, 80 and 100 percent.
StreamResult StreamToFile(const std::vector<int>& keys, const zvmediatypes::AudioChannelLayout& layout, int32_t rate,
                          int64_t length, const StreamProducer& produce, const std::function<bool()>& isCancelled,
                          const std::function<void(float)>& progress)
{
    StreamResult result;
    const int channels = int(keys.size());
    // Nothing to render is no failure: the result has no output entries and no sink is made.
    if (channels == 0 || length <= 0)
        return result;
    const int64_t unit = UnitLength(channels);
    // Declared outside the writer's scope because the writing thread uses it until it is joined,
    // and its blocks are collected afterwards.
    FileSink sink(rate, layout);
    int64_t made = 0;
    bool ended = false;
    zvcore::UTF16String failure;
    {
        UnitWriter writer(sink, channels, unit);
        std::vector<float*> planes(static_cast<size_t>(channels));
        try {
            while (made < length && !ended) {
                if (isCancelled && isCancelled()) {
                    result.cancelled = true;
                    break;
                }
                const int buffer = writer.Acquire();
                if (buffer < 0)
                    break; // writing failed: said below
                const int64_t capacity = std::min(unit, length - made);
                int64_t frames = 0;
                try {
                    // A producer may give a unit in several parts.
                    while (frames < capacity) {
                        for (int c = 0; c < channels; ++c)
                            planes[size_t(c)] = writer.Plane(buffer, c) + frames;
                        const int64_t n = produce(planes.data(), capacity - frames);
                        if (n <= 0) {
                            // Frames already gathered for this unit are still submitted below; the
                            // outer loop then stops.
                            ended = true;
                            break;
                        }
                        // Limits a count larger than was asked for, so the next part cannot start
                        // beyond the plane.
                        frames += std::min(n, capacity - frames);
                    }
                } catch (...) {
                    // The unit being made is dropped whole, including parts the producer had
                    // already given.
                    writer.Release(buffer);
                    throw;
                }
                if (frames > 0)
                    writer.Submit(buffer, frames);
                else
                    writer.Release(buffer);
                // Counts frames handed over, not yet written, so progress can run ahead of the
                // file by the units in flight.
                made += frames;
                if (progress)
                    progress(float(100.0 * double(made) / double(length)));
            }
        } catch (const AsyncOperationException&) {
            // Rethrown unchanged, so the failure keeps its own text; other exceptions become a
            // text for FailRender below.
            writer.Close();
            throw;
        } catch (const std::exception& e) {
            failure = zvcore::UTF8to16(e.what());
        } catch (...) {
            failure = u"The effect failed while it processed the audio.";
        }
        // A producer that stops early because it saw the cancel itself.
        if (ended && made < length && isCancelled && isCancelled())
            result.cancelled = true;
        // The last units may still fail while the queue drains, so Failed is asked only after
        // this. A failure of the producer takes precedence over one of the writing.
        result.written = writer.Close();
        if (failure.empty() && writer.Failed())
            failure = writer.Error().empty() ? u"The rendered audio cannot be written to its temporary file."
                                             : writer.Error();
    }
    if (!failure.empty())
        FailRender(failure);
    // A cancelled stream may be short and returns its prefix. Without a cancel, ending at 900 of
    // 1000 frames fails the render.
    if (!result.cancelled && result.written < length)
        FailRender(u"The effect gave " + Number(result.written) + u" samples of the " + Number(length) +
                   u" it was to give.");
    std::vector<AudioBlockReferences> blocks = sink.Blocks(result.written);
    // Blocks are matched to keys by position: with keys 0 and 2, the second block list goes to key
    // 2.
    for (size_t i = 0; i < keys.size(); ++i)
        result.output[keys[i]] = i < blocks.size() ? std::move(blocks[i]) : AudioBlockReferences{};
    return result;
}

// The planes must hold one pointer per input, each with room for count frames.
void ReadInputs(const std::vector<const ChannelSnapshot*>& inputs, int64_t at, int64_t count, float* const* planes)
{
    for (size_t c = 0; c < inputs.size(); ++c)
        inputs[c]->Read(at, count, planes[c]);
}

} // namespace hbe::detail
