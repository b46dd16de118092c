// Recording into a waveform document: the document listens to its player's start and to the
// recorded blocks of the stream that plays its audio. The recording itself is the player's and the
// stream's; the test feeds the stream's input as a device would.

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/PropertyListKeys.h"
#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AudioInputSource.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ScopedManualClock.h"

namespace {

using namespace wavedoctest;
using PlayerPtr = boost::intrusive_ptr<zvplayer::Player>;

// Input sample i of channel c; the documents' own audio lies in [0, 0.5).
float Input(int c, int64_t i) { return -1.0f - float(c * 100000 + i) / 1048576.0f; }

// Recorded blocks reach the document through the main thread's queue, so a test sees their effect
// only after this has run.
void Pump() { zvcore::threads::MainThreadQueue::Get().RunUntilIdle(); }

// Reads the whole sequence and returns one channel. All channels are fetched because GetAudioData
// fills one plane for each channel it is asked for.
std::vector<float> Samples(const hbe::AudioSourceSequence& sequence, int channel)
{
    // An empty sequence has nothing to read and compares equal to an empty vector.
    if (sequence.GetDuration() == 0)
        return {};
    std::vector<std::vector<float>> planes(size_t(sequence.GetChannelCount()),
                                           std::vector<float>(size_t(sequence.GetDuration())));
    std::vector<float*> pointers;
    // The pointers lead into the planes' own buffers, so the planes must not be resized from here
    // on.
    for (auto& p : planes)
        pointers.push_back(p.data());
    EXPECT_TRUE(sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), pointers.data(), false));
    return planes[size_t(channel)];
}

// A test binds a document's player to the transport, starts recording, pushes numbered input
// frames and checks the document after each has been placed. It ends by stopping the player and
// unbinding it from the transport, so the next document starts with nothing bound.
class WaveDocumentRecording : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        // Tests below change both flags, so each test starts from these known values.
        SetFlag(app::kSection_RootPrefsData, app::kPref_Data_IncludeMetadataInMixdown, true);
        SetFlag(app::kSection_RootPrefsTransport, u"PlayStyleIsLegacy", false);
    }

    static void SetFlag(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(section, key, value, nullptr, kFile);
    }

    /// The document, active, with a player of its asset bound to the transport and an input on the
    /// player's stream.
    PlayerPtr Bind(const WaveDocumentPtr& document)
    {
        // The document has to be known to the manager before it can be made active, and active
        // before its player is bound.
        app::DocumentManager::Get().AddDocuments({document});
        app::DocumentManager::Get().SetActiveDocument(document);
        EXPECT_TRUE(document->IsActive());
        PlayerPtr player = document->GetWaveAsset()->CreatePlayer();
        // The input is in place before the transport gets the player, so a recording can start as
        // soon as Bind returns.
        AttachInput(player);
        app::Transport::Get().SetPlayer(player, nullptr);
        return player;
    }
    // A function of its own because ASSERT_TRUE needs a void return. If it fails, only this
    // function ends and Bind carries on.
    void AttachInput(const PlayerPtr& player)
    {
        auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player->GetMasterPlaybackStream().get());
        ASSERT_TRUE(stream);
        // Each player gets a new input, and input_ then refers to that one. Two channels, matching
        // the two planes that Push hands over.
        input_ = hbe::AudioInputSource::Create(Stereo48k());
        stream->SetAudioInputSource(input_);
    }
    static void Record(const PlayerPtr& player, int64_t position)
    {
        // The position is set first because recording begins wherever the player stands when it
        // starts.
        player->SetPosition(position);
        // The second argument asks for recording; with false the player only plays.
        player->SetState(zvplayer::Player::kState_Playing, true);
    }
    /// Pushes `count` input frames numbered from `first` and lets the main thread place them.
    void Push(int64_t first, int64_t count, bool pump = true)
    {
        std::vector<float> left, right;
        // Push(1000, 500) sends input frames 1000 to 1499. Input divides by 2 to the 20th, so the
        // values used here are exact floats and can be compared without a tolerance.
        for (int64_t i = 0; i < count; ++i) {
            left.push_back(Input(0, first + i));
            right.push_back(Input(1, first + i));
        }
        const float* planes[] = {left.data(), right.data()};
        // PushFrames returns false when nothing is recording, so a Push outside a recording fails
        // the test here.
        ASSERT_TRUE(input_->PushFrames(planes, count));
        // Without the pump the frames reach the stream but are not placed in the document, as when
        // a program dies before its main thread gets to them.
        if (pump)
            Pump();
    }
    // The size depends on what came before, so tests compare it with an earlier count.
    static size_t Steps(const WaveDocumentPtr& document) { return document->GetUndoer()->size(); }

    boost::intrusive_ptr<hbe::AudioInputSource> input_;
};

