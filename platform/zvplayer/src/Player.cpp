/*
 * Drives playback from the owner's side: it keeps the state, the play range and the recording
 * flag, and hands each pass to a PlayerEngine. Start and Record begin a pass and leave the state
 * pending. The engine's notices are posted to the main thread queue with their pass number, and
 * there they move the state to playing, count loop-backs or stop the player. ChangeState raises
 * the started and stopped signals. Settings changed during a pass reach the engine through its
 * shared timeline or its setters.
 */
#include "zvplayer/Player.h"

#include <atomic>

#include "PlayerEngine.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/PlayerSignals.h"

namespace zvplayer {

namespace {
// One value for all players in the process.
std::atomic<double> gScrubbingFrameRate{24.0};
} // namespace

// The scoped connection disconnects when it is destroyed, so resetting masterConnection_ ends the
// subscription.
struct Player::MasterConnection {
    boost::signals2::scoped_connection durationChanged;
};

void Player::SetScrubbingFrameRate(double framesPerSecond) { gScrubbingFrameRate = framesPerSecond; }
double Player::GetScrubbingFrameRate() { return gScrubbingFrameRate; }

boost::intrusive_ptr<Player> Player::Create() { return boost::intrusive_ptr<Player>(new Player()); }

Player::Player()
    : started_(std::make_unique<PlayerStartedSignal>()),
      stopped_(std::make_unique<PlayerStoppedSignal>()),
      loopingChanged_(std::make_unique<PlayerLoopingChangedSignal>()),
      playRangeChanged_(std::make_unique<PlayerPlayRangeChangedSignal>()),
      self_(std::make_shared<Player*>(this))
{
    // A notice holds only a weak reference to a cell with the player's address. The destructor
    // nulls that cell, so a notice that runs later finds no player and returns.
    std::weak_ptr<Player*> self = self_;
    engine_ = std::make_unique<PlayerEngine>(
        PositionForDevice(), [self](PlayerEngine::Event event, uint64_t pass) {
            zvcore::threads::MainThreadQueue::Get().Post([self, event, pass] {
                const std::shared_ptr<Player*> alive = self.lock();
                if (!alive || !*alive)
                    return;
                // Held: the slots may drop the last other reference.
                const boost::intrusive_ptr<Player> player(*alive);
                if (event == PlayerEngine::Event::kStarted)
                    player->OnDeviceStarted(pass);
                else if (event == PlayerEngine::Event::kLoopedBack)
                    player->OnDeviceLoopedBack(pass);
                else
                    player->OnDeviceEnded(pass);
            });
        });
}

Player::~Player()
{
    *self_ = nullptr;
    // This joins the worker, so the notify callback cannot run while the members are torn down.
    engine_->EndPass();
    masterConnection_.reset();
}

void Player::SetVideoPlaybackStream(boost::intrusive_ptr<VideoPlaybackStream> stream)
{
    if (stream == video_)
        return;
    // The pointer is published without a reference. A stream replaced while the player is not
    // stopped is therefore parked in retiredVideo_ until ChangeState stops the player, and whoever
    // read the old pointer can go on using it until then.
    videoSeen_.store(stream.get(), std::memory_order_release);
    if (video_ && !IsStopped())
        retiredVideo_.push_back(video_);
    video_ = std::move(stream);
}

bool Player::RemovePlaybackStream(const boost::intrusive_ptr<VideoPlaybackStream>& stream)
{
    // A stream that is no longer the current one is refused, so a late removal cannot take away
    // its successor.
    if (!stream || stream != video_)
        return false;
    SetVideoPlaybackStream(nullptr);
    return true;
}

zvaudiodevice::AudioOutputCallback* Player::GetOutputCallback() { return engine_.get(); }

uint64_t Player::GetUnderrunCount() const { return engine_->GetUnderrunCount(); }

void Player::GetCommandQueueSizeInfo(int64_t& capacity, int64_t& used) const
{
    engine_->GetQueueSizeInfo(capacity, used);
}

bool Player::BeginPass(bool recording)
{
    const boost::intrusive_ptr<AudioPlaybackStream> master = GetMasterPlaybackStream();
    if (master && !master->CanRender()) {
        static zvcore::debug::TraceChannel channel("HvLog.Player", 2);
        channel("Start: the master stream's audio cannot be rendered");
        return false;
    }
    // The timeline is filled before the engine starts its worker, which reads it for the frames it
    // makes. Without a master the pass is silence, with the range's end as its duration.
    PassTimeline& timeline = engine_->Timeline();
    timeline.range.Store(playRangeStart_, playRangeEnd_);
    timeline.duration = master ? master->GetDuration() : playRangeEnd_;
    timeline.looping = IsLooping();
    timeline.stopAtEnd = GetStopAtEndTime();
    loopBacks_ = 0;
    pass_ = engine_->BeginPass(master ? master->CreateRenderSource() : nullptr, GetPosition(),
                               master ? master->GetPlayListData() : PlayListData(), recording);
    return true;
}

void Player::OnDeviceStarted(uint64_t pass)
{
    // A notice from an earlier pass, or one that CatchUpWithDevice has overtaken, matches no
    // pending start and is ignored.
    if (pass == pass_ && state_ == kState_StartPending)
        ChangeState(kState_Playing, recording_);
}

void Player::CatchUpWithDevice()
{
    // The notice that comes later finds the state changed and does nothing.
    if (state_ == kState_StartPending && engine_->HasPass())
        OnDeviceStarted(engine_->StartedPass());
}

void Player::OnDeviceLoopedBack(uint64_t pass)
{
    if (pass != pass_ || state_ == kState_Stopped)
        return;
    // Counts within one pass; BeginPass sets it back to 0.
    ++loopBacks_;
    // Held: a slot may drop the last other reference to the stream.
    if (const boost::intrusive_ptr<AudioPlaybackStream> master = GetMasterPlaybackStream())
        master->NotifyStreamLoopedBack();
}

void Player::OnMasterStreamDurationChanged(int64_t oldDuration, int64_t newDuration)
{
    if (!adjustRanges_ || !IsLooping())
        return;
    // A pass looping over the whole stream goes on looping over the whole of it.
    if (!(recording_ && engine_->HasPass()))
        engine_->Timeline().duration = newDuration;
    // A range of 0 to 48000 on a stream that grows from 48000 to 96000 becomes 0 to 96000, while a
    // range that ends elsewhere stays. The min keeps the start within a stream that became
    // shorter.
    if (playRangeEnd_ == oldDuration && playRangeEnd_ > playRangeStart_)
        SetPlayRange(std::min(playRangeStart_, newDuration), newDuration);
}

void Player::OnDeviceEnded(uint64_t pass)
{
    if (pass == pass_ && state_ != kState_Stopped)
        ChangeState(kState_Stopped, false);
}

PlayerStartedSignal& Player::GetStartedSignal() { return *started_; }
PlayerStoppedSignal& Player::GetStoppedSignal() { return *stopped_; }
PlayerLoopingChangedSignal& Player::GetLoopingChangedSignal() { return *loopingChanged_; }
PlayerPlayRangeChangedSignal& Player::GetPlayRangeChangedSignal() { return *playRangeChanged_; }

void Player::OnPassStarting(bool) {}
void Player::OnRecordingStarting(int64_t) {}
void Player::SetRecorder(Recorder recorder) { engine_->SetRecorder(std::move(recorder)); }
void Player::GetRecordingBufferSizeInfo(int64_t& capacity, int64_t& used) const
{
    engine_->GetRecordingQueueSizeInfo(capacity, used);
}
uint64_t Player::GetLostRecordingFrames() const { return engine_->GetLostRecordingFrames(); }
void Player::OnRecordingEnded() {}
void Player::OnPassEnded() {}

bool Player::IsRecordCapable() const { return false; }

void Player::ClearPlayList()
{
    if (master_)
        master_->ClearPlayList();
    engine_->SetPlayList(PlayListData());
}

void Player::SetPlayListData(const PlayListData& data)
{
    // The master keeps the list for the next BeginPass; the engine takes it for the pass that is
    // running.
    if (master_)
        master_->SetPlayListData(data);
    engine_->SetPlayList(data);
}

boost::intrusive_ptr<AudioPlaybackStream> Player::GetMasterPlaybackStream() const { return master_; }

void Player::SetMasterPlaybackStream(boost::intrusive_ptr<AudioPlaybackStream> stream)
{
    // A running pass took its render source, duration and play list from the present master, so
    // the master changes only while stopped.
    if (state_ != kState_Stopped)
        return;
    // Disconnected before the old master is let go, so that its duration changes no longer reach
    // this player.
    masterConnection_.reset();
    master_ = std::move(stream);
    if (master_) {
        masterConnection_ = std::make_unique<MasterConnection>();
        masterConnection_->durationChanged = master_->GetStreamDurationChangedSignal().connect(
            [this](int64_t oldDuration, int64_t newDuration) { OnMasterStreamDurationChanged(oldDuration, newDuration); });
    }
}

int32_t Player::GetNumPlaybackStreams() const { return GetMasterPlaybackStream() ? 1 : 0; }

boost::intrusive_ptr<PlaybackStream> Player::GetPlaybackStream(int32_t index) const
{
    if (index != 0)
        return nullptr;
    return GetMasterPlaybackStream();
}

void Player::ChangeState(State state, bool recording)
{
    const State before = state_;
    const bool wasRunning = before == kState_Playing || before == kState_Paused;
    const bool wasRecording = recording_;
    // Both fields are set before the hooks and signals run, so these see the new state.
    state_ = state;
    recording_ = recording && state != kState_Stopped;
    // The pass ends first, so that what it recorded is handed on before the recording ends.
    if (state_ == kState_Stopped) {
        engine_->EndPass();
        scrubbing_ = false;
        retiredVideo_.clear();
    }
    // Runs only on the change from recording to not recording. If the pass goes on, PunchOut is
    // what hands over the frames still held; after EndPass there are none left.
    if (wasRecording && !recording_) {
        recordingPrepared_ = false;
        engine_->PunchOut();
        OnRecordingEnded();
    }
    // The slots may drop the last other reference to the player.
    const boost::intrusive_ptr<Player> self(this);
    if (state_ == kState_Stopped) {
        // With 0 here, a notice still queued for the ended pass no longer matches.
        pass_ = 0;
        // Stopping a stopped player still ends the engine's pass above, but raises no signal and
        // leaves the play list alone.
        if (before == kState_Stopped)
            return;
        OnPassEnded();
        // A play list belongs to one pass.
        if (const boost::intrusive_ptr<AudioPlaybackStream> master = GetMasterPlaybackStream())
            master->ClearPlayList();
        (*stopped_)(self);
        return;
    }
    // A start is announced when playing is entered from stopped or from a pending start, not on
    // the way back from a pause.
    if (state_ != kState_Playing || wasRunning)
        return;
    // Record notes the position itself and sets recordingPrepared_. A recording state set directly
    // has not done so, and takes the position here.
    if (recording_ && !recordingPrepared_)
        recordingStartPosition_ = GetPosition();
    OnPassStarting(recording_);
    (*started_)(self);
}

void Player::SetState(State state, bool recording)
{
    if (state != kState_Stopped)
        willRestart_ = false;
    ChangeState(state, recording);
}

bool Player::Start()
{
    if (state_ != kState_Stopped)
        return false;
    willRestart_ = false;
    if (!BeginPass())
        return false;
    // The started signal waits until the engine reports that the device has taken the pass.
    state_ = kState_StartPending;
    return true;
}

bool Player::Record()
{
    if (recording_)
        return false;
    recordingStartPosition_ = GetPosition();
    recordingPrepared_ = true;
    // Called before any input can be captured. If the pass is then refused, OnRecordingEnded
    // follows, so the two calls stay paired.
    OnRecordingStarting(recordingStartPosition_);
    if (state_ == kState_Stopped) {
        willRestart_ = false;
        if (!BeginPass(true)) {
            recordingPrepared_ = false;
            OnRecordingEnded();
            return false;
        }
        recording_ = true;
        state_ = kState_StartPending;
        return true;
    }
    // A punch-in: the running pass takes the input from its next period.
    recording_ = true;
    engine_->SetRecording(true);
    return true;
}

void Player::StopRecord()
{
    if (!recording_)
        return;
    recording_ = false;
    recordingPrepared_ = false;
    // The last recorded frames reach the recorder before OnRecordingEnded is called.
    engine_->PunchOut();
    // SetPlayRange held its changes back from the recording pass; the pass takes the current range
    // now.
    engine_->Timeline().range.Store(playRangeStart_, playRangeEnd_);
    OnRecordingEnded();
}

void Player::StartScrubbing() { scrubbing_ = true; }

bool Player::Pause()
{
    if (state_ != kState_Playing)
        return false;
    // Set directly, not through ChangeState, so no signal goes out. The pass stays alive and gives
    // the device no frames while it is paused.
    state_ = kState_Paused;
    engine_->SetPaused(true);
    return true;
}

bool Player::Unpause()
{
    if (state_ != kState_Paused)
        return false;
    state_ = kState_Playing;
    engine_->SetPaused(false);
    return true;
}

void Player::SetPosition(int64_t position)
{
    // A recording pass goes where the device takes it: its frames are the input's, in order.
    if (recording_ && engine_->HasPass())
        return;
    // Stored in any case, since the next BeginPass starts from it; a running pass must also be
    // told to seek.
    Playable::SetPosition(position);
    if (engine_->HasPass())
        engine_->Seek(position);
}

void Player::SetStopAtEndTime(bool stop)
{
    Playable::SetStopAtEndTime(stop);
    engine_->Timeline().stopAtEnd = stop;
}

void Player::SetInputMonitoring(bool on) { inputMonitoring_ = on; }

void Player::SetSpeed(float speed)
{
    Playable::SetSpeed(speed);
    engine_->SetSpeed(double(speed));
}

void Player::SetLooping(bool looping)
{
    if (looping == IsLooping())
        return;
    Playable::SetLooping(looping);
    engine_->Timeline().looping = looping;
    (*loopingChanged_)();
}

void Player::StopSynchronous(bool, bool)
{
    willRestart_ = false;
    ChangeState(kState_Stopped, false);
}

bool Player::StopForRestart(bool)
{
    if (state_ == kState_Stopped || recording_)
        return false;
    // Ends the pass without ChangeState: no signal is raised, and the master keeps its play list
    // for Restart to begin with.
    stateBeforeRestart_ = state_;
    state_ = kState_Stopped;
    engine_->EndPass();
    pass_ = 0;
    willRestart_ = true;
    return true;
}

void Player::Restart()
{
    if (!willRestart_)
        return;
    // Cleared first, so a refused pass is not tried again by a second call.
    willRestart_ = false;
    // The device begins the pass again; where it was driven by hand, the state comes back as it was.
    if (!BeginPass())
        return;
    ChangeState(stateBeforeRestart_, false);
}

void Player::Deactivate()
{
    willRestart_ = false;
    ChangeState(kState_Stopped, false);
}

void Player::SetPlayRange(int64_t start, int64_t end)
{
    if (start == playRangeStart_ && end == playRangeEnd_)
        return;
    playRangeStart_ = start;
    playRangeEnd_ = end;
    // A recording pass keeps the range it began with (the selection follows what was recorded).
    if (!(recording_ && engine_->HasPass())) {
        // The worker takes an end that is not above the start as no range, and a looping pass then
        // loops over the whole duration.
        engine_->Timeline().range.Store(start, end);
    }
    (*playRangeChanged_)(start, end);
}

void Player::SetPlaybackStartPosition(int64_t position) { playbackStartPosition_ = position; }

void Player::SetMultitrack(bool multitrack) { multitrack_ = multitrack; }

} // namespace zvplayer
