// Shuttle (each press plays faster forwards or backwards), scrubbing and the playback speed.

#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Transport/private/TransportSignals.h"

namespace app {

namespace {

constexpr float kShuttleLimit = 4.0f;

float ShuttleIncrement()
{
    float increment = 1.0f;
    ApplicationSettings::Get().GetValue<float>(kSection_RootPrefsTransport, u"ShuttleIncrement", increment,
                                               ApplicationSettings::ApplicationSettingsFile);
    return increment;
}

int64_t DurationOf(const zvplayer::Player& player)
{
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player.GetMasterPlaybackStream();
    return master ? master->GetDuration() : 0;
}

} // namespace

// Each press shifts the speed by one increment in its direction. With an increment of 1, presses
// to the right from standstill give 1, 2, 3 and 4, and the next is refused.
bool Transport::Shuttle(bool right)
{
    if (!player_)
        return false;
    const PlayerPtr player = player_;
    // Refused at the end going right and at the start going left, where nothing is left to play.
    if (right ? player->GetPosition() >= DurationOf(*player) : player->GetPosition() <= 0)
        return false;
    const float increment = ShuttleIncrement();
    const bool playing = player->IsPlaying();
    const bool paused = player->IsPaused();
    // A player that is not playing counts as speed 0, whatever speed it still holds from earlier.
    const float base = playing ? player->GetSpeed() : 0.0f;
    float speed = right ? base + increment : base - increment;
    if (right ? speed > kShuttleLimit : speed < -kShuttleLimit)
        return false;
    // Speed 0 would not move, so it is stepped over: a left press at 1 goes straight to -1.
    if (speed == 0.0f)
        speed = right ? increment : -increment;
    if (player->GetSpeed() != speed) {
        player->SetSpeed(speed);
        // Whether recording is enabled is worked out again after each change of speed, here and in
        // SetPlaybackSpeed.
        UpdateRecordEnableState();
    }
    if (paused)
        return Unpause();
    if (!playing)
        return Play(false);
    return true;
}

bool Transport::ShuttleRight() { return Shuttle(true); }
bool Transport::ShuttleLeft() { return Shuttle(false); }
bool Transport::ShuttleStop() { return Stop(); }

bool Transport::StartScrubbing()
{
    if (!player_ || !ReadTransportBool(kSection_RootPrefsTransport, u"PlayAudioWhileScrubbing", true))
        return false;
    EnsureOurPlayerIsActive();
    player_->StartScrubbing();
    return true;
}

bool Transport::SetPlaybackSpeed(float speed)
{
    if (!player_)
        return false;
    // An unchanged speed still counts as success but touches neither the player nor the record
    // state.
    if (player_->GetSpeed() != speed) {
        player_->SetSpeed(speed);
        UpdateRecordEnableState();
    }
    return true;
}

} // namespace app
