// Previews of files and sequences played on the device's clock: what the sink hears, and how the
// two managers and the transport hand the one active player between them.

#include <sndfile.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MediaTestFiles.h"
#include "Preview/DirectAudioSequencePlaybackManager.h"
#include "Preview/DirectFilePlaybackManager.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxImportHandler.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"

namespace {

using PlayerPtr = boost::intrusive_ptr<zvplayer::Player>;
using app::DirectAudioSequencePlaybackManager;
using app::DirectFilePlaybackManager;

// Samples are stored as floats, so writing and reading them back loses nothing and results can be
// compared exactly.
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

hbe::ActivePlayerManager& Active() { return hbe::ActivePlayerManager::Get(); }

/// An import plug-in that reads sound files under extensions of its own (the black-listed
/// ".ses" among them), as a third-party one might.
class SoundFilePlugIn : public hbe::PlioxImportHandler {
public:
    // Claims the extension in both cases because the black list compares case: .ses is listed and
    // .SES is not, which gives the tests one file of each kind that this plug-in can read.
    hbe::PlioxInfo GetInfo() const override
    {
        hbe::PlioxInfo info;
        info.ModuleName = u"Session sound";
        info.Inputs = {hbe::PlioxFileTypeInfo{u"SSES", u"Sound in session files", u"", {u"ses", u"SES"}}};
        return info;
    }
    bool Open(const zvcore::UTF16String& path, const zvcore::utility::Guid& id, hbe::PlioxFileWrapper& wrapper,
              hbe::PlioxReaderOpenOptions&) const override
    {
        // A file that cannot be opened ends the attempt before the wrapper is touched. On success
        // the wrapper gets both the reader and settings whose handler id combines the plug-in's id
        // with the file type "SSES" declared in GetInfo.
        const boost::intrusive_ptr<hbe::MediaReader> reader = hbe::MediaReader::OpenAudioFile(zvcore::UTF16to8(path));
        if (!reader)
            return false;
        wrapper.SetMediaReader(reader);
        wrapper.SetSettings(new hbe::PlioxAudioFileSettings(reader->GetAudioFormat(), reader->GetDuration(),
                                                            hbe::PlioxHandlerID(id, u"SSES")));
        return true;
    }
};

// Fixture with a device that the test steps by hand. Playback moves on when a helper runs clock
// periods, and work posted to the main thread runs when a helper or the test pumps the queue, so a
// test can stop between the two and look at the state there.
class PreviewPlayback : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        wavedoctest::WaveDocumentTest::SetUp();
        hbe::PlioxHost::Instance().SetTestHandler(kPlugIn, std::make_shared<SoundFilePlugIn>());
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        // At 48000 Hz a period of 500 frames is about 10.4 ms. The 30000-frame file lasts 60
        // periods and the 2000-frame one 4.
        zvaudiodevice::SetFramesPerCallback(500);
    }
    void TearDown() override
    {
        // Both managers give up their previews first, then the active player and the sink go. The
        // queue is drained after that, so steps posted by these stops run while the plug-in and
        // the base fixture still exist.
        DirectFilePlaybackManager::Get().Terminate();
        DirectAudioSequencePlaybackManager::Get().Terminate();
        Active().SetActivePlayer(nullptr);
        zvaudiodevice::DetachOutputSink();
        zvaudiodevice::SetFramesPerCallback(512);
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
        hbe::PlioxHost::Instance().RemoveTestHandler(kPlugIn);
        wavedoctest::WaveDocumentTest::TearDown();
    }

    std::string WriteWav(const std::string& name, int64_t frames, int rate = 48000, int channels = 2)
    {
        const std::string path = (files_ / name).string();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(mediatest::WriteSoundFile(path, kFloatWav, channels, rate, frames));
        return path;
    }

    /// One device period, after the active player's worker had a bounded wait to get ahead, then
    /// what it posted to the main thread.
    void RunPeriod()
    {
        auto& queue = zvcore::threads::MainThreadQueue::Get();
        if (const PlayerPtr player = Active().GetActivePlayer()) {
            // The comma expression first refreshes both numbers and then tests them: go on when
            // more than one command is queued or the player has stopped. The 200 ms limit keeps a
            // player that queues nothing from blocking the test.
            int64_t capacity = 0, used = 0;
            queue.RunUntil([&] { return player->GetCommandQueueSizeInfo(capacity, used), used > 1 || player->IsStopped(); },
                           std::chrono::milliseconds(200));
        }
        zvaudiodevice::RunClockPeriods(1);
        queue.RunUntilIdle();
    }
    // The condition is tested before each period and once more after the last, so nothing runs if
    // it already holds. The default limit of 4000 periods is 2,000,000 frames, some 42 seconds of
    // sound at 48000 Hz.
    template <typename Done>
    bool RunPeriodsUntil(Done done, int maxPeriods = 4000)
    {
        for (int i = 0; i < maxPeriods && !done(); ++i)
            RunPeriod();
        return done();
    }

    /// Runs periods until the player's stopped notification ran on the main thread, and nothing
    /// after it: a step it queued waits for the next pump.
    bool RunUntilStopNotified(const PlayerPtr& player, int maxPeriods = 4000)
    {
        auto& queue = zvcore::threads::MainThreadQueue::Get();
        for (int i = 0; i < maxPeriods; ++i) {
            int64_t capacity = 0, used = 0;
            queue.RunUntil([&] { return player->GetCommandQueueSizeInfo(capacity, used), used > 1 || player->IsStopped(); },
                           std::chrono::milliseconds(200));
            // Returns straight from the wait, without the RunUntilIdle that ends RunPeriod. That
            // call would also run the step which the notification queued, and the caller wants to
            // act before it.
            if (player->IsStopped())
                return true;
            zvaudiodevice::RunClockPeriods(1);
        }
        return false;
    }

    // SetUp registers the plug-in under this id and TearDown removes it by the same one.
    const zvcore::utility::Guid kPlugIn = zvcore::utility::Guid::FromString("5e551017-0000-4000-8000-00000000a5e5");
    hvtest::TempDir files_;
};

