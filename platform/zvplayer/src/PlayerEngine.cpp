/*
 * Renders audio ahead of the device on a worker thread and hands it over through rings of reusable
 * frames. Work takes frames from free_, fills them along the play list, loop or plain time line,
 * and queues them in filled_; RenderOutput copies them to the device, moves the position and gives
 * them back. Recorded input goes the other way, from RenderOutput through Capture to the recorder.
 * The clock side only raises counters, which Relay turns into notices on the worker. Passes must
 * not overlap, so BeginPass calls EndPass before it touches the shared state.
 */
#include "PlayerEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Varispeed.h"
#include "zvaudiodevice/AudioInput.h"

namespace zvplayer {

namespace {

constexpr int32_t kFrameCapacity = 1024;

// The worker's wait when it has nothing to fill. It is short beside a frame of 1024, which lasts
// about 21 ms at 48 kHz.
void Rest() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }

} // namespace

PlayerEngine::PlayerEngine(std::atomic<int64_t>& position, Notify notify)
    : position_(position), notify_(std::move(notify))
{
}

PlayerEngine::~PlayerEngine() { EndPass(); }

uint64_t PlayerEngine::BeginPass(std::unique_ptr<AudioRenderSource> source, int64_t start, PlayListData playList,
                                 bool recording)
{
    // The rings and fields below are reset without a lock, which needs both the worker and the
    // clock to be out. EndPass sees to that and leaves stopRequested_ set until the end of this
    // method.
    EndPass();
    const int32_t channels = source ? std::max(source->GetChannelCount(), 1) : 1;
    // Enough frames for several device periods, whatever the period.
    const size_t count =
        std::max<size_t>(8, size_t(4 * zvaudiodevice::GetFramesPerCallback() / kFrameCapacity + 2));
    // A device period of 4096 gives 4 * 4096 / 1024 + 2 = 18 frames; one of 512 gives 4, so the
    // minimum of 8 applies. The frames are kept from pass to pass while their number and channel
    // count stay the same. An empty pool differs in size, so front() is not reached.
    if (pool_.size() != count || pool_.front()->GetChannelCount() != channels) {
        pool_.clear();
        for (size_t i = 0; i < count; ++i)
            pool_.push_back(std::make_unique<AudioFrame>(channels, kFrameCapacity));
    }
    filled_.Reset(count);
    free_.Reset(count);
    for (const std::unique_ptr<AudioFrame>& frame : pool_)
        free_.Push(frame.get());
    // The clock fills recorded frames whole but where the time line jumps back, so at most two
    // for each frame played, and one more being filled; the worker drains them before it renders
    // the next one.
    const size_t recordCount = 2 * count + 2;
    // With 8 playing frames this makes 18 recording frames.
    if (recordPool_.size() != recordCount || recordPool_.front()->GetChannelCount() != channels) {
        recordPool_.clear();
        for (size_t i = 0; i < recordCount; ++i)
            recordPool_.push_back(std::make_unique<AudioFrame>(channels, kFrameCapacity));
        recordScratch_ = std::make_unique<AudioFrame>(channels, kFrameCapacity);
    }
    recordFilled_.Reset(recordCount);
    recordFree_.Reset(recordCount);
    capturing_ = nullptr;
    capturePlanes_.assign(size_t(channels), nullptr);
    for (const std::unique_ptr<AudioFrame>& frame : recordPool_)
        recordFree_.Push(frame.get());
    recording_ = recording;
    loopsHeard_ = 0;
    relayedLoops_ = 0;
    current_ = nullptr;
    currentOffset_ = 0;
    source_ = std::move(source);
    startPosition_ = start;
    {
        std::lock_guard guard(playListMutex_);
        playList_ = std::move(playList);
        ++playListVersion_;
    }
    seekTo_ = kNoSeek;
    paused_ = false;
    generation_.fetch_add(1);
    const uint64_t pass = pass_.fetch_add(1) + 1;
    state_ = kPending;
    // Last: from here the clock may take the pass, and the worker runs while it is not stopped.
    stopRequested_ = false;
    worker_ = std::thread([this, pass] { Work(pass); });
    return pass;
}

void PlayerEngine::EndPass()
{
    // The clock sets inside_ and then reads stopRequested_; here the order is the reverse. Either
    // the clock sees the stop and leaves, or it is seen inside and waited for.
    stopRequested_ = true;
    while (inside_.load())
        std::this_thread::yield();
    if (worker_.joinable())
        worker_.join();
    // The worker is gone and the clock out: what the clock recorded last is handed on from here.
    FlushCapture();
    DrainRecording();
    recording_ = false;
    state_ = kIdle;
    current_ = nullptr;
    source_.reset();
}

