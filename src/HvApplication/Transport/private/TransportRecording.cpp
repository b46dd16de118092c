// Recording: punch-in and punch-out, a new recording with its punch range, the record light and
// recordings timed on the wall clock.

#include "Localization/LocString.h"
#include "Transport/SystemAwake.h"
#include "Transport/TimedRecording.h"
#include "Transport/Transport.h"
#include "Transport/TransportClock.h"
#include "Transport/private/TransportSignals.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "zvaudiodevice/AudioInput.h"
#include "zvcore/threads/AsyncEventLoopAdaptor.h"
#include "zvcore/threads/QueueOnlyOnce.h"

namespace app {

namespace {

constexpr uint32_t kFlashPeriodMs = 500;

hbe::MultitrackSequencePlaybackStream* MultitrackStreamOf(const zvplayer::Player& player)
{
    return dynamic_cast<hbe::MultitrackSequencePlaybackStream*>(player.GetMasterPlaybackStream().get());
}

// Turns a wait into a timer delay and drops fractions: 1500.9 ms becomes 1500. A negative or
// special duration gives 0, so a time already past is due at once, and a wait beyond 32 bits,
// about 49.7 days, is capped.
uint32_t WholeMilliseconds(const boost::posix_time::time_duration& wait)
{
    if (wait.is_special() || wait.is_negative())
        return 0;
    const long long ms = wait.total_microseconds() / 1000;
    return ms > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

} // namespace

// One button with several meanings: it punches into a running pass, punches out of a recording,
// resumes a paused recording, stops a recording that cannot be punched, or begins a new one. The
// result is true when something records or plays on, and false after a stop or with no player.
bool Transport::Record()
{
    if (!player_)
        return false;
    EnsureOurPlayerIsActive();
    ChangeSampleRateIfNeeded();
    // The slots below may rebind the transport: the player stays alive for this call.
    const PlayerPtr player = player_;
    if (hbe::MultitrackSequencePlaybackStream* session = MultitrackStreamOf(*player))
        if (session->IsArmedForRecord())
            session->SetInputMonitoring(false);
    // A paused pass is ended and not punched into. StopForRecording leaves the cursor alone, so
    // the new recording begins where the pause was.
    if (player->IsPaused() && !player->IsRecording())
        StopForRecording();

    // Punching in and out of a running pass.
    if (player->CanPunchIn() && !player->IsRecording() && player->IsPlaying()) {
        // The length is 0 because the end is not known yet; recordPunchOut reports it later.
        signals_->recordPunchIn(player->GetPosition(), 0);
        player->Record();
        UpdatePlayRange(false, true);
        // Called directly because the pass was already running: this gives the state word its
        // recording bits.
        OnPlayerStarted(player);
        return true;
    }
    if (player->CanPunchIn() && player->IsRecording()) {
        if (player->IsPaused()) {
            player->Unpause();
            return true;
        }
        // Punching out ends the recording but not the pass. Playback goes on, so the state word
        // loses only the recording bit and the range returns to the playback rules.
        player->StopRecord();
        signals_->recordPunchOut(player->GetPosition());
        ModifyState(GetAddStatesOnStop() | 0x0085, kTransportState_Recording);
        UpdatePlayRange(false, false);
        return true;
    }
    if (player->IsRecording()) {
        if (player->IsPaused()) {
            player->Unpause();
            return true;
        }
        // Used as a stop: callers rely on false here.
        Stop();
        return false;
    }

    // A new recording.
    if (player->IsPlaying())
        player->StopSynchronous(true, true);
    const bool multitrack = MultitrackStreamOf(*player) != nullptr;
    const int64_t S = selectionStart_;
    const int64_t L = selectionLength_;
    // Outside a multitrack session a cursor before the selection jumps to its start: with a
    // selection from 1000 to 2000, a cursor at 500 moves to 1000. A multitrack session records
    // from the cursor.
    if (!multitrack && !player->CanPunchIn() && L >= 1 && player->GetPosition() < S) {
        player->SetPosition(S);
        startTime_ = S;
    } else {
        startTime_ = player->GetPosition();
    }
    player->SetStartTime(startTime_);
    signals_->playRangeChanged();
    if (player->IsLooping()) {
        // Set before looping goes off, as in Play, so that the stored setting stays;
        // OnPlayerStopped turns looping on again.
        loopSuspended_ = true;
        player->SetLooping(false);
    }
    UpdatePlayRange(false, true);
    const int64_t P = player->GetPosition();
    if (L >= 1 && (multitrack ? P == S : P < S + L))
        player->SetStopAtEndTime(true);
    // The punch range announced to the slots. For a selection of 500 at 1000, a cursor at 1200
    // gives 1200 with length 300, and one at 800 gives 1000 with length 500. Without a selection
    // the length stays 0.
    long long punchStart = P;
    long long punchLength = 0;
    if (L == 0) {
        player->SetCanPunchIn(true);
    } else {
        punchLength = S + L - P;
        if (P < S) {
            punchStart = S;
            punchLength = L;
        }
        // With punching off, another press of Record during this recording reaches the branch
        // above that stops it.
        if (!player->IsPlaying())
            player->SetCanPunchIn(false);
    }
    signals_->preStarted();
    signals_->recordPunchIn(punchStart, punchLength);
    // The slots just called may have moved the cursor, and the start time has to name the place
    // where recording really begins.
    if (player->GetPosition() != startTime_) {
        startTime_ = player->GetPosition();
        player->SetStartTime(startTime_);
        signals_->playRangeChanged();
    }
    player->Record();
    signals_->postStarted();
    // Keeps the machine and display awake while recording; OnPlayerStopped lifts the request.
    SetThreadExecutionState(kExecutionState_Continuous | kExecutionState_AwayModeRequired |
                            kExecutionState_DisplayRequired | kExecutionState_SystemRequired);
    return true;
}

// --- the record light

void Transport::StartFlashingRecordLight()
{
    // OnFlashRecordLight schedules this same call again each time it runs, which keeps the light
    // toggling every 500 ms on the main thread until the call is reset.
    recordLightCall_ = zvcore::threads::QueueOnlyOnce::Create([this] { OnFlashRecordLight(); },
                                                             zvcore::threads::GetRegisteredMainThread(),
                                                             kFlashPeriodMs);
    recordLightCall_->Schedule();
}

void Transport::StopFlashingRecordLight()
{
    recordLightCall_.reset();
    // The last toggle may have left the bit on, so it is cleared whichever way it stood.
    ModifyState(0, kTransportState_Recording);
}

void Transport::OnFlashRecordLight()
{
    ToggleState(kTransportState_Recording);
    if (recordLightCall_)
        recordLightCall_->Schedule();
}

// --- timed recording

bool Transport::ScheduleTimedRecording(boost::intrusive_ptr<TimedRecording> recording)
{
    // One timed recording is held at a time; a second is refused until the first is cancelled or
    // let go.
    if (timedRecording_ || !recording)
        return false;
    // A start 2 seconds ahead gives a delay of 2000 ms, and one already past gives 0.
    const boost::posix_time::time_duration wait = recording->GetStartTime() - transport_clock::LocalTime();
    timedRecordingStartCall_ = zvcore::threads::QueueOnlyOnce::Create(
        [this] { OnTimedRecordingStartTimeElapsed(); }, zvcore::threads::GetRegisteredMainThread(),
        WholeMilliseconds(wait));
    timedRecordingStartCall_->Schedule();
    timedRecording_ = std::move(recording);
    StartFlashingRecordLight();
    return true;
}

void Transport::CancelTimedRecording()
{
    if (!timedRecording_)
        return;
    timedRecordingStartCall_.reset();
    timedRecordingStopCall_.reset();
    timedRecording_.reset();
    StopFlashingRecordLight();
}

// Unlike CancelTimedRecording this leaves the light and the recording bit alone, so it can be used
// while a real recording owns that bit.
void Transport::ReleaseTimedRecording()
{
    timedRecordingStartCall_.reset();
    timedRecordingStopCall_.reset();
    timedRecording_.reset();
}

void Transport::OnTimedRecordingStartTimeElapsed()
{
    // Held locally because a stop during Record may clear the member while the recording is still
    // needed below.
    const boost::intrusive_ptr<TimedRecording> recording = timedRecording_;
    if (!recording)
        return;
    if (player_ && (player_->IsRecording() || player_->IsRecordPending())) {
        // A recording runs already: it goes on untouched, and nothing stays held for ever. The
        // light stops, leaving the recording bit as the running recording has it.
        recordLightCall_.reset();
        if (player_->IsRecording())
            ModifyState(kTransportState_Recording, 0);
        else
            ModifyState(0, kTransportState_Recording);
        ReleaseTimedRecording();
        return;
    }
    StopFlashingRecordLight();
    bool failed = false;
    // A null input device gets one reload. If that succeeds, the device must still prove to be
    // working, as one that was there all along must.
    if (zvaudiodevice::IsNullAudioDevice(true) && zvaudiodevice::ReloadCurrentDevice() != 0)
        failed = true;
    else if (!zvaudiodevice::IsAudioDeviceWorking(true))
        failed = true;
    if (failed) {
        ReleaseTimedRecording();
        signals_->timedRecordingError(GetLocString(
            "$$$/app/Transport/TimedRecordingNotStartDueToMissingInputDevice=The scheduled timed recording could "
            "not be executed because either no input device is configured or the configured input device is not "
            "working."));
        return;
    }
    // The start call is still set during Record on purpose: Record may stop a pass first, and
    // OnPlayerStopped would let the timed recording go if the start call were already gone.
    if (!Record()) {
        ReleaseTimedRecording();
        return;
    }
    // Recording now: from here a stop, by whatever means, lets the timed recording go.
    timedRecordingStartCall_.reset();
    if (recording->IsOpenEnded())
        return;
    const boost::posix_time::time_duration remaining =
        recording->GetStartTime() + recording->GetDuration() - transport_clock::LocalTime();
    // The longer of the two is taken, so a late start still records in full: for 60 seconds from
    // 10:00:00, begun at 10:00:02, 58 remain but the delay is 60.
    const boost::posix_time::time_duration delay =
        remaining > recording->GetDuration() ? remaining : recording->GetDuration();
    timedRecordingStopCall_ = zvcore::threads::QueueOnlyOnce::Create(
        [this] { OnTimedRecordingStopTimeElapsed(); }, zvcore::threads::GetRegisteredMainThread(),
        WholeMilliseconds(delay));
    timedRecordingStopCall_->Schedule();
}

void Transport::OnTimedRecordingStopTimeElapsed()
{
    if (!player_ || !(player_->IsRecording() || player_->IsRecordPending())) {
        // Nothing records any more: the recording is let go so that a new one can be scheduled.
        ReleaseTimedRecording();
        return;
    }
    Stop();
    // A stop that went through has already let the recording go in OnPlayerStopped; this covers a
    // Stop that returned false, and repeating it does nothing.
    ReleaseTimedRecording();
}

} // namespace app
