/*
 * Drives one bound player and publishes what can be done with it as a state word. SetPlayer moves
 * the signal connections to the new player, makes it the back end's active one and rebuilds the
 * word; later changes go through SetState, which signals only real differences. When another
 * player takes over the back end, the bound one is stopped but stays bound, and
 * EnsureOurPlayerIsActive claims the back end again. Device checks, the choice of hardware rate,
 * the signal connectors and the installed document access are here as well.
 */
#include "Transport/Transport.h"

#include <cmath>
#include <utility>

#include <boost/signals2/signal.hpp>

#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/TransportDocumentAccess.h"
#include "Transport/private/TransportDump.h"
#include "Transport/private/TransportSignals.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/ActivePlayerSignals.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvcore/debug/DebugMonitor.h"
#include "zvcore/proplist/PropList.h"
#include "zvplayer/AudioDeviceRenderer.h"
#include "zvplayer/PlayerSignals.h"

namespace app {

namespace {

// 0x1072 is 0x1000 + 0x0040 + 0x0020 + 0x0010 + 0x0002: skip selection, record, Flag0020, loop and
// play. The second value differs only in lacking 0x0040, the record-enabled bit.
constexpr unsigned int kAddOnStopRecordEnabled = 0x1072;
constexpr unsigned int kAddOnStopRecordDisabled = 0x1032;
const char* const kDumpName = "app.Transport";
constexpr auto kAppFile = ApplicationSettings::ApplicationSettingsFile;

} // namespace

bool ReadTransportBool(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool defaultValue)
{
    // Starts as the default, so a lookup that writes nothing yields the default.
    bool value = defaultValue;
    ApplicationSettings::Get().GetValue<bool>(section, key, value, kAppFile);
    return value;
}


Transport::Transport() : signals_(std::make_unique<TransportSignals>())
{
    signals_->activePlayer = hbe::ActivePlayerManager::Get().GetActivePlayerPreChangedSignal().connect(
        [this](PlayerPtr oldPlayer, PlayerPtr newPlayer) {
            OnActiveBackEndPlayerChanged(std::move(oldPlayer), std::move(newPlayer));
        });
    zvcore::debug::RegisterDebugMonitorCallback(kDumpName, &WriteTransportDump);
}

// Nothing is stopped and nothing is raised here: observers may be gone already.
Transport::~Transport() { zvcore::debug::UnregisterDebugMonitorCallback(kDumpName); }

Transport& Transport::Get()
{
    static Transport instance;
    return instance;
}

// --- state word

void Transport::SetState(StateWord state)
{
    // The new word is stored before the signal is raised, so a slot that calls GetState already
    // sees it. The old word is kept only for the slots to compare with.
    const StateWord old = state_;
    if (state == old)
        return;
    state_ = state;
    signals_->stateChanged(state_, old);
}

void Transport::ModifyState(unsigned int add, unsigned int remove)
{
    // Both edits are made on a copy, so observers see one change instead of an intermediate word.
    // For example, 0x0042 with 0x0080 added and 0x0002 removed becomes 0x00C0.
    StateWord state = state_;
    state.Remove(remove);
    state.Add(add);
    SetState(state);
}

void Transport::ToggleState(unsigned int mask) { SetState(StateWord(state_.Get() ^ mask)); }

// Goes straight to the signal, because SetState would swallow an unchanged word.
void Transport::SendStateChangeSignal() const { signals_->stateChanged(state_, StateWord(0u)); }

unsigned int Transport::GetAddStatesOnStop() const
{
    return IsRecordEnabled() ? kAddOnStopRecordEnabled : kAddOnStopRecordDisabled;
}

bool Transport::IsPlaying() const { return player_ && player_->IsPlaying() && !player_->IsPaused(); }

bool Transport::IsPaused() const { return player_ && player_->IsPaused(); }

bool Transport::IsRecording() const { return player_ && (player_->IsRecording() || player_->IsRecordPending()); }

// --- player binding

void Transport::SetPlayer(PlayerPtr player, PlayerPtr hijackedPlayer)
{
    if (player == player_)
        return;
    // Raised while the old player is still bound and connected, so slots can still query it
    // through the transport.
    signals_->playerPreChanged(player_, player);
    if (player_) {
        // Disconnected before Deactivate, so nothing the old player raises while being deactivated
        // reaches the handlers here.
        signals_->playerStarted.disconnect();
        signals_->playerStopped.disconnect();
        signals_->playerLoopingChanged.disconnect();
        signals_->playerPlayRangeChanged.disconnect();
        player_->Deactivate();
    }
    player_ = std::move(player);
    // player_ is replaced first, so OnActiveBackEndPlayerChanged recognises this player as the
    // bound one and returns without stopping anything.
    hbe::ActivePlayerManager::Get().SetActivePlayer(player_);

    // Built from zero, so no playing, paused or recording bit of the previous player is carried
    // over. With no player bound the word stays 0.
    StateWord state(0u);
    if (player_) {
        // Needs player_ to be replaced already, since record enabling is judged on the bound
        // player.
        state.Set(GetAddStatesOnStop());
        const bool looping = ReadTransportBool(kSection_RootPrefsTransport, u"IsLooping", false);
        // Connected afterwards: this is the preference itself, not a change to store.
        player_->SetLooping(looping);
        if (looping)
            state.Add(kTransportState_Looping);
        signals_->playerStarted =
            player_->GetStartedSignal().connect([this](PlayerPtr p) { OnPlayerStarted(std::move(p)); });
        signals_->playerStopped =
            player_->GetStoppedSignal().connect([this](PlayerPtr p) { OnPlayerStopped(std::move(p)); });
        signals_->playerLoopingChanged = player_->GetLoopingChangedSignal().connect([this] { OnLoopingChanged(); });
        signals_->playerPlayRangeChanged =
            player_->GetPlayRangeChangedSignal().connect([this](int64_t, int64_t) { OnPlayRangeChanged(); });
    }
    // Slots of this signal still see the previous hijacked player. The player-changed signal comes
    // last, when the binding, the word and the hijacked player all agree.
    SetState(state);

    const bool hijackedChanged = hijackedPlayer != hijackedPlayer_;
    hijackedPlayer_ = std::move(hijackedPlayer);
    signals_->playerChanged(player_, hijackedChanged);
}

void Transport::EnsureOurPlayerIsActive()
{
    hbe::ActivePlayerManager& manager = hbe::ActivePlayerManager::Get();
    if (player_ && player_ != manager.GetActivePlayer())
        manager.SetActivePlayer(player_);
    // Every command goes through here first: it sees the pass the device has begun as running.
    if (player_)
        player_->CatchUpWithDevice();
}

void Transport::OnActiveBackEndPlayerChanged(PlayerPtr oldPlayer, PlayerPtr newPlayer)
{
    // Passes over switches to the bound player and switches between two other players; only a
    // switch away from the bound player goes on.
    if (newPlayer == player_ || !player_ || oldPlayer != player_)
        return;
    // Kept bound: the next request makes it active again.
    const PlayerPtr player = player_;
    // The local reference keeps the player alive through both calls, even if a slot run by the
    // stop binds a different player.
    player->StopSynchronous(true, true);
    player->Deactivate();
}

// --- devices and record enabling

bool Transport::CanPlay() const
{
    const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice();
    // A missing device counts as zero channels, so the dereference below is reached only with a
    // device.
    const int32_t count = device ? device->GetChannelCount(false) : 0;
    if (count <= 0)
        return false;
    const std::vector<zvcore::UTF16String>& names = device->GetChannelNames(false);
    // A single channel with an empty name counts as no usable output.
    return !(names.size() == 1 && names.front().empty());
}

bool Transport::CanRecord(int32_t& reason) const
{
    const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice();
    // The checks run from device to channel map to document, so `reason` names the first one that
    // fails. On success it is not written, so callers may read it only after false.
    if (!device || device->GetChannelCount(true) <= 0) {
        reason = 0;
        return false;
    }
    if (zvaudiodevice::GetDeviceChannelMap(true).GetNumberOfChannels() < 1) {
        reason = 1;
        return false;
    }
    const std::shared_ptr<TransportDocumentAccess>& access = TransportDocumentAccess::Installed();
    if (access && access->IsActiveWaveDocumentWithoutChannelSelected()) {
        reason = 3;
        return false;
    }
    return true;
}

bool Transport::IsRecordEnabled() const
{
    if (!player_ || !player_->IsRecordCapable() || player_->GetSpeed() != 1.0f)
        return false;
    // A player without a master stream cannot record, because there is no time scale to offer the
    // renderer.
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player_->GetMasterPlaybackStream();
    return master && zvplayer::AudioDeviceRenderer::Instance().CanBeRendered(float(master->GetTimeScale()));
}

void Transport::UpdateRecordEnableState()
{
    // May be called repeatedly: when the bit already matches, SetState raises nothing.
    if (IsRecordEnabled())
        ModifyState(kTransportState_RecordEnabled, 0);
    else
        ModifyState(0, kTransportState_RecordEnabled);
}

void Transport::ChangeSampleRateIfNeeded()
{
    bool useDocumentRate = false;
    if (const std::shared_ptr<zvcore::proplist::PropList> userData = zvaudiodevice::GetUserData())
        userData->GetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, useDocumentRate);
    if (!useDocumentRate)
        return;
    const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice();
    if (!device)
        return;
    // Without an active document the target is the device's own rate; a whole-number rate then
    // compares equal in UpdateAudioHardwareSampleRate and nothing changes.
    int32_t rate = static_cast<int32_t>(device->GetSampleRate());
    int32_t documentRate = 0;
    const std::shared_ptr<TransportDocumentAccess>& access = TransportDocumentAccess::Installed();
    if (access && access->GetActiveDocumentSampleRate(documentRate))
        rate = documentRate;
    UpdateAudioHardwareSampleRate(rate);
}

