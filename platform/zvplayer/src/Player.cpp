#include "zvplayer/Player.h"

#include <atomic>

#include "zvplayer/PlayerSignals.h"

namespace zvplayer {

namespace {
std::atomic<double> gScrubbingFrameRate{24.0};
} // namespace

void Player::SetScrubbingFrameRate(double framesPerSecond) { gScrubbingFrameRate = framesPerSecond; }
double Player::GetScrubbingFrameRate() { return gScrubbingFrameRate; }

boost::intrusive_ptr<Player> Player::Create() { return boost::intrusive_ptr<Player>(new Player()); }

Player::Player() : started_(std::make_unique<PlayerStartedSignal>()) {}
Player::~Player() = default;

PlayerStartedSignal& Player::GetStartedSignal() { return *started_; }

void Player::OnPassStarting(bool) {}
void Player::OnRecordingEnded() {}

void Player::ChangeState(State state, bool recording)
{
    const bool wasRunning = state_ == kState_Playing || state_ == kState_Paused;
    const bool wasRecording = recording_;
    state_ = state;
    recording_ = recording && state != kState_Stopped;
    if (wasRecording && !recording_)
        OnRecordingEnded();
    if (state_ != kState_Playing || wasRunning)
        return;
    if (recording_)
        recordingStartPosition_ = GetPosition();
    OnPassStarting(recording_);
    // The slots may drop the last other reference to the player.
    const boost::intrusive_ptr<Player> self(this);
    (*started_)(self);
}

boost::intrusive_ptr<AudioPlaybackStream> Player::GetMasterPlaybackStream() const { return nullptr; }

void Player::SetState(State state, bool recording)
{
    if (state != kState_Stopped)
        willRestart_ = false;
    ChangeState(state, recording);
}

bool Player::Pause()
{
    if (state_ != kState_Playing)
        return false;
    state_ = kState_Paused;
    return true;
}

bool Player::Unpause()
{
    if (state_ != kState_Paused)
        return false;
    state_ = kState_Playing;
    return true;
}

void Player::SetInputMonitoring(bool on) { inputMonitoring_ = on; }

void Player::StopSynchronous(bool, bool)
{
    willRestart_ = false;
    ChangeState(kState_Stopped, false);
}

bool Player::StopForRestart(bool)
{
    if (state_ == kState_Stopped || recording_)
        return false;
    stateBeforeRestart_ = state_;
    state_ = kState_Stopped;
    willRestart_ = true;
    return true;
}

void Player::Restart()
{
    if (!willRestart_)
        return;
    willRestart_ = false;
    ChangeState(stateBeforeRestart_, false);
}

void Player::SetPlayRange(int64_t start, int64_t end)
{
    playRangeStart_ = start;
    playRangeEnd_ = end;
}

void Player::SetPlaybackStartPosition(int64_t position) { playbackStartPosition_ = position; }

void Player::SetMultitrack(bool multitrack) { multitrack_ = multitrack; }

} // namespace zvplayer