TEST_F(WaveDocumentRecording, ARecordingIntoAnEmptyDocumentStampsItsCreationDateOnceAtTheStart)
{
    // The date is stamped only if the document has no audio and metadata is included in mixdowns.
    // The second and third case each break one of the two conditions.
    struct Case {
        const char* what;
        int64_t frames;
        bool includeMetadata;
        bool stamped;
    };
    for (const Case& c : {Case{"empty document", 0, true, true}, Case{"metadata left out of mixdowns", 0, false, false},
                          Case{"document with audio", 4800, true, false}}) {
        SCOPED_TRACE(c.what);
        SetFlag(app::kSection_RootPrefsData, app::kPref_Data_IncludeMetadataInMixdown, c.includeMetadata);
        const WaveDocumentPtr document = NewDocument(c.frames);
        const PlayerPtr player = Bind(document);
        const boost::intrusive_ptr<hbe::XmpMetadata> xmp = document->GetWaveAsset()->GetMetadata()->GetXmpMetadata();
        zvcore::UTF16String date, time;
        // Plain playback on the same player comes first, to show that starting it is not enough.
        player->SetState(zvplayer::Player::kState_Playing, false);
        EXPECT_FALSE(xmp->GetBwfCreationDate(date, time)) << "playing stamps nothing";
        player->StopSynchronous(true, true);
        // The metadata as it stands without a stamp, kept so that the stamp can be wiped again
        // further down.
        std::string unstamped;
        xmp->GetPayload(unstamped);

        Record(player, 0);
        // Checked before any input is pushed: the start itself stamps the date, not the first
        // block.
        EXPECT_EQ(xmp->GetBwfCreationDate(date, time), c.stamped);
        if (c.stamped) {
            // The values come from the clock, so only their lengths are checked: ten characters
            // for the date and eight for the time.
            EXPECT_EQ(date.size(), 10u);
            EXPECT_EQ(time.size(), 8u);
        }
        // Blocks do not stamp it again.
        ASSERT_TRUE(xmp->Initialize(unstamped));
        // The stamp has just been wiped, so a date found after this block could only come from a
        // second stamping.
        Push(0, 480);
        EXPECT_FALSE(xmp->GetBwfCreationDate(date, time));
        player->StopSynchronous(true, true);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

TEST_F(WaveDocumentRecording, EachBlockIsOneUndoStepThatRestoresTheSelectionBeforeAndRedoSelectsIt)
{
    // Undoing the first block brings back a real selection, here 100 and 50. A bare cursor at 300
    // is not brought back; the cursor goes to 2000, where the recording began.
    struct Case {
        const char* what;
        int64_t selectionLeft, selectionLength;
        int64_t undoneLeft, undoneLength; // what undoing the first block selects
    };
    for (const Case& c : {Case{"with a selection", 100, 50, 100, 50}, Case{"without one", 300, 0, 2000, 0}}) {
        SCOPED_TRACE(c.what);
        const WaveDocumentPtr document = NewDocument(10000);
        const PlayerPtr player = Bind(document);
        document->SetTimeSelection(c.selectionLeft, c.selectionLength, app::kCTISync_Always, true);
        const size_t before = Steps(document);
        Record(player, 2000);
        // With the recording started at 2000, this block fills frames 2000 to 2999 and the next
        // one 3000 to 3499.
        Push(0, 1000);
        Push(1000, 500);
        EXPECT_EQ(Steps(document), before + 2);
        EXPECT_TRUE(player->IsRecording()) << "posting a block does not stop the recording";
        EXPECT_FALSE(document->GetRecordingCancelled());
        // The selection covers the newest block alone, not everything recorded so far.
        EXPECT_EQ(document->GetSelectionLeft(), 3000);
        EXPECT_EQ(document->GetSelectionLength(), 500);
        player->StopSynchronous(true, true);

        // Takes back the second block only, so the selection returns to the first.
        ASSERT_TRUE(document->GetUndoer()->Undo());
        EXPECT_EQ(document->GetSelectionLeft(), 2000);
        EXPECT_EQ(document->GetSelectionLength(), 1000) << "the first block, as it stood before the second";
        ASSERT_TRUE(document->GetUndoer()->Undo());
        EXPECT_EQ(document->GetSelectionLeft(), c.undoneLeft);
        EXPECT_EQ(document->GetSelectionLength(), c.undoneLength);
        // Redo selects the block it puts back, whatever was selected before.
        ASSERT_TRUE(document->GetUndoer()->Redo());
        EXPECT_EQ(document->GetSelectionLeft(), 2000);
        EXPECT_EQ(document->GetSelectionLength(), 1000);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

TEST_F(WaveDocumentRecording, UndoingAPunchInGivesTheOriginalBackSampleExact)
{
    // The four blocks of 1200 frames make 4800. Mid-file they replace frames 12000 to 16799; from
    // 46000 they run to 50800 and lengthen the file by 2800; the empty document grows from
    // nothing.
    struct Case {
        const char* what;
        int64_t frames, position;
    };
    for (const Case& c : {Case{"mid-file", 48000, 12000}, Case{"across the end", 48000, 46000}, Case{"empty", 0, 0}}) {
        SCOPED_TRACE(c.what);
        const WaveDocumentPtr document = NewDocument(c.frames);
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        const std::vector<float> original = Samples(*sequence, 1);
        const PlayerPtr player = Bind(document);
        Record(player, c.position);
        for (int i = 0; i < 4; ++i)
            Push(i * 1200, 1200);
        player->StopSynchronous(true, true);
        const std::vector<float> recorded = Samples(*sequence, 1);
        // The last recorded frame, Input(1, 4799), is about -1.09994. Document audio is not
        // negative, so a match shows that all four blocks arrived.
        ASSERT_EQ(recorded[size_t(c.position + 4799)], Input(1, 4799));

        // One undo for each block. The length must come back as well, which matters where the
        // recording ran past the end.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(document->GetUndoer()->Undo());
        EXPECT_EQ(sequence->GetDuration(), c.frames);
        EXPECT_EQ(Samples(*sequence, 1), original);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(document->GetUndoer()->Redo());
        // Redoing all four must give the same samples as the live recording did.
        EXPECT_EQ(Samples(*sequence, 1), recorded);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

TEST_F(WaveDocumentRecording, ThePlayerFollowsTheBlockUnlessThePlayStyleIsLegacy)
{
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        // Set before the player is bound and the recording starts.
        SetFlag(app::kSection_RootPrefsTransport, u"PlayStyleIsLegacy", legacy);
        const WaveDocumentPtr document = NewDocument(10000);
        const PlayerPtr player = Bind(document);
        Record(player, 1000);
        // Moves the player off the recording position, so that following the block and staying put
        // give different results.
        player->SetPosition(1234); // where the device is
        Push(0, 600);
        // The block starts at 1000 and has 600 frames, so the player goes to its end at 1600, not
        // to 1234 plus 600. In legacy style it stays at 1234.
        EXPECT_EQ(player->GetPosition(), legacy ? 1234 : 1600);
        player->StopSynchronous(true, true);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

TEST_F(WaveDocumentRecording, ABlockAfterACancelMakesNoStepAndPutsTheAudioBack)
{
    // The cancelled block lies inside the file, wholly beyond its former end, or in a document
    // that was empty before. From 9500 the first block already reaches 10500, and the second
    // starts there.
    struct Case {
        const char* what;
        int64_t frames, position;
    };
    for (const Case& c : {Case{"mid-file", 10000, 3000}, Case{"past the end", 10000, 9500}, Case{"empty", 0, 0}}) {
        SCOPED_TRACE(c.what);
        const WaveDocumentPtr document = NewDocument(c.frames);
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        const PlayerPtr player = Bind(document);
        Record(player, c.position);
        Push(0, 1000);
        // The state to return to is the one after the first block, which stays; cancelling does
        // not undo what was already placed.
        const std::vector<float> kept = Samples(*sequence, 0);
        const size_t steps = Steps(document);

        // The stream keeps recording and still accepts the next block. It is the document that
        // turns the block down.
        document->SetRecordingCancelled(true);
        Push(1000, 1000);
        EXPECT_EQ(Steps(document), steps);
        // The refused block uses up the flag, so it does not carry over to a later recording.
        EXPECT_FALSE(document->GetRecordingCancelled());
        // Comparing whole vectors also checks the length, so a block that had extended the file
        // must be cut off again.
        EXPECT_EQ(Samples(*sequence, 0), kept);
        player->StopSynchronous(true, true);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

TEST_F(WaveDocumentRecording, BindingAnotherPlayerDeactivatesTheRecordingOne)
{
    const WaveDocumentPtr document = NewDocument(10000);
    const PlayerPtr player = Bind(document);
    Record(player, 0);
    const size_t steps = Steps(document);

    // A player on an unrelated empty sequence, with no input attached.
    const PlayerPtr other = hbe::NewPlayerFactory::Create(
        boost::intrusive_ptr<hbe::AudioSequence>(hbe::AudioSourceSequence::CreateEmpty(u"other", Stereo48k())));
    app::Transport::Get().SetPlayer(other, nullptr);
    // Nobody stopped the first player; giving the transport another one did.
    EXPECT_TRUE(player->IsStopped());
    const std::vector<float> silence(500, 0.0f);
    const float* planes[] = {silence.data(), silence.data()};
    // Called directly because Push asserts success, whereas here the input has to refuse the
    // frames.
    EXPECT_FALSE(input_->PushFrames(planes, 500)) << "the pass ended: nothing records";
    // Anything still queued gets its chance to add a step before the count is checked.
    Pump();
    EXPECT_EQ(Steps(document), steps);
    app::Transport::Get().SetPlayer(nullptr, nullptr);
}

// The transport records only the active document. The other one counts as recording through its
// own flag, as a track's document does in a multitrack recording.
TEST_F(WaveDocumentRecording, AMultitrackRecordingMarksTheDocumentAsRecording)
{
    const WaveDocumentPtr document = NewDocument(1000);
    const WaveDocumentPtr active = NewDocument(1000);
    const PlayerPtr player = Bind(active);
    Record(player, 0);
    EXPECT_TRUE(active->IsRecording());
    EXPECT_FALSE(document->IsRecording());
    document->SetRecording(true);
    EXPECT_TRUE(document->IsRecording()) << "while the transport records another document";
    // The flag alone is enough to keep the document from being closed.
    EXPECT_FALSE(document->CanClose());
    document->SetRecording(false);
    EXPECT_FALSE(document->IsRecording());
    player->StopSynchronous(true, true);
    app::Transport::Get().SetPlayer(nullptr, nullptr);
}

TEST_F(WaveDocumentRecording, ADocumentBeingClosedTakesNoBlock)
{
    const WaveDocumentPtr document = NewDocument(10000);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const PlayerPtr player = Bind(document);
    Record(player, 0);
    // A recognisable selection: a block that was taken would replace it with 0 and 500.
    document->SetTimeSelection(5, 5, app::kCTISync_Always, true);
    document->SetDocumentReadyForClose();
    // The stream still accepts the frames, as Push asserts; the document must simply not react to
    // them.
    Push(0, 500);
    EXPECT_EQ(document->GetSelectionLeft(), 5);
    EXPECT_EQ(document->GetSelectionLength(), 5);
    player->StopSynchronous(true, true);
    app::Transport::Get().SetPlayer(nullptr, nullptr);
}

TEST_F(WaveDocumentRecording, TheRecoveryCopyOfARunningRecordingIsFlushedEveryFewSecondsAndAsItStops)
{
    hvtest::TempDir recovery;
    // Recovery is pointed at the folder before the document exists, so its records are written
    // there from the beginning.
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery.Path().string())));
    // Time moves only when the test advances it, so however slowly the blocks are pushed, no
    // interval runs out between them.
    zvcore::threads::ScopedManualClock clock;
    const WaveDocumentPtr document = NewDocument(48000);
    const PlayerPtr player = Bind(document);
    Record(player, 0);
    ASSERT_TRUE(document->WasLastFlushAtCurrentUndoStack()) << "the start is flushed";
    // Many blocks within the interval: one flush waits for its end instead of one per block.
    for (int block = 0; block < 20; ++block)
        Push(block * 480, 480);
    EXPECT_FALSE(document->WasLastFlushAtCurrentUndoStack());
    // Moving the clock makes the waiting flush due; the pump then lets the main thread carry it
    // out.
    clock.Advance(std::chrono::seconds(3));
    Pump();
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack()) << "flushed once the interval passed";
    // The input numbering goes on at 9600, after the twenty blocks.
    Push(20 * 480, 480);
    EXPECT_FALSE(document->WasLastFlushAtCurrentUndoStack());
    player->StopSynchronous(true, true);
    // The flush made on stopping is checked once the main thread's queue is empty, without
    // advancing the clock again.
    Pump();
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack()) << "and as the recording stops";
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    // Recovery lets go of the folder before the end of the test deletes it.
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
}

TEST_F(WaveDocumentRecording, ACrashWhileRecordingLeavesARecordThatRebuildsTheRecordedAudio)
{
    // 3 s punched into a 10 s document at 2 s, placed and flushed block by block; then 1 s more
    // reaches the recording's file only, and the program stops there.
    constexpr int64_t kRate = 48000, kStart = 2 * kRate;
    hvtest::TempDir recovery;
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery.Path().string())));
    const WaveDocumentPtr document = NewDocument(10 * kRate);
    const std::vector<float> original = Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 1);
    const PlayerPtr player = Bind(document);
    Record(player, kStart);
    for (int64_t second = 0; second < 3; ++second)
        Push(second * kRate, kRate);
    // The fourth second is pushed without pumping, so the document's audio and undo stack do not
    // have it. Only the recording's file can supply it to the rebuilt document.
    Push(3 * kRate, kRate, false);

    // The record as it lies on disk, read by the reader crash recovery uses.
    boost::intrusive_ptr<app::Document> back;
    // The folder holds other files too, so each is tried and only a record bearing this document's
    // ID is used.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(recovery.Path())) {
        const hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(entry.path().string())));
        zvcore::UTF16String id;
        if (const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
            list && list->GetValue(app::kRecoveryKey_UniqueID, id) && id == document->GetUniqueDocID().AsString()) {
            bool recording = false;
            // Starts at -1 so that a missing value cannot pass for a real start time.
            int64_t start = -1;
            EXPECT_TRUE(list->GetValue(app::kRecoveryKey_IsRecording, recording) && recording);
            EXPECT_TRUE(list->GetValue(app::kRecoveryKey_RecordingStartTime, start));
            EXPECT_EQ(start, kStart);
            // Rebuilt while the player is still recording, so nothing done on stopping can help
            // the result.
            back = app::WaveDocument::CreateFromSerialized(*list);
        }
    }
    // The cleanup comes before the assertion on the rebuilt document, so a failure there leaves
    // neither a bound player nor recovery set to a deleted folder.
    player->StopSynchronous(true, true);
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
    ASSERT_TRUE(back);

    std::vector<float> expected = original;
    // Four seconds of input replace frames 96000 to 287999. The document has 480000 frames, so its
    // length does not change.
    for (int64_t i = 0; i < 4 * kRate; ++i)
        expected[size_t(kStart + i)] = Input(1, i);
    const std::vector<float> rebuilt = Samples(*AsWave(back)->GetWaveAsset()->GetAudioSourceSequence(false), 1);
    // The sizes are compared first, so a wrong length is reported as such.
    ASSERT_EQ(rebuilt.size(), expected.size());
    EXPECT_TRUE(rebuilt == expected) << "the rebuilt audio is not the document with the 4 s recorded at 2 s";
    back->SetDocumentReadyForClose();
}

