#pragma once
// The one transport of the application: it drives the player bound to it, keeps that player the
// back end's active player, and keeps the state word that documents, the user interface and
// scripts watch. Every member is for the main thread.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "Transport/TimedRecording.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Flags.h"
#include "zvplayer/Player.h"

namespace hbe {
class AudioComponent;
class AudioHvCompRack;
} // namespace hbe
namespace zvcore::threads {
class QueueOnlyOnce;
}

namespace app {

struct TransportSignals;

class Transport : private boost::noncopyable {
public:
    using StateWord = zvcore::utility::Flags<unsigned int>;
    using PlayerPtr = boost::intrusive_ptr<zvplayer::Player>;

    using PlayRangeChangedSlot = boost::signals2::slot<void()>;
    /// (the new state word, the old one).
    using StateChangedSlot = boost::signals2::slot<void(StateWord, StateWord)>;
    /// (the bound player, the player about to be bound).
    using PlayerPreChangedSlot = boost::signals2::slot<void(PlayerPtr, PlayerPtr)>;
    /// (the player bound now, may be empty; whether the hijacked player changed).
    using PlayerChangedSlot = boost::signals2::slot<void(PlayerPtr, bool)>;
    /// (start, length).
    using RecordPunchInSlot = boost::signals2::slot<void(long long, long long)>;
    /// (position).
    using RecordPunchOutSlot = boost::signals2::slot<void(long long)>;
    /// (the message).
    using TimedRecordingErrorSlot = boost::signals2::slot<void(zvcore::UTF16String)>;
    using NotificationSlot = boost::signals2::slot<void()>;

    /// Bits of the state word.
    enum : unsigned int {
        kTransportState_StopEnabled = 0x0001,
        kTransportState_PlayEnabled = 0x0002,
        kTransportState_PauseEnabled = 0x0004,
        kTransportState_LoopEnabled = 0x0010,
        kTransportState_Flag0020 = 0x0020,
        kTransportState_RecordEnabled = 0x0040,
        kTransportState_Playing = 0x0080,
        kTransportState_Paused = 0x0100,
        kTransportState_Looping = 0x0400,
        kTransportState_Recording = 0x0800,
        kTransportState_SkipSelectionEnabled = 0x1000,
        kTransportState_Flag2000 = 0x2000,
    };

    /// The process-wide transport, made on first use.
    static Transport& Get();
    virtual ~Transport();

    // --- state word and queries
    StateWord GetState() const { return state_; }
    /// Raises the state-changed signal with the state word and 0 as the old word, even when
    /// nothing changed, so that observers refresh everything.
    void SendStateChangeSignal() const;
    /// A player is bound, it runs and it is not paused.
    bool IsPlaying() const;
    bool IsPaused() const;
    /// A player is bound and it records or is about to.
    bool IsRecording() const;
    bool IsSkippingSelection() const { return skippingSelection_; }
    /// A timed recording is held (scheduled, or recording until its stop time).
    bool IsTimedRecordingScheduled() const { return timedRecording_ != nullptr; }
    /// Where the last pass began or the next one will: samples of the player's time base.
    int64_t GetStartTime() const { return startTime_; }

    // --- player binding
    /// Binds `player` (may be empty) and records the player it displaced (empty when none).
    /// Binding the bound player again changes nothing, whatever `hijackedPlayer` is.
    void SetPlayer(PlayerPtr player, PlayerPtr hijackedPlayer);
    PlayerPtr GetPlayer() const { return player_; }
    /// The player the bound one displaced (a document's preview player took the transport over);
    /// empty when none.
    PlayerPtr GetHijackedPlayer() const { return hijackedPlayer_; }
    bool IsPlayerHijacked() const { return hijackedPlayer_ != nullptr; }

    // --- devices and record enabling
    /// The current audio device has an output that can play.
    bool CanPlay() const;
    /// Whether the device and the active document allow recording; on false `reason` is 0 (no
    /// input channels), 1 (an empty input channel map) or 3 (a waveform document with no channel
    /// selected).
    bool CanRecord(int32_t& reason) const;
    /// Sets the record-enabled bit when record enabling holds, clears it otherwise.
    void UpdateRecordEnableState();
    /// Brings the hardware to the active document's rate when the device asks for that.
    void ChangeSampleRateIfNeeded();
    /// Moves the hardware to the supported rate that fits `sampleRate` best.
    void UpdateAudioHardwareSampleRate(int32_t sampleRate);
    bool GetEnabledSoftwareInputMonitoring();
    void SetEnabledSoftwareInputMonitoring(bool enabled);

    // --- playback. Requests answer true when carried out, false when refused (no player, wrong
    // state); the word changes when the player reports what happened.
    bool Play();
    /// Starts or restarts playback from the player's position; with `suspendLooping` a looping
    /// player plays this pass once. Pressing it while playing goes back to the start time.
    bool Play(bool suspendLooping);
    bool Pause();
    bool Unpause();
    /// Pause and resume that also switch the player's input monitoring off and back on.
    bool Suspend();
    bool Unsuspend();
    /// Stops the player, or on a stopped player returns to the start time (legacy play style with
    /// return on second stop). Refused unless the bound player is the back end's active player.
    bool Stop();
    /// Stop that leaves the position where it is.
    bool StopForRecording();
    /// Stores the start time and hands it to the bound player.
    void SetStartTime(int64_t time);
    /// Records the active document's time selection (length 0: none). With `moveStartTime` and a
    /// bound player, its start also becomes the start time; a playing player's range follows.
    void SetSelectionRange(int64_t start, int64_t length, bool moveStartTime);
    /// Recomputes the player's selection and play range from the selection and the preferences.
    void UpdatePlayRange(bool allowWrap, bool forRecording);

