#pragma once
// A player: the transport state of one playback (or recording) of the player library.
//
// This stand-in keeps the state only: it has no output device, so nothing moves a start on by
// itself. Whoever drives it (the renderer later, tests now) reports where the device is with
// SetState; the commands change the state the way the callers above rely on. A pass begins when
// the state becomes playing from stopped or start pending (or a restart brings it back): kinds of
// player that record hear of it first (OnPassStarting), then the started signal fires.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/AudioPlaybackStream.h"
#include "zvplayer/Playable.h"

namespace zvplayer {

class PlayerStartedSignal;

class Player : public zvcore::utility::RefCountedObject, public Playable, public AudioPlaybackStream {
public:
    enum State {
        kState_Stopped = 0,      ///< idle
        kState_StartPending = 1, ///< asked to start, the device has not begun yet
        kState_Playing = 2,      ///< running
        kState_Paused = 3        ///< running, held
    };

    static boost::intrusive_ptr<Player> Create();
    ~Player() override;

    /// The stream at the root of what the player sends to the device: for a player of one
    /// sequence, that sequence's stream. Null for a player that plays no audio of its own (the
    /// bare player Create makes).
    virtual boost::intrusive_ptr<AudioPlaybackStream> GetMasterPlaybackStream() const;

    State GetState() const { return state_; }
    /// Where the device is; `recording` says whether the pass records. Stopping clears recording;
    /// any other state ends a pending restart. Playing after stopped or start pending begins a
    /// pass; a recording that the new state no longer has ends. Main thread.
    void SetState(State state, bool recording = false);

    /// Fires when a pass begins (see above). Main thread.
    PlayerStartedSignal& GetStartedSignal();
    /// Where the running (or the last) recording began: the position when its pass began, in
    /// samples of the player's time base. 0 until a recording.
    int64_t GetRecordingStartPosition() const { return recordingStartPosition_; }

    // Queries (main thread).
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
    /// True between a StopForRestart that stopped the player and the Restart that follows.
    bool WillRestart() const { return willRestart_; }
    /// The part of the time line a pass plays, in samples: [start, end). Both 0 until set.
    void GetPlayRange(int64_t& start, int64_t& end) const
    {
        start = playRangeStart_;
        end = playRangeEnd_;
    }

    // Commands (main thread). Each answers whether it changed the state.
    /// Holds a playing player.
    virtual bool Pause();
    /// Resumes a paused player.
    virtual bool Unpause();
    void SetInputMonitoring(bool on) override;
    /// Stops at once, recording included, and forgets a pending restart. The callers pass
    /// (true, true); the flags select nothing in this stand-in.
    virtual void StopSynchronous(bool, bool);
    /// Stops a running or starting player so that Restart can bring it back; false (and no
    /// change) when it was stopped already. A recording is never stopped this way.
    virtual bool StopForRestart(bool);
    /// Brings back the state a StopForRestart left; nothing without one.
    virtual void Restart();
    /// Kept as given.
    virtual void SetPlayRange(int64_t start, int64_t end);
    /// Where the running pass began playing (or recording), in samples of the player's time base,
    /// as the device reports it. Kept as given; 0 until set.
    virtual void SetPlaybackStartPosition(int64_t position);
    int64_t GetPlaybackStartPosition() const { return playbackStartPosition_; }
    /// Marks a player of a multitrack session, whose pass mixes tracks rather than playing one
    /// sequence. Kept as given; false until set.
    virtual void SetMultitrack(bool multitrack);
    bool IsMultitrack() const { return multitrack_; }

    /// Frames per second at which scrubbing renders, for every player of the process. Kept as
    /// given; 24 until set.
    static void SetScrubbingFrameRate(double framesPerSecond);
    static double GetScrubbingFrameRate();

protected:
    Player();

    /// A pass begins, before the started signal; `recording` says whether it records.
    virtual void OnPassStarting(bool recording);
    /// The recording of a pass ended (stopped, or a state without recording).
    virtual void OnRecordingEnded();

private:
    /// Applies a state and announces what began or ended.
    void ChangeState(State state, bool recording);

    std::unique_ptr<PlayerStartedSignal> started_;
    State state_ = kState_Stopped;
    bool recording_ = false;
    bool inputMonitoring_ = false;
    bool willRestart_ = false;
    State stateBeforeRestart_ = kState_Stopped;
    int64_t playRangeStart_ = 0;
    int64_t playRangeEnd_ = 0;
    int64_t playbackStartPosition_ = 0;
    int64_t recordingStartPosition_ = 0;
    bool multitrack_ = false;
};

} // namespace zvplayer