/// The document's record as it lies in the recovery folder, read by the reader crash recovery uses.
zvcore::proplist::PropList RecordOnDisk(const std::filesystem::path& folder, const WaveDocumentPtr& document)
{
    // Returns a copy of the list, because the reader that supplies it is gone when the loop moves
    // on.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(entry.path().string())));
        zvcore::UTF16String id;
        if (const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
            list && list->GetValue(app::kRecoveryKey_UniqueID, id) && id == document->GetUniqueDocID().AsString())
            return *list;
    }
    // Marks the test as failed but lets it continue with an empty list, so the caller's cleanup
    // still runs.
    ADD_FAILURE() << "no record of the document on disk";
    return {};
}

TEST_F(WaveDocumentRecording, ACrashWhileRecordingIntoOneChannelRebuildsThatChannelOnly)
{
    // A stereo document with only channel 1 selected records 1 s at 0.5 s; the input's channel 0
    // reaches the recording's file, not the document.
    constexpr int64_t kRate = 48000, kStart = kRate / 2, kLength = kRate;
    hvtest::TempDir recovery;
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery.Path().string())));
    const WaveDocumentPtr document = NewDocument(2 * kRate);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const std::vector<float> original[] = {Samples(*sequence, 0), Samples(*sequence, 1)};
    const PlayerPtr player = Bind(document);
    // Takes channel 0 out of the selection, leaving channel 1 as the only one to be recorded into.
    ASSERT_TRUE(document->SelectChannel(0, false));
    Record(player, kStart);
    Push(0, kLength);
    // The input did carry samples for channel 0, so unchanged audio shows that they were held back
    // from the document.
    ASSERT_EQ(Samples(*sequence, 0), original[0]) << "the stream recorded into a channel left out";
    // Read before the player stops, while the record still describes a running recording.
    const zvcore::proplist::PropList record = RecordOnDisk(recovery.Path(), document);
    player->StopSynchronous(true, true);
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());

    std::vector<int32_t> channels;
    EXPECT_TRUE(record.GetValue(app::kRecoveryKey_RecordingChannels, channels));
    EXPECT_EQ(channels, std::vector<int32_t>{1});

    // Each channel as rebuilt: its own samples, or the input's from the start on.
    const auto recorded = [&](int c) {
        // The input replaces frames 24000 to 71999 of the 96000, so the length stays the same and
        // both ends keep their samples.
        std::vector<float> expected = original[c];
        for (int64_t i = 0; i < kLength; ++i)
            expected[size_t(kStart + i)] = Input(c, i);
        return expected;
    };
    // The same record without its channel list. With no channels named, the recording goes into
    // all of them, so channel 0 also takes the input kept in the recording's file.
    zvcore::proplist::PropList older = record;
    older.RemoveValue(app::kRecoveryKey_RecordingChannels);
    struct Case {
        const char* what;
        // Only a reference: both lists are locals that outlive the cases.
        const zvcore::proplist::PropList& list;
        std::vector<float> expected[2];
    } cases[] = {
        {"the record as written", record, {original[0], recorded(1)}},
        {"a record naming no channels: all of them", older, {recorded(0), recorded(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a document of its own from its list, so the first result cannot affect
        // the second.
        const boost::intrusive_ptr<app::Document> back = app::WaveDocument::CreateFromSerialized(c.list);
        ASSERT_TRUE(back);
        const hbe::AudioSourceSequence& rebuilt = *AsWave(back)->GetWaveAsset()->GetAudioSourceSequence(false);
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<float> samples = Samples(rebuilt, channel);
            ASSERT_EQ(samples.size(), c.expected[channel].size()) << "channel " << channel;
            EXPECT_TRUE(samples == c.expected[channel]) << "channel " << channel << " is not as recorded";
        }
        // Every rebuilt document is made ready for closing before its pointer goes out of scope.
        back->SetDocumentReadyForClose();
    }
}

} // namespace
