/*
 * Drives a player through its states and checks what its signals tell listeners and when. Most
 * tests set the state by hand, which needs no device; one runs a simulated device whose clock the
 * test moves, to separate what the device has played from what the main thread has been told. The
 * last one follows the lifetime of video streams that are swapped during a pass.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"

namespace {

using zvplayer::Player;

// What a listener can read from the player at the moment a pass begins; copied then, since later
// passes change the player's answers.
struct Pass {
    bool recording;
    int64_t recordingStart;
};

TEST(Player, TheStartedSignalFiresWhenAPassBegins)
{
    const boost::intrusive_ptr<Player> player = Player::Create();
    std::vector<Pass> passes;
    // Declared after the vector it fills, so it disconnects before the vector is destroyed.
    boost::signals2::scoped_connection c = player->GetStartedSignal().connect([&](boost::intrusive_ptr<Player> p) {
        passes.push_back({p->IsRecording(), p->GetRecordingStartPosition()});
    });

    player->SetPosition(700);
    player->SetState(Player::kState_StartPending, true);
    // A pending start is not yet a pass: the signal waits for the playing state.
    EXPECT_TRUE(passes.empty());
    player->SetState(Player::kState_Playing, true); // begins, recording from 700
    player->Pause();
    player->Unpause();                               // the same pass
    player->SetState(Player::kState_Playing, true); // still the same
    player->StopSynchronous(true, true);
    player->SetPosition(100);
    player->SetState(Player::kState_Playing, false); // a pass that only plays
    ASSERT_TRUE(player->StopForRestart(true));
    player->Restart(); // comes back: another pass

    // Three passes from several state changes: the recording, the one that only plays, and the
    // restart. Pausing, unpausing and setting the playing state again added none.
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_TRUE(passes[0].recording);
    EXPECT_EQ(passes[0].recordingStart, 700);
    EXPECT_FALSE(passes[1].recording);
    EXPECT_FALSE(passes[2].recording);
    // The recording start stays that of the last recording, though the later passes began after
    // the position moved to 100.
    EXPECT_EQ(player->GetRecordingStartPosition(), 700);
}

TEST(Player, ACommandAfterTheDeviceBeganSeesThePassRunningBeforeTheWorkerTellsOfIt)
{
    zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    device.sampleRate = 48000;
    zvaudiodevice::InstallDevice(&device);
    // Makes the positions easy to follow: two periods of 500 frames are sample 1000.
    zvaudiodevice::SetFramesPerCallback(500);
    const boost::intrusive_ptr<Player> player = Player::Create();
    zvaudiodevice::SetOutputCallback(player->GetOutputCallback());
    int starts = 0;
    boost::signals2::scoped_connection c =
        player->GetStartedSignal().connect([&](boost::intrusive_ptr<Player>) { ++starts; });
    player->SetPlayRange(0, 48000);
    player->SetStopAtEndTime(true);
    ASSERT_TRUE(player->Start());
    // Nothing is posted before the device begins, so pumping while the worker fills is safe.
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil(
        [&] {
            int64_t capacity = 0, used = 0;
            player->GetCommandQueueSizeInfo(capacity, used);
            // The worker fills the queue on its own thread, so the test waits until at least two
            // commands are in it before it moves the clock.
            return used >= 2;
        },
        std::chrono::seconds(20)));
    player->CatchUpWithDevice();
    EXPECT_TRUE(player->IsStartPending()) << "the device has not begun";
    // Two periods played; the worker's notice is not delivered (the main thread is not pumped).
    zvaudiodevice::RunClockPeriods(2);
    // The position already follows the device, although the notice of the start has not been
    // handled on the main thread.
    EXPECT_EQ(player->GetPosition(), 1000);
    // Brings the player's state up to what the device has done. This is where the started signal
    // fires, before the worker's own notice gets its turn.
    player->CatchUpWithDevice();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(starts, 1);
    // The notice, delivered late, changes nothing.
    player->StopSynchronous(true, true);
    // Delivers the late notice to a player that has stopped meanwhile; it must neither count a
    // second start nor set it playing again.
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(player->IsStopped());
    // The device and its settings outlive this test, so the callback and period size are put back
    // for those that follow.
    zvaudiodevice::SetOutputCallback(nullptr);
    zvaudiodevice::SetFramesPerCallback(512);
}

} // namespace

namespace {

TEST(Player, StopsLoopingAndRangesAreAnnouncedOnlyWhenTheyChange)
{
    const boost::intrusive_ptr<Player> player = Player::Create();
    std::vector<std::string> heard;
    boost::signals2::scoped_connection stopped = player->GetStoppedSignal().connect(
        [&](boost::intrusive_ptr<Player> p) { heard.push_back(p->IsStopped() ? "stopped" : "not yet"); });
    boost::signals2::scoped_connection looping =
        player->GetLoopingChangedSignal().connect([&] { heard.push_back("looping"); });
    boost::signals2::scoped_connection range = player->GetPlayRangeChangedSignal().connect(
        [&](int64_t start, int64_t end) { heard.push_back("range " + std::to_string(start) + "-" + std::to_string(end)); });

    // These three calls set what the new player already has, so the list must stay empty.
    player->StopSynchronous(true, true); // stopped already: no pass ended
    player->SetLooping(false);
    player->SetPlayRange(0, 0);
    EXPECT_TRUE(heard.empty());

    ASSERT_TRUE(player->Start());
    EXPECT_TRUE(player->IsStartPending());
    EXPECT_FALSE(player->Start()) << "once";
    player->SetState(Player::kState_Playing);
    player->SetLooping(true);
    player->SetPlayRange(10, 20);
    player->SetPlayRange(10, 20);
    player->StopSynchronous(true, true);
    // The second identical range and the switch to playing leave no entry. The order shows that
    // each change was announced as it was made.
    EXPECT_EQ(heard, (std::vector<std::string>{"looping", "range 10-20", "stopped"}));
}

/// A stream that counts itself out.
class CountedVideo : public zvplayer::VideoPlaybackStream {
public:
    // The counter belongs to the test and must outlive the stream, which writes to it again when
    // destroyed.
    explicit CountedVideo(int* alive) : alive_(alive) { ++*alive_; }

protected:
    // Protected, so a stream cannot live on the stack or be deleted from outside; it goes when its
    // last reference does.
    ~CountedVideo() override { --*alive_; }

private:
    int* alive_;
};

TEST(Player, AVideoStreamReplacedWhilePlayingLivesUntilThePassEnds)
{
    const boost::intrusive_ptr<Player> player = Player::Create();
    int alive = 0;
    boost::intrusive_ptr<zvplayer::VideoPlaybackStream> first(new CountedVideo(&alive));
    player->SetVideoPlaybackStream(first);
    EXPECT_EQ(player->PeekVideoPlaybackStream(), first.get());
    // The refused stream has no other owner and is gone after the call, which is why the count
    // further down is 2 and not 3.
    EXPECT_FALSE(player->RemovePlaybackStream(new CountedVideo(&alive))) << "not the player's";
    player->SetState(Player::kState_Playing);
    const zvplayer::VideoPlaybackStream* seen = first.get();
    player->SetVideoPlaybackStream(new CountedVideo(&alive));
    // Drops the test's own reference, so that from here on only the player keeps the replaced
    // stream alive.
    first.reset();
    EXPECT_EQ(alive, 2) << "a pass may still read the replaced one";
    EXPECT_NE(player->PeekVideoPlaybackStream(), seen);
    player->StopSynchronous(true, true);
    // Stopping ends the pass and releases the replaced stream; the current one stays with the
    // player.
    EXPECT_EQ(alive, 1);
    EXPECT_TRUE(player->RemovePlaybackStream(player->GetVideoPlaybackStream()));
    // Removing the current stream frees it at once, as no pass is running.
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(player->PeekVideoPlaybackStream(), nullptr);
}

} // namespace