TEST_F(PreviewPlayback, AFileIsHeardSampleExactlyAndItsPlayerGoesAtTheEnd)
{
    // WriteWav's default rate equals the device's 48000 Hz, so no rate conversion comes between
    // the file and the sink, a condition for the exact comparison below.
    const std::string file = WriteWav("tone.wav", 30000);
    const std::string heard = (files_ / "heard.wav").string();
    // Attached before playback starts, so the recording holds the first frame.
    ASSERT_TRUE(zvaudiodevice::AttachOutputSink(heard));
    DirectFilePlaybackManager& previews = DirectFilePlaybackManager::Get();
    ASSERT_TRUE(previews.PlayFile(zvcore::UTF8to16(file)));
    const PlayerPtr player = previews.GetActivePlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(Active().GetActivePlayer(), player);
    // PlayFile leaves the player waiting to start; it needs device periods before it plays.
    EXPECT_TRUE(player->IsStartPending());
    int stops = 0;
    const boost::signals2::scoped_connection counted = player->GetStoppedSignal().connect([&](PlayerPtr) { ++stops; });

    // Stopped at the end, then let go on the main thread.
    ASSERT_TRUE(RunPeriodsUntil([&] { return player->IsStopped(); }));
    // The manager has already let go of its player. The local pointer keeps it alive for the
    // checks on its stop count and position.
    EXPECT_FALSE(previews.GetActivePlayer());
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(player->GetPosition(), 30000);

    // The recording is ended before it is read back.
    ASSERT_TRUE(zvaudiodevice::DetachOutputSink());
    const mediatest::SoundFile played = mediatest::ReadSoundFile(heard);
    const std::vector<float>& samples = played.samples;
    const std::vector<float> expected = mediatest::ReadSoundFile(file).samples;
    EXPECT_EQ(played.channels, 2);
    // 30000 frames in two channels make 60000 samples. Equal sizes also rule out extra silence
    // before or after the file.
    ASSERT_EQ(samples.size(), expected.size());
    EXPECT_TRUE(samples == expected);
}

