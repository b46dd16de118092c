#pragma once
// A player: the transport state of one playback (or recording) of the player library.
//
// The commands (Start, Pause, StopSynchronous, ...) change the state the way the callers above
// rely on; where the device is (a pass that began, a pass that ended at its end time) is reported
// with SetState, by the device's clock or by tests. A pass begins when the state becomes playing
// from stopped or start pending (or a restart brings it back): kinds of player that record hear
// of it first (OnPassStarting), then the started signal fires. A pass ends when the state becomes
// stopped from any other state: then the stopped signal fires, and the streams' play lists end.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/AudioPlaybackStream.h"
#include "zvplayer/PlayListData.h"
#include "zvplayer/Playable.h"
#include "zvplayer/VideoPlaybackStream.h"

namespace zvaudiodevice {
class AudioOutputCallback;
}

namespace zvplayer {

class PlayerEngine;
class PlayerStartedSignal;
class PlayerStoppedSignal;
class PlayerLoopingChangedSignal;
class PlayerPlayRangeChangedSignal;

class Player : public zvcore::utility::RefCountedObject, public Playable {
public:
    enum State {
        kState_Stopped = 0,      ///< idle
        kState_StartPending = 1, ///< asked to start, the device has not begun yet
        kState_Playing = 2,      ///< running
        kState_Paused = 3        ///< running, held
    };

    static boost::intrusive_ptr<Player> Create();
    ~Player() override;

    // --- playable queries (main thread)
    /// Running: playing or paused.
    bool IsPlaying() const { return state_ == kState_Playing || state_ == kState_Paused; }
    bool IsPaused() const { return state_ == kState_Paused; }
    bool IsStopped() const { return state_ == kState_Stopped; }
    bool IsStartPending() const { return state_ == kState_StartPending; }
    /// A running pass that records.
    bool IsRecording() const { return recording_ && IsPlaying(); }
    /// A recording asked for whose pass has not begun.
    bool IsRecordPending() const { return recording_ && state_ == kState_StartPending; }
    bool IsInputMonitoring() const { return inputMonitoring_; }

    // --- the player's own operations
    /// Whether this player can record at all (a player of a sequence or a session can).
    virtual bool IsRecordCapable() const;
    /// Removes the play list of the master stream.
    virtual void ClearPlayList();
    /// Hands the master stream a play list for the running or next pass; nothing without one.
    virtual void SetPlayListData(const PlayListData& data);

    /// The stream at the root of what the player sends to the device; null for a player that
    /// plays no audio of its own (the bare player Create makes).
    virtual boost::intrusive_ptr<AudioPlaybackStream> GetMasterPlaybackStream() const;
    /// Replaces the master stream (stopped players only; a running pass keeps its stream).
    virtual void SetMasterPlaybackStream(boost::intrusive_ptr<AudioPlaybackStream> stream);
    /// Every stream the player plays, the master first.
    virtual int32_t GetNumPlaybackStreams() const;
    virtual boost::intrusive_ptr<PlaybackStream> GetPlaybackStream(int32_t index) const;

    // --- the video shown beside the audio
    /// Null for none. Main thread.
    boost::intrusive_ptr<VideoPlaybackStream> GetVideoPlaybackStream() const { return video_; }
    /// Replaces the video stream, also while a pass runs: a pass reads it through an atomic
    /// pointer, and a replaced stream is kept alive until the player is stopped, so a reader never
    /// sees it freed and never waits. Main thread.
    void SetVideoPlaybackStream(boost::intrusive_ptr<VideoPlaybackStream> stream);
    /// Takes the stream away when it is the video stream; false (nothing changed) otherwise.
    bool RemovePlaybackStream(const boost::intrusive_ptr<VideoPlaybackStream>& stream);
    /// The video stream as a pass sees it: any thread, no lock; valid while the player lives.
    const VideoPlaybackStream* PeekVideoPlaybackStream() const { return videoSeen_.load(std::memory_order_acquire); }

    State GetState() const { return state_; }
    /// Where the device is; `recording` says whether the pass records. Stopping clears recording;
    /// any other state ends a pending restart. Playing after stopped or start pending begins a
    /// pass; stopped after any other state ends one. Main thread.
    void SetState(State state, bool recording = false);

    /// Fires when a pass begins (see above). Main thread.
    PlayerStartedSignal& GetStartedSignal();
    /// Fires when a pass ends, before StopSynchronous returns when that ended it. Main thread.
    PlayerStoppedSignal& GetStoppedSignal();
    /// Fires when SetLooping changes the looping. Main thread.
    PlayerLoopingChangedSignal& GetLoopingChangedSignal();
    /// Fires when SetPlayRange changes the range, with the new range. Main thread.
    PlayerPlayRangeChangedSignal& GetPlayRangeChangedSignal();