    // --- skip selection: hear the file as if the selection were removed
    /// Switches the mode; refused (false, nothing raised) unless the word allows it.
    bool ToggleSkipSelection();
    /// While skipping, the rack and live effect of a waveform document process the whole file.
    void TemporarilyChangeEffectsRackToProcessEntireFile();
    void RevertTemporaryChangeToEffectsRack();
    void TemporarilyChangeLiveEffectToProcessEntireFile();
    // --- recording
    /// Starts a recording, punches in or out of a running one, resumes a paused one, or (on a
    /// recording that cannot punch in) stops it and answers false. Consults neither CanRecord nor
    /// record enabling.
    bool Record();
    /// Holds `recording` and starts it at its time (at once when that has passed); false while
    /// another is held. The record light flashes until it starts.
    bool ScheduleTimedRecording(boost::intrusive_ptr<TimedRecording> recording);
    /// Drops the held timed recording, its pending calls and the record light.
    void CancelTimedRecording();

    // --- shuttle, scrubbing and speed
    /// One shuttle step forwards (backwards): faster in the running direction, slower or turning
    /// against it, between -4 and 4 and never 0; a stopped player starts, a paused one resumes.
    bool ShuttleRight();
    bool ShuttleLeft();
    bool ShuttleStop();
    /// Puts the player into scrubbing; refused when scrubbing is not to be heard.
    bool StartScrubbing();
    bool SetPlaybackSpeed(float speed);

    int64_t GetSelectionStart() const { return selectionStart_; }
    int64_t GetSelectionLength() const { return selectionLength_; }

    // --- signals: all fire on the main thread, slots in the order they were connected
    boost::signals2::connection ConnectPlayRangeChanged(const PlayRangeChangedSlot& slot);
    boost::signals2::connection ConnectTransportStateChanged(const StateChangedSlot& slot);
    boost::signals2::connection ConnectPlayerPreChanged(const PlayerPreChangedSlot& slot);
    boost::signals2::connection ConnectPlayerChanged(const PlayerChangedSlot& slot);
    boost::signals2::connection ConnectRecordPunchIn(const RecordPunchInSlot& slot);
    boost::signals2::connection ConnectRecordPunchOut(const RecordPunchOutSlot& slot);
    boost::signals2::connection ConnectTimedRecordingError(const TimedRecordingErrorSlot& slot);
    boost::signals2::connection ConnectTransportPreStarted(const NotificationSlot& slot);
    boost::signals2::connection ConnectTransportPostStarted(const NotificationSlot& slot);
    boost::signals2::connection ConnectTransportStopped(const NotificationSlot& slot);
    boost::signals2::connection ConnectReturnedToSTI(const NotificationSlot& slot);

protected:
    Transport();

    void SetState(StateWord state);
    /// Clears `remove`, then sets `add` (a bit in both ends set); one notification at most.
    void ModifyState(unsigned int add, unsigned int remove);
    void ToggleState(unsigned int mask);

    /// Makes the bound player the back end's active player, caught up with what its device has done.
    void EnsureOurPlayerIsActive();
    /// Before the back end switches its active player: another player taking over stops ours.
    void OnActiveBackEndPlayerChanged(PlayerPtr oldPlayer, PlayerPtr newPlayer);
    /// Record enabling: a bound player that can record, at speed 1.0, with a master stream whose
    /// time base the device renderer takes.
    bool IsRecordEnabled() const;

    /// Hands the player the pre-roll and post-roll around the selection; with `learnPreRoll` a
    /// playhead before the selection sets the pre-roll (and its preference).
    void SetPlayListForSkipSelection(bool learnPreRoll);
    void RevertTemporaryChangeToLiveEffect();
    // The record light and timed recordings, on the registered main thread.
    void StartFlashingRecordLight();
    void StopFlashingRecordLight();
    void OnFlashRecordLight();
    void OnTimedRecordingStartTimeElapsed();
    void OnTimedRecordingStopTimeElapsed();

    // The bound player's notifications.
    void OnPlayerStarted(PlayerPtr player);
    void OnPlayerStopped(PlayerPtr player);
    void OnLoopingChanged();
    void OnPlayRangeChanged();

private:
    /// The bits a stop adds: 0x1072 with record enabling, 0x1032 without.
    unsigned int GetAddStatesOnStop() const;
    bool Shuttle(bool right);
    /// Lets go of the timed recording and its calls (the light is left as it is).
    void ReleaseTimedRecording();

    std::unique_ptr<TransportSignals> signals_;
    StateWord state_{kTransportState_RecordEnabled};
    PlayerPtr player_;
    int64_t selectionStart_ = 0;
    int64_t selectionLength_ = 0;
    int64_t startTime_ = 0;
    bool loopSuspended_ = false;
    bool stoppingForRecording_ = false;
    bool inputMonitoringSuspended_ = false;
    bool skippingSelection_ = false;
    boost::intrusive_ptr<hbe::AudioHvCompRack> heldEffectsRack_;
    boost::intrusive_ptr<hbe::AudioComponent> heldLiveEffect_;
    PlayerPtr hijackedPlayer_;
    boost::intrusive_ptr<TimedRecording> timedRecording_;
    boost::shared_ptr<zvcore::threads::QueueOnlyOnce> timedRecordingStartCall_;
    boost::shared_ptr<zvcore::threads::QueueOnlyOnce> timedRecordingStopCall_;
    boost::shared_ptr<zvcore::threads::QueueOnlyOnce> recordLightCall_;
};

} // namespace app