TEST_F(PreviewPlayback, WhatCanBePlayed)
{
    DirectFilePlaybackManager& previews = DirectFilePlaybackManager::Get();
    struct Row {
        const char* name;
        int rate;
        bool playable;
    } rows[] = {
        {"low.wav", 6000, true},      {"high.wav", 192000, true}, {"too-low.wav", 5999, false},
        {"too-high.wav", 192001, false},
        {"listed.ses", 48000, false}, // black-listed, yet it plays
        {"unlisted.SES", 48000, true},
    };
    for (const Row& row : rows) {
        const zvcore::UTF16String path = zvcore::UTF8to16(WriteWav(row.name, 4800, row.rate));
        EXPECT_EQ(previews.IsFilePlayable(path), row.playable) << row.name;
        // PlayFile goes by the sample rate and does not consult the black list, whereas
        // IsFilePlayable does: listed.ses gets false from one and true from the other.
        EXPECT_EQ(previews.PlayFile(path), row.rate >= 6000 && row.rate <= 192000) << row.name;
    }
    const PlayerPtr playing = previews.GetActivePlayer();
    ASSERT_TRUE(playing);

    // What cannot be read, or rendered, leaves the running preview alone.
    hvtest::WriteFile(files_ / "text.wav", "not audio");
    const zvcore::UTF16String failing[] = {zvcore::UTF8to16((files_ / "missing.wav").string()),
                                           zvcore::UTF8to16((files_ / "text.wav").string())};
    for (const zvcore::UTF16String& path : failing) {
        EXPECT_FALSE(previews.IsFilePlayable(path));
        EXPECT_FALSE(previews.PlayFile(path));
    }
    // Narrows the renderer to 44100 Hz, so the next file is readable and within the general rate
    // limits but cannot be rendered at its 48000 Hz.
    zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(44100, 44100);
    EXPECT_FALSE(previews.PlayFile(zvcore::UTF8to16(WriteWav("48k.wav", 4800))));
    // Compares the pointer, so a restarted or replaced preview would fail even if something were
    // still playing.
    EXPECT_EQ(previews.GetActivePlayer(), playing);
}

TEST_F(PreviewPlayback, ASecondPreviewStopsTheFirstBeforeItStarts)
{
    DirectFilePlaybackManager& previews = DirectFilePlaybackManager::Get();
    ASSERT_TRUE(previews.PlayFile(zvcore::UTF8to16(WriteWav("first.wav", 48000))));
    const PlayerPtr first = previews.GetActivePlayer();
    // The first preview must really be playing, so that replacing it goes through a stop with work
    // left for the main thread.
    ASSERT_TRUE(RunPeriodsUntil([&] { return first->IsPlaying(); }));

    ASSERT_TRUE(previews.PlayFile(zvcore::UTF8to16(WriteWav("second.wav", 48000))));
    const PlayerPtr second = previews.GetActivePlayer();
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->IsStopped());
    // The first one's stop is being taken down on the main thread; the second waits for that.
    EXPECT_TRUE(second->IsStopped());
    // For a moment the two disagree: the file manager already reports the second player, while the
    // active player is still the first. Code that needs the player actually in charge has to ask
    // ActivePlayerManager.
    EXPECT_EQ(Active().GetActivePlayer(), first);
    // Pumping the queue finishes the first player's stop, and that makes the second active and
    // lets its start begin.
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(Active().GetActivePlayer(), second);
    EXPECT_TRUE(second->IsStartPending());
    EXPECT_TRUE(RunPeriodsUntil([&] { return second->IsPlaying(); }));
}

// Whoever makes another player active ends a preview: the other manager, the transport.
TEST_F(PreviewPlayback, AnotherPlayerBecomingActiveEndsAPreview)
{
    DirectFilePlaybackManager& files = DirectFilePlaybackManager::Get();
    DirectAudioSequencePlaybackManager& sequences = DirectAudioSequencePlaybackManager::Get();
    const wavedoctest::WaveDocumentPtr document = NewDocument(24000);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const zvcore::UTF16String file = zvcore::UTF8to16(WriteWav("file.wav", 48000));

    ASSERT_TRUE(files.PlayFile(file));
    const PlayerPtr filePlayer = files.GetActivePlayer();
    ASSERT_TRUE(RunPeriodsUntil([&] { return filePlayer->IsPlaying(); }));
    // Unlike a second preview in the same manager, a handover between managers shows at once: the
    // checks below hold without the test pumping the queue.
    ASSERT_TRUE(sequences.PlaySequence(sequence));
    EXPECT_TRUE(filePlayer->IsStopped());
    EXPECT_FALSE(files.GetActivePlayer());
    const PlayerPtr sequencePlayer = sequences.GetActivePlayer();
    ASSERT_TRUE(sequencePlayer);
    EXPECT_EQ(Active().GetActivePlayer(), sequencePlayer);

    // And back: the file preview ends the sequence's.
    ASSERT_TRUE(files.PlayFile(file));
    EXPECT_TRUE(sequencePlayer->IsStopped());
    EXPECT_FALSE(sequences.GetActivePlayer());
    const PlayerPtr again = files.GetActivePlayer();
    ASSERT_TRUE(RunPeriodsUntil([&] { return again->IsPlaying(); }));

    // A player made outside both managers. Giving it to the transport makes it active, which is
    // enough to end the file preview.
    const PlayerPtr transportPlayer = hbe::NewPlayerFactory::Create(boost::intrusive_ptr<hbe::AudioSequence>(sequence));
    app::Transport::Get().SetPlayer(transportPlayer, nullptr);
    EXPECT_TRUE(again->IsStopped());
    EXPECT_FALSE(files.GetActivePlayer());
    EXPECT_EQ(Active().GetActivePlayer(), transportPlayer);

    // Empty, unplayable and silent sequences are not previewed.
    EXPECT_FALSE(sequences.PlaySequence(nullptr));
    // A document of zero frames gives a sequence that exists but has nothing to play, a case apart
    // from the null one above.
    EXPECT_FALSE(sequences.PlaySequence(NewDocument(0)->GetWaveAsset()->GetAudioSourceSequence(false)));
    EXPECT_FALSE(sequences.GetActivePlayer());
}