    /// Where the running (or the last) recording began: the position when its pass began (for a
    /// punch-in, the frame where capture began, once its first frames came), in samples of the
    /// player's time base. 0 until a recording. Any thread.
    int64_t GetRecordingStartPosition() const { return recordingStartPosition_.load(); }
    /// True between a StopForRestart that stopped the player and the Restart that follows.
    bool WillRestart() const { return willRestart_; }
    /// A record start waiting for its pass to begin.
    bool IsPreRolling() const { return IsRecordPending(); }
    /// Scrubbing, from StartScrubbing until the pass ends.
    bool IsScrubbing() const override { return scrubbing_; }
    /// The part of the time line a pass plays, in samples: [start, end). Both 0 until set.
    void GetPlayRange(int64_t& start, int64_t& end) const
    {
        start = playRangeStart_;
        end = playRangeEnd_;
    }

    // --- commands (main thread). Each answers whether it changed the state.
    /// Asks a stopped player to start: it is start pending until the device begins the pass, at
    /// the next period of its clock once audio is ready. False when the player runs already or
    /// its master stream cannot be rendered.
    virtual bool Start();
    /// Records. A stopped player starts a recording pass (record pending until the device begins
    /// it, from the position); a running one records from where it is (a punch-in). From then on
    /// each frame played takes a frame of the device's input. False when it records already or
    /// the pass cannot start.
    virtual bool Record();
    /// Ends the recording of a running pass; playback goes on.
    virtual void StopRecord();
    /// Takes in a start of the pass that the device has made and whose notice has not reached the
    /// main thread yet (the worker tells of it when it next runs, which a busy machine delays): a
    /// command acts on what the device has done, so one that comes between is not taken for one
    /// given before the start. The started signal fires from here then.
    void CatchUpWithDevice();
    /// Scrubbing until the pass ends.
    virtual void StartScrubbing();
    /// Holds a playing player.
    virtual bool Pause();
    /// Resumes a paused player.
    virtual bool Unpause();
    virtual void SetInputMonitoring(bool on);
    void SetLooping(bool looping) override;
    /// A running pass goes on from there; a recording pass goes where the device takes it and
    /// ignores this.
    void SetPosition(int64_t position) override;
    void SetStopAtEndTime(bool stop) override;
    /// A running pass changes speed from the position heard.
    void SetSpeed(float speed) override;
    /// Stops at once, recording included, and forgets a pending restart; the stopped signal has
    /// fired when it returns. The callers pass (true, true); the flags select nothing here.
    virtual void StopSynchronous(bool, bool);
    /// Stops a running or starting player so that Restart can bring it back; false (and no
    /// change) when it was stopped already. A recording is never stopped this way.
    virtual bool StopForRestart(bool);
    /// Brings back the state a StopForRestart left; nothing without one.
    virtual void Restart();
    /// Lets go of the device: a running pass stops.
    virtual void Deactivate();
    /// A recording pass keeps following the range it had when its recording began.
    virtual void SetPlayRange(int64_t start, int64_t end);
    /// Whether a looping player follows its master stream's length: when the length changes, a
    /// play range that ended at the old length ends at the new one. On until switched off;
    /// switching it on again changes nothing by itself (a change made meanwhile stays unfollowed).
    virtual void AdjustRangesOnMasterStreamDurationChanged(bool adjust) { adjustRanges_ = adjust; }
    bool IsAdjustingRangesOnMasterStreamDurationChanged() const { return adjustRanges_; }
    /// Where the running pass began playing (or recording), in samples of the player's time base,
    /// as the device reports it. Kept as given; 0 until set.
    virtual void SetPlaybackStartPosition(int64_t position);
    int64_t GetPlaybackStartPosition() const { return playbackStartPosition_; }
    /// Marks a player of a multitrack session, whose pass mixes tracks rather than playing one
    /// sequence. Kept as given; false until set.
    virtual void SetMultitrack(bool multitrack);
    bool IsMultitrack() const { return multitrack_; }
    /// Kept as given (previews follow the master clock); false until set.
    virtual void SetSyncStreamingStateToMasterClock(bool sync) { syncToMasterClock_ = sync; }
    bool GetSyncStreamingStateToMasterClock() const { return syncToMasterClock_; }

