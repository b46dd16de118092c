// Play, pause, stop and the play range, and the bound player's notifications.

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/SystemAwake.h"
#include "Transport/Transport.h"
#include "Transport/private/TransportSignals.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioSourceSequenceOfflinePlaybackStream.h"
#include "hbe/MultitrackSequencePlaybackStream.h"

namespace app {

namespace {

constexpr auto kAppFile = ApplicationSettings::ApplicationSettingsFile;

bool IsMultitrackStream(const zvplayer::Player& player)
{
    // Without a master stream the cast of a null pointer gives null, so the answer is false.
    return dynamic_cast<hbe::MultitrackSequencePlaybackStream*>(player.GetMasterPlaybackStream().get()) != nullptr;
}

bool HasPlayListRegions(const zvplayer::Player& player)
{
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player.GetMasterPlaybackStream();
    return master && master->HasPlayListRegions();
}

int64_t DurationOf(const zvplayer::Player& player)
{
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player.GetMasterPlaybackStream();
    // The 0 given without a master stream makes UpdatePlayRange treat a forward position of 0 or
    // more as past the end.
    return master ? master->GetDuration() : 0;
}

/// Restores a flag when the scope ends, an exception included.
class FlagRestorer {
public:
    // The value found is saved and not assumed to be false, so nested uses each put back what the
    // outer one had set.
    FlagRestorer(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagRestorer() { flag_ = saved_; }
    FlagRestorer(const FlagRestorer&) = delete;
    FlagRestorer& operator=(const FlagRestorer&) = delete;

private:
    bool& flag_;
    bool saved_;
};

} // namespace

// --- requests

bool Transport::Play() { return Play(false); }

// Starts a pass, resumes a paused one, or sends a running one back to its start time. With
// suspendLooping the pass plays once: looping goes off here and OnPlayerStopped switches it on
// again. The start time and play range are set before the player starts, because the preStarted
// slots and the player work from them.
bool Transport::Play(bool suspendLooping)
{
    EnsureOurPlayerIsActive();
    if (!player_)
        return false;
    // Held: a slot below may rebind the transport.
    const PlayerPtr player = player_;
    ChangeSampleRateIfNeeded();
    if (auto* session = dynamic_cast<hbe::MultitrackSequencePlaybackStream*>(player->GetMasterPlaybackStream().get())) {
        bool loopToEnd = true;
        ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_LoopToEndOfClips,
                                                  loopToEnd, kAppFile);
        session->SetLoopOnContentDuration(loopToEnd);
    }
    // Resuming leaves the start time, the play range and any play list as they were when the pass
    // was paused.
    if (player->IsPaused()) {
        Unpause();
        return true;
    }
    // A play list already in place means the skip has been set up, so another press during that
    // pass goes to the restart below.
    if (skippingSelection_ && selectionLength_ >= 1 && !HasPlayListRegions(*player)) {
        if (player->IsPlaying())
            Stop();
        // Any running pass has to be stopped before this point: OnPlayerStopped reverts the rack
        // and the live effect, and would undo the two temporary changes if it came after them.
        SetPlayListForSkipSelection(true);
        TemporarilyChangeEffectsRackToProcessEntireFile();
        TemporarilyChangeLiveEffectToProcessEntireFile();
    } else if (player->IsPlaying()) {
        player->SetPosition(player->GetStartTime());
        return true;
    }
    if (suspendLooping && player->IsLooping()) {
        // The flag goes up before looping goes off, so that OnLoopingChanged does not store the
        // change as the user's setting.
        loopSuspended_ = true;
        player->SetLooping(false);
    }
    auto takeStartTime = [&] {
        startTime_ = player->GetPosition();
        player->SetStartTime(startTime_);
        signals_->playRangeChanged();
    };
    takeStartTime();
    UpdatePlayRange(true, false);
    player->SetStopAtEndTime(true);
    signals_->preStarted();
    player->SetCanPunchIn(true);
    // UpdatePlayRange or a preStarted slot may have moved the cursor. With a looped selection from
    // 1000 to 2000 and the cursor at 0, the range update moves it to 1000, and the start time has
    // to follow from 0 to 1000.
    if (player->GetPosition() != player->GetStartTime())
        takeStartTime();
    player->Start();
    signals_->postStarted();
    return true;
}

bool Transport::Pause()
{
    if (!player_)
        return false;
    // Only a player that is paused and not recording is turned away; while it records, the call
    // goes through whatever IsPaused says.
    if (!player_->IsRecording() && player_->IsPaused())
        return false;
    EnsureOurPlayerIsActive();
    player_->Pause();
    ModifyState(kTransportState_Paused, 0);
    return true;
}

bool Transport::Unpause()
{
    if (!player_)
        return false;
    if (!player_->IsRecording() && !player_->IsPaused())
        return false;
    EnsureOurPlayerIsActive();
    player_->Unpause();
    ModifyState(0, kTransportState_Paused);
    return true;
}

bool Transport::Suspend()
{
    if (!player_)
        return false;
    // Unsuspend reads this note to bring input monitoring back, so the two calls belong in pairs:
    // a second Suspend in a row would find monitoring already off and overwrite the note.
    inputMonitoringSuspended_ = player_->IsInputMonitoring();
    if (inputMonitoringSuspended_)
        player_->SetInputMonitoring(false);
    if (!player_->IsRecording() && player_->IsPaused())
        return true;
    EnsureOurPlayerIsActive();
    player_->Pause();
    ModifyState(kTransportState_Paused, 0);
    return true;
}

bool Transport::Unsuspend()
{
    if (!player_)
        return false;
    // There is no pause to lift here, but monitoring may still have to come back.
    if (!player_->IsRecording() && !player_->IsPaused()) {
        if (inputMonitoringSuspended_)
            player_->SetInputMonitoring(true);
        return true;
    }
    EnsureOurPlayerIsActive();
    player_->Unpause();
    ModifyState(0, kTransportState_Paused);
    if (inputMonitoringSuspended_)
        player_->SetInputMonitoring(true);
    return true;
}

bool Transport::Stop()
{
    // A bound player that is not the back end's active one is left alone, and the caller gets
    // false.
    if (!player_ || player_ != hbe::ActivePlayerManager::Get().GetActivePlayer())
        return false;
    const PlayerPtr player = player_;
    if (player->IsStopped()) {
        // Stopping a stopped player sends the cursor back to the start time, but only with both
        // preferences on. Otherwise the call succeeds and changes nothing.
        if (ReadTransportBool(kSection_RootPrefsTransport, u"PlayStyleIsLegacy", false) &&
            ReadTransportBool(kSection_RootPrefsTransport, u"ReturnOnSecondStop", false)) {
            player->SetPosition(player->GetStartTime());
            ModifyState(0, kTransportState_StopEnabled);
            signals_->returnedToSTI();
        }
        return true;
    }
    // The rest of the stop happens in OnPlayerStopped, before this returns.
    player->StopSynchronous(true, true);
    return true;
}

bool Transport::StopForRecording()
{
    // The flag has to stay up for the whole of Stop, because OnPlayerStopped runs inside it and
    // reads the flag to leave the cursor where it is.
    FlagRestorer restorer(stoppingForRecording_, true);
    return Stop();
}

void Transport::SetStartTime(int64_t time)
{
    // Kept even with no player bound; the signal goes out only when there is one.
    startTime_ = time;
    if (!player_)
        return;
    player_->SetStartTime(time);
    signals_->playRangeChanged();
}

void Transport::SetSelectionRange(int64_t start, int64_t length, bool moveStartTime)
{
    selectionStart_ = start;
    selectionLength_ = length;
    if (!player_)
        return;
    if (moveStartTime)
        SetStartTime(start);
    // SetStartTime has just run slots that may rebind the transport, so the player is tested
    // again.
    if (player_ && player_->IsPlaying()) {
        UpdatePlayRange(true, false);
        // Passing false keeps a selection changed during playback from rewriting the stored roll
        // length.
        if (skippingSelection_)
            SetPlayListForSkipSelection(false);
    }
}

// Works out the range to play from the selection, the cursor, looping, and whether this is a
// recording, and moves the cursor where the rules ask for it. forRecording lets Record apply the
// recording rules before the player reports that it records.
void Transport::UpdatePlayRange(bool allowWrap, bool forRecording)
{
    if (!player_)
        return;
    zvplayer::Player& player = *player_;
    const int64_t S = selectionStart_;
    const int64_t L = selectionLength_;
    const int64_t E = S + L;
    const int64_t D = DurationOf(player);
    int64_t P = player.GetPosition();
    bool move = false;
    int64_t start = 0;
    int64_t end = E;

    player.SetSelection(S, E);
    if (!player.IsRecording() && allowWrap) {
        const float speed = player.GetSpeed();
        // Playing forwards from the end starts again at 0, and playing backwards from before 0
        // starts at the end. Recording calls pass allowWrap as false, so their cursor is not
        // wrapped.
        if (speed > 0.0f && P >= D) {
            P = 0;
            move = true;
        } else if (speed < 0.0f && P < 0) {
            P = D;
            move = true;
        }
    }
    const bool inside = P >= S && P < E;
    // A loop covers the selection, or the whole file when there is none. A cursor outside the
    // selection is pulled to its start, unless a play list governs the pass.
    if (player.IsLooping()) {
        if (L <= 0) {
            end = D;
        } else {
            start = S;
            if (!inside && !HasPlayListRegions(player)) {
                P = S;
                move = true;
            }
        }
    } else if (L > 0) {
        const bool M = IsMultitrackStream(player);
        const bool R = player.IsRecording() || forRecording;
        const bool onlySelected = ReadTransportBool(kSection_RootPrefsTransport, u"PlayOnlySelectedRegion", true);
        // With a selection from 1000 to 2000 in a file of 10000 and only the selected region
        // played, a cursor at 1500 gives 1000 to 2000 and one at 500 gives 0 to 10000. Recording
        // from 500 outside a multitrack session gives 0 to 2000. Recording in a multitrack session
        // from 1500 gives 0 to 10000.
        if (R && P < E && !M)
            end = E;
        else if (!inside || !onlySelected)
            end = D;
        else if (M && R)
            end = D;
        start = inside && onlySelected && (!M || !R) ? S : 0;
    } else {
        end = D;
    }
    player.SetPlayRange(start, end);
    if (move)
        player.SetPosition(P);
}

// --- the bound player's notifications

void Transport::OnPlayerStarted(PlayerPtr)
{
    if (!player_)
        return;
    // These masks are for plain playback. Recording, or a pending recording, replaces both;
    // otherwise, when recording is not enabled, 0x0040 is cleared as well.
    unsigned int add = 0x0085, remove = 0x1000;
    if (player_->IsRecording() || player_->IsRecordPending()) {
        add = 0x08C5;
        remove = 0x3432;
    } else if (!IsRecordEnabled()) {
        remove = 0x1040;
    }
    if (loopSuspended_)
        remove |= 0x0410;
    if (!player_->IsPaused())
        remove |= kTransportState_Paused;
    ModifyState(add, remove);
}

void Transport::OnPlayerStopped(PlayerPtr)
{
    // Sent first, and even with no player bound. A slot may unbind the transport, which is why
    // player_ is tested only further down.
    signals_->stopped();
    // A stop, by whatever means, ends a timed recording that was recording (one that runs until
    // stopped has no stop call, and would otherwise stay held for ever).
    if (timedRecordingStopCall_ || (timedRecording_ && !timedRecordingStartCall_)) {
        timedRecordingStopCall_.reset();
        timedRecording_.reset();
    }
    if (!player_)
        return;
    const PlayerPtr player = player_;
    const bool legacy = ReadTransportBool(kSection_RootPrefsTransport, u"PlayStyleIsLegacy", false);
    const bool returnOnSecondStop = ReadTransportBool(kSection_RootPrefsTransport, u"ReturnOnSecondStop", false);
    const bool returnToStart = (skippingSelection_ && selectionLength_ >= 1) || legacy;
    // The cursor stays where playback ended when a recording is about to begin from there, or when
    // the return is left to a second stop.
    if (returnToStart && !stoppingForRecording_ && !returnOnSecondStop)
        player->SetPosition(player->GetStartTime());

    // The rack and the live effect go back to their normal scope on every stop of a bound player,
    // whether Stop asked for it or the pass ran out.
    RevertTemporaryChangeToEffectsRack();
    if (heldLiveEffect_) {
        heldLiveEffect_->SetProcessingSelectionOnly(true);
        heldLiveEffect_.reset();
    }

    unsigned int add = GetAddStatesOnStop();
    if (loopSuspended_) {
        // Cleared first: switching looping back on is no change of the user's choice.
        loopSuspended_ = false;
        player->SetLooping(true);
        add |= kTransportState_Looping;
    }
    unsigned int remove = 0x0985;
    // 0x0984 differs from 0x0985 only in 0x0001. That bit is spared while the cursor is away from
    // the start time and a second stop is to bring it back.
    if (returnToStart && returnOnSecondStop && player->GetStartTime() != player->GetPosition())
        remove = 0x0984;
    ModifyState(add, remove);
    // Continuous on its own drops the display, system and away-mode requests that Record made.
    SetThreadExecutionState(kExecutionState_Continuous);
}

void Transport::OnLoopingChanged()
{
    if (!player_)
        return;
    const bool looping = player_->IsLooping();
    // A pass played once switches looping off and on again: not the user's choice to store.
    if (!loopSuspended_)
        ApplicationSettings::Get().SetValue<bool>(kSection_RootPrefsTransport, u"IsLooping", looping, this, kAppFile);
    if (looping)
        ModifyState(kTransportState_Looping, 0);
    else
        ModifyState(0, kTransportState_Looping);
    const bool offline =
        dynamic_cast<hbe::AudioSourceSequenceOfflinePlaybackStream*>(player_->GetMasterPlaybackStream().get()) != nullptr;
    // An offline stream whose looping goes off keeps its play range; in the other cases the range
    // is worked out again.
    if (!(offline && !looping))
        UpdatePlayRange(true, false);
}

void Transport::OnPlayRangeChanged() { signals_->playRangeChanged(); }

} // namespace app
