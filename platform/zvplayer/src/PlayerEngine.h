#pragma once
// The real-time side of a player. A pass is prepared on the main thread (a render source made
// from the master stream, a pool of frames, the time line to follow); a prefetch worker renders
// frames ahead along that time line into a ring; the device's clock thread takes them in its
// callback, which allocates nothing and takes no lock. The worker also relays what the clock
// thread saw (the pass began, looped back, ended) to the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AtomicRange.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvplayer/AudioFrame.h"
#include "zvplayer/AudioRenderSource.h"
#include "zvplayer/PlayListData.h"

namespace zvplayer {

/// A fixed ring of frame pointers for one pushing and one popping thread.
class FrameRing {
public:
    void Reset(size_t capacity)
    {
        slots_.assign(capacity, nullptr);
        write_ = 0;
        read_ = 0;
    }
    bool Push(AudioFrame* frame)
    {
        const size_t write = write_.load(std::memory_order_relaxed);
        if (write - read_.load(std::memory_order_acquire) >= slots_.size())
            return false;
        slots_[write % slots_.size()] = frame;
        write_.store(write + 1, std::memory_order_release);
        return true;
    }
    bool Pop(AudioFrame*& frame)
    {
        const size_t read = read_.load(std::memory_order_relaxed);
        if (read == write_.load(std::memory_order_acquire))
            return false;
        frame = slots_[read % slots_.size()];
        read_.store(read + 1, std::memory_order_release);
        return true;
    }
    size_t Count() const { return write_.load() - read_.load(); }
    size_t Capacity() const { return slots_.size(); }

private:
    std::vector<AudioFrame*> slots_;
    std::atomic<size_t> write_{0};
    std::atomic<size_t> read_{0};
};

/// What a pass follows; set on the main thread, read by the worker at each boundary.
struct PassTimeline {
    AtomicRange range; // read as one: a torn pair would loop over neither range
    std::atomic<int64_t> duration{0};
    std::atomic<bool> looping{false};
    std::atomic<bool> stopAtEnd{false};
};

class PlayerEngine final : public zvaudiodevice::AudioOutputCallback {
public:
    enum class Event { kStarted, kLoopedBack, kEnded };
    /// Called on the worker thread; the player posts it to the main thread.
    using Notify = std::function<void(Event, uint64_t pass)>;

    PlayerEngine(std::atomic<int64_t>& position, Notify notify);
    ~PlayerEngine() override;

    PassTimeline& Timeline() { return timeline_; }

    /// Main thread: prepares and starts a pass from `start` (it begins at the clock's next
    /// period). `source` may be null: the pass runs in silence. Returns the pass's number.
    uint64_t BeginPass(std::unique_ptr<AudioRenderSource> source, int64_t start, PlayListData playList,
                       bool recording = false);
    /// Main thread: from the next period each frame played takes a frame of the device's input
    /// (or no longer does).
    void SetRecording(bool recording) { recording_.store(recording); }
    /// Main thread: ends the recording at once; every frame taken up to here goes to the recorder
    /// before this returns.
    void PunchOut();
    /// (position, loops, planes, count): frames of the input taken while the time line played
    /// [position, position + count), after the pass had looped back `loops` times.
    using Recorder = std::function<void(int64_t, uint64_t, const float* const*, int32_t, int32_t)>;
    /// Where the recorded frames go, on the worker (or on the main thread when a pass ends).
    void SetRecorder(Recorder recorder)
    {
        std::lock_guard guard(recorderMutex_);
        recorder_ = std::move(recorder);
    }
    uint64_t GetLostRecordingFrames() const { return lostRecording_.load(); }
    /// Main thread: ends the running pass, waiting until the clock thread no longer reads it.
    void EndPass();
    bool HasPass() const { return worker_.joinable(); }
    /// The last pass the clock has begun playing, whether or not the worker has told of it yet.
    uint64_t StartedPass() const { return startedPass_.load(); }
    void SetPaused(bool paused) { paused_ = paused; }
    /// Main thread: the running pass goes on from `position`.
    void Seek(int64_t position) { seekTo_.store(position); }
    void SetPlayList(const PlayListData& playList);
    /// Any thread: the pass plays at `speed` from the position heard (1 normal, below 0 backwards).
    void SetSpeed(double speed)
    {
        // What is rendered at the old speed is no longer heard from the next period on.
        if (speed_.exchange(speed) != speed)
            generation_.fetch_add(1);
    }