    /// The device's side of the player: what the active player's manager installs with the
    /// output device.
    zvaudiodevice::AudioOutputCallback* GetOutputCallback();
    /// Periods in which the device found no audio ready while a pass ran.
    uint64_t GetUnderrunCount() const;
    /// The pass's frame ring: its capacity and how many frames are ready.
    void GetCommandQueueSizeInfo(int64_t& capacity, int64_t& used) const override;
    /// A recording pass's ring of input frames taken from the device and not yet handed to where
    /// the recording goes: its capacity and fill, in frames of the pass; 0, 0 without one.
    void GetRecordingBufferSizeInfo(int64_t& capacity, int64_t& used) const;

    /// Frames per second at which scrubbing renders, for every player of the process. Kept as
    /// given; 24 until set.
    static void SetScrubbingFrameRate(double framesPerSecond);
    static double GetScrubbingFrameRate();

protected:
    Player();

    /// A pass begins, before the started signal; `recording` says whether it records.
    virtual void OnPassStarting(bool recording);
    /// Record is about to take frames from the device's input, from the time-line `position` on
    /// (a running pass: from the first frame the device plays after it): a kind of player that
    /// records makes ready where they go (SetRecorder).
    virtual void OnRecordingStarting(int64_t position);
    /// Where the frames a recording takes from the device's input go: called on the pass's worker
    /// thread with one plane per channel of the pass (`channels` of them), with the time-line
    /// position at which the device played the first of them and the pass's loop-backs heard by
    /// then (counted as GetLoopBackCount counts them). Empty: nowhere.
    using Recorder = std::function<void(int64_t position, uint64_t loops, const float* const* planes,
                                        int32_t channels, int32_t count)>;
    void SetRecorder(Recorder recorder);
    /// The recording's first frame lies at `position`: a punch-in is placed where the device began
    /// capturing, which may be a period after the position read when Record was asked. Any thread.
    void MoveRecordingStartPosition(int64_t position) { recordingStartPosition_.store(position); }
    /// Loop-backs of the running pass announced so far (on the main thread, each with the master
    /// stream's looped-back signal). 0 when a pass begins.
    uint64_t GetLoopBackCount() const { return loopBacks_; }
    /// Frames of the device's input a recording lost because its worker fell behind.
    uint64_t GetLostRecordingFrames() const;
    /// The recording of a pass ended (stopped, or a state without recording).
    virtual void OnRecordingEnded();
    /// A pass ended, before the stopped signal.
    virtual void OnPassEnded();

private:
    /// Applies a state and announces what began or ended.
    void ChangeState(State state, bool recording);
    /// Begins the engine's pass for a start; `recording` takes the input from its first frame.
    bool BeginPass(bool recording = false);
    /// What the device's clock saw, on the main thread.
    void OnDeviceStarted(uint64_t pass);
    void OnDeviceLoopedBack(uint64_t pass);
    void OnDeviceEnded(uint64_t pass);
    /// The master stream's length changed (old, new).
    void OnMasterStreamDurationChanged(int64_t oldDuration, int64_t newDuration);

    std::unique_ptr<PlayerStartedSignal> started_;
    std::unique_ptr<PlayerStoppedSignal> stopped_;
    std::unique_ptr<PlayerLoopingChangedSignal> loopingChanged_;
    std::unique_ptr<PlayerPlayRangeChangedSignal> playRangeChanged_;
    boost::intrusive_ptr<AudioPlaybackStream> master_;
    State state_ = kState_Stopped;
    bool recording_ = false;
    /// Record made the recording ready (its start position is known).
    bool recordingPrepared_ = false;
    bool scrubbing_ = false;
    bool inputMonitoring_ = false;
    bool willRestart_ = false;
    State stateBeforeRestart_ = kState_Stopped;
    int64_t playRangeStart_ = 0;
    int64_t playRangeEnd_ = 0;
    int64_t playbackStartPosition_ = 0;
    std::atomic<int64_t> recordingStartPosition_{0};
    bool multitrack_ = false;
    bool syncToMasterClock_ = false;
    bool adjustRanges_ = true;
    uint64_t loopBacks_ = 0;
    struct MasterConnection;
    std::unique_ptr<MasterConnection> masterConnection_;
    std::unique_ptr<PlayerEngine> engine_;
    boost::intrusive_ptr<VideoPlaybackStream> video_;
    std::atomic<const VideoPlaybackStream*> videoSeen_{nullptr};
    /// Streams replaced while a pass ran; freed once it has ended.
    std::vector<boost::intrusive_ptr<VideoPlaybackStream>> retiredVideo_;
    uint64_t pass_ = 0;
    /// Points at the player while it lives; notifications on their way to the main thread hold it.
    std::shared_ptr<Player*> self_;
};

} // namespace zvplayer
