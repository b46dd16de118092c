#include "zvplayer/Player.h"

#include <atomic>

namespace zvplayer {

namespace {
std::atomic<double> gScrubbingFrameRate{24.0};
} // namespace

void Player::SetScrubbingFrameRate(double framesPerSecond) { gScrubbingFrameRate = framesPerSecond; }
double Player::GetScrubbingFrameRate() { return gScrubbingFrameRate; }

boost::intrusive_ptr<Player> Player::Create() { return boost::intrusive_ptr<Player>(new Player()); }

boost::intrusive_ptr<AudioPlaybackStream> Player::GetMasterPlaybackStream() const { return nullptr; }

void Player::SetState(State state, bool recording)
{
    state_ = state;
    recording_ = recording && state != kState_Stopped;
    if (state != kState_Stopped)
        willRestart_ = false;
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
    state_ = kState_Stopped;
    recording_ = false;
    willRestart_ = false;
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
    state_ = stateBeforeRestart_;
}

void Player::SetPlayRange(int64_t start, int64_t end)
{
    playRangeStart_ = start;
    playRangeEnd_ = end;
}

void Player::SetPlaybackStartPosition(int64_t position) { playbackStartPosition_ = position; }

void Player::SetMultitrack(bool multitrack) { multitrack_ = multitrack; }

} // namespace zvplayer