void PlayerEngine::PunchOut()
{
    recording_.store(false);
    // Once the clock is out of its period it sees the recording ended and takes no more input,
    // so the frame it was filling and the ring are ours to hand on.
    while (inside_.load())
        std::this_thread::yield();
    FlushCapture();
    DrainRecording();
}

void PlayerEngine::SetPlayList(const PlayListData& playList)
{
    std::lock_guard guard(playListMutex_);
    playList_ = playList;
    // The worker compares the version at each turn without the lock, and copies the list only when
    // the number has moved.
    ++playListVersion_;
}

void PlayerEngine::GetQueueSizeInfo(int64_t& capacity, int64_t& used) const
{
    capacity = int64_t(filled_.Capacity());
    used = int64_t(filled_.Count());
}

void PlayerEngine::GetRecordingQueueSizeInfo(int64_t& capacity, int64_t& used) const
{
    capacity = 0;
    used = 0;
    if (!HasPass() || !recording_.load())
        return;
    capacity = int64_t(recordFilled_.Capacity());
    // The frame being filled counts as used. The values are not read at one moment, so the sum is
    // capped at the capacity.
    used = std::min(capacity, int64_t(recordFilled_.Count()) + (capturing_.load() ? 1 : 0));
}

// Finds the first entry that ends after the position, and moves a position that lies before that
// entry up to its start. With entries 0 to 100 and 200 to 300, position 150 gives entry 1 and
// becomes 200; position 300 gives 2, the list's size, which means past the end.
size_t PlayerEngine::RegionFor(const PlayListData& list, int64_t& position) const
{
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const PlayListEntry& entry = list.entries[i];
        if (entry.end > position) {
            position = std::max(position, entry.start);
            return i;
        }
    }
    return list.entries.size();
}

void PlayerEngine::DrainRecording()
{
    // The worker drains through Relay while PunchOut may drain on its caller's thread; the lock
    // keeps the frames in order between them.
    std::lock_guard drainGuard(drainMutex_);
    AudioFrame* frame = nullptr;
    while (recordFilled_.Pop(frame)) {
        {
            std::lock_guard guard(recorderMutex_);
            if (recorder_)
                recorder_(frame->position, frame->loops, frame->GetChannels(), frame->GetChannelCount(), frame->count);
        }
        recordFree_.Push(frame);
    }
}

void PlayerEngine::Capture(int32_t frames, int64_t position, uint64_t loops)
{
    while (frames > 0) {
        AudioFrame* capturing = capturing_.load();
        // A recorded frame holds one unbroken run of the time line within one loop. A frame that
        // began at 1000 and holds 200 samples goes on only at 1200 and with the same loop count;
        // otherwise it is handed over and a new one is begun.
        if (capturing && (capturing->loops != loops || capturing->position + capturing->count != position)) {
            FlushCapture();
            capturing = nullptr;
        }
        if (!capturing) {
            if (!recordFree_.Pop(capturing)) {
                // The ring is full: the input is still read, to stay in step with the time line.
                AudioFrame* scratch = recordScratch_.get();
                const int32_t take = std::min(frames, scratch->GetCapacity());
                zvaudiodevice::ReadInputFrames(scratch->GetChannels(), scratch->GetChannelCount(), take);
                lostRecording_.fetch_add(uint64_t(take));
                frames -= take;
                position += take;
                continue;
            }
            capturing->count = 0;
            capturing->position = position;
            capturing->loops = loops;
            capturing_.store(capturing);
        }
        // With 900 of 1024 filled and 512 to take, 124 complete this frame and the next turn puts
        // the other 388 into a new one.
        const int32_t take = std::min(frames, capturing->GetCapacity() - capturing->count);
        for (int32_t c = 0; c < capturing->GetChannelCount(); ++c)
            capturePlanes_[size_t(c)] = capturing->GetChannel(c) + capturing->count;
        zvaudiodevice::ReadInputFrames(capturePlanes_.data(), capturing->GetChannelCount(), take);
        capturing->count += take;
        frames -= take;
        position += take;
        if (capturing->count == capturing->GetCapacity())
            FlushCapture();
    }
}