void Transport::UpdateAudioHardwareSampleRate(int32_t sampleRate)
{
    const float target = static_cast<float>(sampleRate);
    const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice();
    if (!device)
        return;
    const float current = static_cast<float>(device->GetSampleRate());
    if (current == target)
        return;
    const std::vector<float>& rates = device->GetSupportedSampleRates();
    if (rates.empty())
        return;
    // The preference is exact, double, half, then closest. For a target of 44100 with 48000 and
    // 88200 on offer, 88200 wins although 48000 is nearer; for 96000 with 44100 and 48000, half
    // gives 48000.
    bool exact = false, hasHalf = false, hasDouble = false;
    float closest = rates.front();
    for (const float rate : rates) {
        if (rate == target) {
            exact = true;
            break;
        }
        hasHalf = hasHalf || rate == target / 2.0f;
        hasDouble = hasDouble || rate == target * 2.0f;
        // The strict comparison keeps the earlier of two equally distant rates.
        if (std::fabs(rate - target) < std::fabs(closest - target))
            closest = rate;
    }
    // Twice the rate plays the document exactly; so does half, a step down.
    const float choice = exact ? target : hasDouble ? target * 2.0f : hasHalf ? target / 2.0f : closest;
    // The choice can be the rate already running: for a target of 88200 on a device at 44100 that
    // offers 44100 and 48000, half is chosen and no request is sent.
    if (choice != current)
        zvaudiodevice::SetSampleRate(choice);
}