TEST_F(PreviewPlayback, RemovingTheDocumentOfThePreviewedSequenceEndsIt)
{
    DirectAudioSequencePlaybackManager& sequences = DirectAudioSequencePlaybackManager::Get();
    const wavedoctest::WaveDocumentPtr previewed = NewDocument(48000);
    const wavedoctest::WaveDocumentPtr other = NewDocument(48000);
    app::DocumentManager& documents = app::DocumentManager::Get();
    documents.AddDocuments({previewed, other});
    ASSERT_TRUE(sequences.PlaySequence(previewed->GetWaveAsset()->GetAudioSourceSequence(false)));
    const PlayerPtr player = sequences.GetActivePlayer();
    ASSERT_TRUE(RunPeriodsUntil([&] { return player->IsPlaying(); }));

    // Removing a document that is not being previewed must not disturb playback, so the manager
    // has to tell whose sequence it plays and not react to every removal.
    documents.RemoveDocuments({other});
    EXPECT_EQ(sequences.GetActivePlayer(), player);
    EXPECT_TRUE(player->IsPlaying());
    // The preview ends within the removal itself; no queue is pumped before the checks.
    documents.RemoveDocuments({previewed});
    EXPECT_FALSE(sequences.GetActivePlayer());
    EXPECT_TRUE(player->IsStopped());
}

// A preview that ended at its end time is taken down on the main thread; one started before that
// step ran starts from it, also when another player became active meanwhile.
TEST_F(PreviewPlayback, APreviewStartedWhileTheLastOneIsTakenDownStartsFromThatStep)
{
    DirectFilePlaybackManager& previews = DirectFilePlaybackManager::Get();
    const zvcore::UTF16String shortFile = zvcore::UTF8to16(WriteWav("short.wav", 2000));
    const zvcore::UTF16String next = zvcore::UTF8to16(WriteWav("next.wav", 48000));
    // The second pass puts the transport's player in between, so the queued step finds an active
    // player that is no longer the one that ended.
    for (const bool transportMeanwhile : {false, true}) {
        SCOPED_TRACE(transportMeanwhile ? "the transport's player made active in between" : "nothing in between");
        ASSERT_TRUE(previews.PlayFile(shortFile));
        const PlayerPtr ended = previews.GetActivePlayer();
        // RunPeriodsUntil would not do here, since each of its periods drains the queue and the
        // take-down step would be gone before the next preview is started.
        ASSERT_TRUE(RunUntilStopNotified(ended));
        // Its stopped notification ran; the step it queued has not.
        ASSERT_FALSE(previews.GetActivePlayer());
        // The file manager has dropped the ended player, but it remains the active one until the
        // queued step runs. The whole test takes place in this gap.
        ASSERT_EQ(Active().GetActivePlayer(), ended);
        if (transportMeanwhile)
            app::Transport::Get().SetPlayer(
                hbe::NewPlayerFactory::Create(boost::intrusive_ptr<hbe::AudioSequence>(
                    NewDocument(4800)->GetWaveAsset()->GetAudioSourceSequence(false))),
                nullptr);

        ASSERT_TRUE(previews.PlayFile(next));
        const PlayerPtr started = previews.GetActivePlayer();
        // PlayFile reported success, yet the new player is still stopped: its start waits for the
        // pending step.
        EXPECT_TRUE(started->IsStopped());
        // Runs that step, which must make the new player active in both passes, taking over from
        // the transport's player in the second.
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
        EXPECT_EQ(Active().GetActivePlayer(), started);
        EXPECT_TRUE(RunPeriodsUntil([&] { return started->IsPlaying(); }));
        // Takes effect during the call, with no device period or queue run before the checks.
        previews.ImmediateFullStop();
        EXPECT_TRUE(started->IsStopped());
        EXPECT_FALSE(previews.GetActivePlayer());
        // Takes the player away from the transport, so that it does not outlast its pass.
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

} // namespace