void PlayerEngine::FlushCapture()
{
    // The exchange leaves no frame behind, so the next Capture begins a new one and the same frame
    // is not queued twice.
    AudioFrame* capturing = capturing_.exchange(nullptr);
    if (!capturing)
        return;
    if (capturing->count > 0)
        recordFilled_.Push(capturing);
    else
        recordFree_.Push(capturing);
}

void PlayerEngine::Relay()
{
    // The end is read before the recording is drained: the clock hands its last recorded frames
    // over before it marks the end, so none is left behind.
    const uint64_t started = startedPass_.load();
    const uint64_t ended = endedPass_.load();
    // Read after the end: the clock counts a loop-back before it marks the end, so an end seen
    // here comes with all its loop-backs.
    const uint64_t loops = loopsHeard_.load();
    DrainRecording();
    // Comparing with the number last relayed tells each start once. Start, loop-backs and end go
    // out in this order even when a short pass went through all of them between two calls.
    if (started != relayedStarted_) {
        relayedStarted_ = started;
        notify_(Event::kStarted, started);
    }
    for (; relayedLoops_ < loops; ++relayedLoops_)
        notify_(Event::kLoopedBack, pass_.load());
    if (ended != relayedEnded_) {
        relayedEnded_ = ended;
        notify_(Event::kEnded, ended);
    }
}