bool Transport::GetEnabledSoftwareInputMonitoring()
{
    return ReadTransportBool(kSection_RootPrefsPlayer, u"SoftwareInputMonitoring", false);
}

void Transport::SetEnabledSoftwareInputMonitoring(bool enabled)
{
    // A bound player follows at once; the preference is stored even when none is bound.
    if (player_)
        player_->SetInputMonitoring(enabled);
    ApplicationSettings::Get().SetValue<bool>(kSection_RootPrefsPlayer, u"SoftwareInputMonitoring", enabled, nullptr,
                                              kAppFile);
}

// --- connections

boost::signals2::connection Transport::ConnectPlayRangeChanged(const PlayRangeChangedSlot& slot)
{
    // The Connect methods return a plain connection, and dropping it does not disconnect the slot.
    // An observer that dies before the transport must disconnect, hold a scoped connection or use
    // slot tracking.
    return signals_->playRangeChanged.connect(slot);
}
boost::signals2::connection Transport::ConnectTransportStateChanged(const StateChangedSlot& slot)
{
    return signals_->stateChanged.connect(slot);
}
boost::signals2::connection Transport::ConnectPlayerPreChanged(const PlayerPreChangedSlot& slot)
{
    return signals_->playerPreChanged.connect(slot);
}
boost::signals2::connection Transport::ConnectPlayerChanged(const PlayerChangedSlot& slot)
{
    return signals_->playerChanged.connect(slot);
}
boost::signals2::connection Transport::ConnectRecordPunchIn(const RecordPunchInSlot& slot)
{
    return signals_->recordPunchIn.connect(slot);
}
boost::signals2::connection Transport::ConnectRecordPunchOut(const RecordPunchOutSlot& slot)
{
    return signals_->recordPunchOut.connect(slot);
}
boost::signals2::connection Transport::ConnectTimedRecordingError(const TimedRecordingErrorSlot& slot)
{
    return signals_->timedRecordingError.connect(slot);
}
boost::signals2::connection Transport::ConnectTransportPreStarted(const NotificationSlot& slot)
{
    return signals_->preStarted.connect(slot);
}
boost::signals2::connection Transport::ConnectTransportPostStarted(const NotificationSlot& slot)
{
    return signals_->postStarted.connect(slot);
}
boost::signals2::connection Transport::ConnectTransportStopped(const NotificationSlot& slot)
{
    return signals_->stopped.connect(slot);
}
boost::signals2::connection Transport::ConnectReturnedToSTI(const NotificationSlot& slot)
{
    return signals_->returnedToSTI.connect(slot);
}

// --- the document access

namespace {
std::shared_ptr<TransportDocumentAccess>& InstalledAccess()
{
    // Created on first use, so installing works from any static initialiser, whatever the
    // initialisation order.
    static std::shared_ptr<TransportDocumentAccess> access;
    return access;
}
} // namespace

void TransportDocumentAccess::Install(std::shared_ptr<TransportDocumentAccess> access)
{
    InstalledAccess() = std::move(access);
}

// Returns a reference to the live pointer, so a later Install changes what the caller sees. Copy
// the shared pointer to keep an access alive across such a change.
const std::shared_ptr<TransportDocumentAccess>& TransportDocumentAccess::Installed() { return InstalledAccess(); }

} // namespace app
