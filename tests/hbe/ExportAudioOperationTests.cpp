// What an export's kind records while it runs, read on the main thread once it has ended; and the
// players of sequences.
#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/XmpMetadata.h"
#include "zvplayer/Player.h"

namespace {

using namespace asynctest;

// Writes nothing to disk: its Process only fills in the fields that a real export would record, so
// the test can follow them from the worker to the main thread.
class RecordingExport : public hbe::ExportAudioOperation {
public:
    RecordingExport() : ExportAudioOperation(u"Saving...", u"Save") {}

protected:
    void Process() override
    {
        SetFileName(u"/music/saved.wav");
        SetExportType(2);
        SetNewMediaFile(true);
        SetFormatDescription(u"WAV, 24-bit");
        SetSettings(new hbe::PlioxAudioFileSettings(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), 100,
                                                    hbe::PlioxHandlerID()));
        SetXmpMetadata(new hbe::XmpMetadata);
        SetSaveComplete(true);
    }
};

TEST(ExportAudioOperation, TellsOnTheMainThreadWhatItsKindRecordedOnItsWorker)
{
    // The calling thread has to be known as the main one before the job is queued, as the finished
    // signal is awaited by pumping this thread.
    zvcore::threads::RegisterMainThread();
    boost::intrusive_ptr<RecordingExport> save(new RecordingExport);
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings;
    // Both are declared outside the callback and start null, so the same variables serve the
    // checks before the run and those after it.
    boost::intrusive_ptr<hbe::XmpMetadata> xmp;
    // Nothing before it ran.
    EXPECT_FALSE(save->DidSaveComplete());
    EXPECT_EQ(save->GetExportType(), 0);
    // Both getters return false until Process has set an object.
    EXPECT_FALSE(save->GetSettings(settings));
    EXPECT_FALSE(save->GetXmpMetadata(xmp));

    bool ended = false;
    // Connected before the job is queued, so a quick run cannot end before anyone listens.
    ASSERT_TRUE(save->ConnectToProcessingFinishedSignal(
        [&](hbe::AsyncOperationPtr job) {
            // The cast needs no check, since the only job this handler is connected to is the
            // export made above.
            auto& done = static_cast<hbe::ExportAudioOperation&>(*job);
            EXPECT_TRUE(done.DidSaveComplete());
            EXPECT_EQ(done.GetExportType(), 2);
            EXPECT_EQ(done.GetFileName(), u"/music/saved.wav");
            EXPECT_TRUE(done.IsNewMediaFile());
            EXPECT_EQ(done.GetFormatDescription(), u"WAV, 24-bit");
            EXPECT_TRUE(done.GetSettings(settings));
            EXPECT_EQ(settings->GetSampleCount(), 100);
            EXPECT_TRUE(done.GetXmpMetadata(xmp));
            ended = true;
        },
        50));
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(save, hbe::AsyncQueueManager::kQueue_Normal));
    // The callback runs from inside this pump. It captures the test's locals by reference, so the
    // test has to wait for it before they go out of scope.
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
}

TEST(NewPlayerFactory, APlayerHoldsItsSequence)
{
    // A null sequence gives a null player.
    EXPECT_FALSE(hbe::NewPlayerFactory::Create(boost::intrusive_ptr<hbe::AudioSequence>()));
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
        hbe::AudioSourceSequence::CreateEmpty(u"s", hbe::AudioFormat::CreateDefaultAudioFormat(1, 8000));
    // Counts are compared with this starting value, not with fixed numbers, so references the
    // sequence's maker may hold do not matter.
    const int32_t before = sequence->RefCount();
    auto player = hbe::NewPlayerFactory::Create(sequence);
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->IsStopped());
    EXPECT_EQ(sequence->RefCount(), before + 2) << "the player and its stream";
    player.reset();
    // Dropping the player has to release its stream as well, or the count would stay above the
    // start.
    EXPECT_EQ(sequence->RefCount(), before);
}

TEST(NewPlayerFactory, APlayerOfASequenceSendsThatSequencesStream)
{
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
        hbe::AudioSourceSequence::CreateEmpty(u"s", hbe::AudioFormat::CreateDefaultAudioFormat(2, 8000));
    auto player = hbe::NewPlayerFactory::Create(sequence);
    ASSERT_TRUE(player);
    // The player hands out a base pointer. The dynamic cast gives null for any other kind of
    // stream, which the next check catches before the pointer is used.
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player->GetMasterPlaybackStream().get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetAudioSourceSequence(), sequence);
    // An empty list is the starting state, before any channel has been chosen.
    EXPECT_TRUE(stream->GetEnabledChannelsForRecording().empty());
    stream->SetEnabledChannelsForRecording({false, true});
    EXPECT_EQ(stream->GetEnabledChannelsForRecording(), (std::vector<bool>{false, true}));
    // The chosen channels live in the stream, so a new stream for each call would lose them.
    EXPECT_EQ(player->GetMasterPlaybackStream().get(), stream) << "the same stream every time";

    EXPECT_FALSE(zvplayer::Player::Create()->GetMasterPlaybackStream()) << "a bare player plays no stream";
}

} // namespace