// Makes one frame per turn until it is stopped, and takes up speed changes, seeks and new play
// lists between frames. Here position is where the next frame begins, which runs ahead of what is
// heard, and done means that the last frame is queued and nothing more is made unless a seek
// comes.
void PlayerEngine::Work(uint64_t pass)
{
    PlayListData list;
    uint32_t listVersion = 0;
    {
        // The list and its version are read under one lock, so that they belong together.
        std::lock_guard guard(playListMutex_);
        list = playList_;
        listVersion = playListVersion_.load();
    }
    int64_t position = startPosition_;
    uint32_t generation = generation_.load();
    // A play list is played from its first entry.
    size_t region = 0;
    if (!list.Empty()) {
        region = size_t(list.firstEntry);
        // A first entry outside the list leaves no region to play, and the pass ends with an empty
        // last frame.
        if (region < list.entries.size())
            position = list.entries[region].start;
    }
    const int64_t passStart = position;
    int64_t repeats = 0;
    bool done = false;
    // The position jumped back to the loop's start: the next frame made says so.
    bool wrapped = false;
    double speed = speed_.load();
    Varispeed varispeed;

    while (!stopRequested_.load()) {
        Relay();
        const double wanted = speed_.load();
        if (wanted != speed) {
            // Frames rendered at the old speed are dropped; the new one goes on from what was heard.
            speed = wanted;
            varispeed.Deactivate();
            int64_t none = kNoSeek;
            // Uses the seek path below, but leaves a seek that is already waiting in its place.
            // Before the pass has started nothing was heard, so it goes on from passStart.
            seekTo_.compare_exchange_strong(none, startedPass_.load() == pass_.load() ? position_.load() : passStart);
        }
        const int64_t seek = seekTo_.exchange(kNoSeek);
        if (seek != kNoSeek) {
            varispeed.Deactivate();
            position = seek;
            // Frames already queued carry the old number, and RenderOutput gives them back
            // unheard. The worker thus never has to take frames out of filled_ itself.
            generation = generation_.fetch_add(1) + 1;
            region = list.Empty() ? 0 : RegionFor(list, position);
            repeats = 0;
            done = false;
            wrapped = false;
        }
        if (playListVersion_.load() != listVersion) {
            std::lock_guard guard(playListMutex_);
            list = playList_;
            listVersion = playListVersion_.load();
            region = list.Empty() ? 0 : RegionFor(list, position);
            repeats = 0;
        }
        AudioFrame* frame = nullptr;
        // After the last frame the worker stays in the loop, because it must still drain recorded
        // input and relay the end when the clock reaches it.
        if (done || !free_.Pop(frame)) {
            Rest();
            continue;
        }
        frame->generation = generation;
        frame->position = position;
        frame->last = false;
        frame->count = 0;
        frame->speed = 1.0;
        // The mark travels with the frame, so the loop-back is counted when it is heard and not
        // when it is rendered.
        frame->loopedBack = wrapped;
        wrapped = false;

        const bool usingList = !list.Empty();
        const bool looping = timeline_.looping.load();
        int64_t rangeStart = 0, rangeEnd = 0;
        timeline_.range.Load(rangeStart, rangeEnd);
        const int64_t duration = timeline_.duration.load();
        const bool loopRange = rangeEnd > rangeStart;
        // With a duration of 96000 and a range of 24000 to 48000, looping or stopping at the end
        // gives 48000 and plain playing gives 96000. A play list overrides all of these with the
        // end of its current entry.
        int64_t end = duration;
        if (usingList)
            end = region < list.entries.size() ? list.entries[region].end : position;
        else if (looping)
            end = loopRange ? rangeEnd : duration;
        else if (timeline_.stopAtEnd.load())
            end = rangeEnd;
        else if (recording_.load())
            end = INT64_MAX; // a recording runs on past the audio until it is stopped

        // A recording always runs at the normal speed; a play list is followed at it only.
        if (speed != 1.0 && !usingList && !recording_.load()) {
            const int64_t low = (looping || timeline_.stopAtEnd.load()) && loopRange ? rangeStart : 0;
            if (speed == 0.0 || !std::isfinite(speed)) {
                // Held still: silence, the position stays.
                for (int32_t c = 0; c < frame->GetChannelCount(); ++c)
                    std::fill_n(frame->GetChannel(c), frame->GetCapacity(), 0.0f);
                // Whole frames of silence keep the device supplied. With a frame speed of 0,
                // RenderOutput adds nothing to the position however much it plays.
                frame->count = frame->GetCapacity();
                frame->speed = 0.0;
                filled_.Push(frame);
                continue;
            }
            if (!varispeed.IsActive() &&
                !varispeed.Reset(frame->GetChannelCount(), speed, position, low, std::max(low, end))) {
                // An empty last frame still has to be queued, since it is by playing a last frame
                // that the clock finds the end.
                frame->last = true;
                filled_.Push(frame);
                lastQueuedPass_.store(pass);
                done = true;
                continue;
            }
            bool finished = false;
            frame->count = varispeed.Fill(source_.get(), frame->GetChannels(), frame->GetCapacity(), frame->position,
                                          finished);
            frame->speed = speed;
            // The position moves by time line, not by output: 1024 frames at speed 0.5 move it on
            // by 512, and at -1 they move it back by 1024.
            position = frame->position + std::llround(double(frame->count) * speed);
            if (finished) {
                varispeed.Deactivate();
                if (looping && low < end) {
                    // Played backwards, the loop runs down to low and begins again at its end.
                    position = speed > 0 ? low : end;
                    wrapped = true;
                } else {
                    frame->last = true;
                }
            }
            if (frame->count == 0 && !frame->last) {
                // The frame goes back unheard, so its loop-back mark passes to the next frame
                // made.
                wrapped = wrapped || frame->loopedBack;
                free_.Push(frame);
                continue;
            }
            filled_.Push(frame);
            done = frame->last;
            if (done)
                lastQueuedPass_.store(pass);
            continue;
        }
        // From 47500 to an end of 48000 this gives 500 frames. A position at or past the end gives
        // 0, and a distant end gives a full frame.
        const int32_t count = int32_t(std::clamp<int64_t>(end - position, 0, frame->GetCapacity()));
        if (count > 0) {
            if (source_)
                source_->Render(position, count, frame->GetChannels());
            else
                for (int32_t c = 0; c < frame->GetChannelCount(); ++c)
                    std::fill_n(frame->GetChannel(c), count, 0.0f);
        }
        frame->count = count;
        position += count;

        if (position >= end) {
            if (usingList) {
                if (region >= list.entries.size()) {
                    frame->last = true;
                } else if (++repeats < list.entries[region].repeatCount) {
                    // The count is of plays in all: 3 plays the entry three times, and both 0 and
                    // 1 play it once.
                    position = list.entries[region].start;
                } else {
                    repeats = 0;
                    // From 0 up this is a position to jump to, which may fall in any entry or in a
                    // gap before one; a negative value goes on to the next entry.
                    const int64_t next = list.entries[region].continueAt;
                    if (next >= 0) {
                        position = next;
                        region = RegionFor(list, position);
                    } else if (++region < list.entries.size()) {
                        position = list.entries[region].start;
                    }
                    if (region >= list.entries.size()) {
                        // A looping list goes back to loopBackEntry, which need not be its first
                        // entry; an index outside the list ends the pass.
                        if (looping && list.loopBackEntry < list.entries.size()) {
                            region = size_t(list.loopBackEntry);
                            position = list.entries[region].start;
                            wrapped = true;
                        } else {
                            frame->last = true;
                        }
                    }
                }
            } else if (looping) {
                const int64_t loopStart = loopRange ? rangeStart : 0;
                if (loopStart >= end) {
                    frame->last = true; // nothing to loop over
                } else {
                    position = loopStart;
                    wrapped = true;
                }
            } else {
                frame->last = true;
            }
        }
        if (count == 0 && !frame->last) {
            // Comes about when the position already stood at the end. Looping over 24000 to 48000
            // from 48000 renders nothing and goes on at 24000, and the next frame carries the
            // mark.
            wrapped = wrapped || frame->loopedBack;
            free_.Push(frame);
            continue;
        }
        filled_.Push(frame);
        done = frame->last;
        // Stored after the push, so a clock that sees this pass number also finds the last frame
        // in the ring.
        if (done)
            lastQueuedPass_.store(pass);
    }
    Relay();
}