    uint64_t GetUnderrunCount() const { return underruns_.load(); }
    /// The ring's capacity and fill, in frames.
    void GetQueueSizeInfo(int64_t& capacity, int64_t& used) const;
    /// The recorded frames' ring of a recording pass: its capacity and how many the clock has
    /// filled that the worker has not handed on yet (the one being filled counts); 0, 0 otherwise.
    void GetRecordingQueueSizeInfo(int64_t& capacity, int64_t& used) const;

    int32_t RenderOutput(float* const* channels, int32_t channelCount, int32_t frames) override;

private:
    static constexpr int64_t kNoSeek = INT64_MIN;
    enum PassState : int { kIdle, kPending, kRunning, kEnded };

    void Work(uint64_t pass);
    void Relay();
    /// Clock thread: `frames` frames of the device's input, heard while the time line played from
    /// `position` after `loops` loop-backs, into the recording's ring. Pieces of callbacks fill one
    /// frame after the other; a frame holds one unbroken stretch of the time line.
    void Capture(int32_t frames, int64_t position, uint64_t loops);
    /// Hands the frame being filled on to the ring (by the clock, or once the clock is out).
    void FlushCapture();
    /// Hands the recorded frames to the recorder (the ring's one reader).
    void DrainRecording();
    /// The region of the play list at or after `position`; its index, or the count when none.
    size_t RegionFor(const PlayListData& list, int64_t& position) const;

    std::atomic<int64_t>& position_;
    Notify notify_;
    PassTimeline timeline_;

    // The pass: made on the main thread before the clock may see it.
    std::unique_ptr<AudioRenderSource> source_;
    std::vector<std::unique_ptr<AudioFrame>> pool_;
    FrameRing filled_;
    FrameRing free_;
    int64_t startPosition_ = 0;
    std::thread worker_;
    std::mutex playListMutex_;
    PlayListData playList_;
    std::atomic<uint32_t> playListVersion_{0};

    std::atomic<int> state_{kIdle};
    std::atomic<bool> stopRequested_{true};
    std::atomic<bool> inside_{false};
    std::atomic<bool> paused_{false};
    std::atomic<int64_t> seekTo_{kNoSeek};
    std::atomic<uint32_t> generation_{0};
    std::atomic<uint64_t> pass_{0};
    std::atomic<uint64_t> startedPass_{0};
    std::atomic<uint64_t> endedPass_{0};
    // The pass whose last frame the worker has queued: a pending start need not wait for more.
    std::atomic<uint64_t> lastQueuedPass_{0};
    uint64_t relayedStarted_ = 0;
    uint64_t relayedEnded_ = 0;
    // Loop-backs the clock played (the first frame after the jump began) and those relayed.
    std::atomic<uint64_t> loopsHeard_{0};
    uint64_t relayedLoops_ = 0;
    std::atomic<uint64_t> underruns_{0};
    std::atomic<double> speed_{1.0};

    // Recording: frames of the device's input, taken on the clock thread in step with the frames
    // played, handed on by the worker.
    std::atomic<bool> recording_{false};
    std::vector<std::unique_ptr<AudioFrame>> recordPool_;
    std::unique_ptr<AudioFrame> recordScratch_; // takes the input when the ring is full
    FrameRing recordFilled_;
    FrameRing recordFree_;
    std::mutex recorderMutex_;
    std::mutex drainMutex_; // the worker and a punch-out both drain the ring
    Recorder recorder_;
    std::atomic<uint64_t> lostRecording_{0};

    // Clock thread only (and the main thread once the clock is out of the pass).
    // The recorded frame being filled; a punch-out takes it over once the clock is out.
    std::atomic<AudioFrame*> capturing_{nullptr};
    std::vector<float*> capturePlanes_;
    AudioFrame* current_ = nullptr;
    int32_t currentOffset_ = 0;
};

} // namespace zvplayer