int32_t PlayerEngine::RenderOutput(float* const* channels, int32_t channelCount, int32_t frames)
{
    // Each way out must clear this again, as EndPass and PunchOut wait until it is false.
    inside_.store(true);
    if (stopRequested_.load()) {
        inside_.store(false);
        return 0;
    }
    int state = state_.load();
    // A start waits until the worker has some audio ready, or the whole of a short pass: one
    // whose only frame is an empty last frame starts, and ends, too.
    if (state == kPending && (filled_.Count() >= std::min<size_t>(2, filled_.Capacity()) ||
                              (filled_.Count() > 0 && free_.Count() + filled_.Count() < pool_.size()) ||
                              (filled_.Count() > 0 && lastQueuedPass_.load() == pass_.load()))) {
        // The start needs two queued frames, or one while the worker holds another, or one when
        // the last frame of this pass is queued.
        state = kRunning;
        state_.store(kRunning);
        startedPass_.store(pass_.load());
    }
    // Queued frames stay where they are during a pause, so playing goes on with the next sample.
    if (state != kRunning || paused_.load()) {
        inside_.store(false);
        return 0;
    }
    const uint32_t generation = generation_.load();
    int32_t produced = 0;
    while (produced < frames) {
        if (!current_) {
            if (!filled_.Pop(current_)) {
                // The worker fell behind. The period is cut short, the caller gets the number of
                // frames produced so far, and the next call tries again.
                underruns_.fetch_add(1);
                break;
            }
            currentOffset_ = 0;
        }
        if (current_->generation != generation) {
            free_.Push(current_);
            current_ = nullptr;
            continue;
        }
        if (current_->loopedBack) {
            // Cleared at once, because a frame longer than the period passes here again in the
            // next call and would be counted twice.
            current_->loopedBack = false;
            loopsHeard_.fetch_add(1);
        }
        // An empty last frame takes 0 samples and goes straight on to the end check below.
        const int32_t take = std::min(frames - produced, current_->count - currentOffset_);
        const int32_t sourceChannels = current_->GetChannelCount();
        for (int32_t c = 0; c < channelCount; ++c) {
            // Output channels beyond the source's repeat its last one, so a mono source is heard
            // on both sides of a stereo device.
            const float* from = current_->GetChannel(std::min(c, sourceChannels - 1)) + currentOffset_;
            std::copy_n(from, take, channels[c] + produced);
        }
        // Turns an offset in the frame into a place on the time line: at speed 0.5, offset 100 in
        // a frame at 48000 is 48050.
        const auto at = [this](int32_t offset) {
            return current_->speed == 1.0 ? current_->position + offset
                                          : current_->position + std::llround(double(offset) * current_->speed);
        };
        // A punch-out hands on the frame being filled itself.
        if (recording_.load())
            Capture(take, at(currentOffset_), loopsHeard_.load());
        produced += take;
        currentOffset_ += take;
        position_.store(at(currentOffset_));
        if (currentOffset_ >= current_->count) {
            // Read before the frame is given back: once it is in free_ the worker may overwrite
            // it.
            const bool last = current_->last;
            free_.Push(current_);
            current_ = nullptr;
            if (last) {
                // Handed over before the end is marked: the worker reads the end, then drains.
                FlushCapture();
                // From here further calls return 0 until another pass begins.
                state_.store(kEnded);
                endedPass_.store(pass_.load());
                break;
            }
        }
    }
    inside_.store(false);
    return produced;
}

} // namespace zvplayer
