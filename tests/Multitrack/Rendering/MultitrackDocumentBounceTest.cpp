// Bounces of a session into new files and the mixdown operations: their ranges, sequences,
// formats and flags, the file a bounce writes against the mixer's own mix, and the player left
// alone by commands that start nothing.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "AsyncTestOperations.h"
#include "MediaTestFiles.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvplayer/Player.h"

namespace {

using namespace sessiontest;
using asynctest::PumpUntil;
using BouncePtr = app::MultitrackDocument::BouncePtr;
using Planes = std::vector<std::vector<float>>;
namespace fs = std::filesystem;

// Bounces and mixdowns of one small session are run here and checked against ranges, flags and
// samples worked out from its clip positions. The session's bounce commands return a queued
// operation, or null when there is nothing to start, and the tests pump until it ends before they
// read its status, range and file. The mixdown operations are mostly just built and inspected.
// Input monitoring, the transport and the document manager are shared between tests, so the player
// test undoes its changes, while teardown drains the async queue before the session closes.
constexpr int64_t kSecond = 48000;

boost::intrusive_ptr<hbe::AudioSourceSequence> Dc(int64_t length)
{
    // A constant level makes the mixed value predictable at whatever frame of the clip a test
    // looks at.
    return rendertest::Generated(2, length, 48000, [](int, int64_t) { return 0.25f; });
}

boost::intrusive_ptr<hbe::AudioSourceSequence> Sine(int64_t length)
{
    return rendertest::Generated(2, length, 48000, [](int, int64_t i) {
        // At 48000 Hz a 1000 Hz sine repeats after 48 samples, so one second holds 1000 whole
        // periods, with a peak of 0.5.
        return float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0));
    });
}

std::string PathOf(const BouncePtr& bounce) { return zvcore::UTF16to8(bounce->GetRenderedFile()->GetVirtualFilename()); }

/// Two stereo clip tracks: a bus hears `a` (clip [1 s, 2 s) of DC), the master hears `b` (a sine
/// over [3 s, 4 s)).
class MultitrackDocumentBounce : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session lasts five seconds but its last clip ends at four, which lets the tests tell
        // the extent of the content from the duration of the session.
        session = NewSession(5 * kSecond);
        sequence = session->GetMultitrackSequence();
        a = AddTrack(session);
        b = AddTrack(session);
        // The bus has one channel while the sequence mixes in two; the format checks on the
        // mixdown operations depend on that difference.
        bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), u"Bus");
        ASSERT_TRUE(sequence->InsertBusTrack(bus, 1000, false));
        // Just `a` is rerouted. `b` keeps the output it was given on creation, which is the
        // master.
        ASSERT_TRUE(sequence->AssignAudioOutput(a, bus->GetID(), false, true));
        clipA = AddClip(session, a, kSecond, 2 * kSecond, Dc(kSecond));
        clipB = AddClip(session, b, 3 * kSecond, 4 * kSecond, Sine(kSecond));
    }
    void TearDown() override
    {
        // Operations and the main-queue work they leave behind refer to the session, so both
        // queues are drained before it closes.
        EXPECT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        asynctest::MainQueue().RunUntilIdle();
        session->SetDocumentReadyForClose();
    }

    void SelectTrack(const boost::intrusive_ptr<hbe::Track>& track)
    {
        session->GetTrackSelectionManager()->SelectItem(track, true);
    }
    /// Runs the bounce to its end; false when it did not complete.
    static bool Finish(const BouncePtr& bounce)
    {
        // Statuses from Completed upwards count as ended, so a cancelled or failed bounce stops
        // the wait at once and the second comparison then turns it into false. A null bounce gives
        // false without pumping.
        return bounce && PumpUntil([&] { return bounce->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }) &&
               bounce->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    }

    SessionPtr session;
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    TrackPtr a, b;
    boost::intrusive_ptr<hbe::BusTrack> bus;
    ClipPtr clipA, clipB;
};

TEST_F(MultitrackDocumentBounce, EachCommandRendersItsRangeWithItsMasterMixFlag)
{
    // The commands are stored as functions because they act on the current selection, which must
    // be set immediately before the bounce and not while the table is built.
    struct Case {
        const char* what;
        std::function<BouncePtr()> run;
        int64_t start, end;
        bool masterMix;
    };
    const auto master = sequence->GetAudioTrackGroup()->GetMasterTrack();
    // The master's range runs from the earliest clip start to the last clip end, 1 s to 4 s, and
    // so includes the gap between 2 s and 3 s. The bus hears `a` alone and stops at 2 s.
    const std::vector<Case> cases = {
        // No time selection: a bus renders the extent of what reaches it.
        {"bus", [&] { SelectTrack(bus); return session->BounceSelectedTrackToNewTrack(); }, kSecond, 2 * kSecond, false},
        {"master", [&] { SelectTrack(master); return session->BounceSelectedTrackToNewTrack(); }, kSecond, 4 * kSecond, true},
        // A clip track ignores the time selection.
        {"clip track",
         [&] {
             // The selection covers frames 0 to 100, far from clipB, so a bounce that honoured it
             // would show a start of 0 instead of 144000.
             session->SetTimeSelection(0, 100, app::kCTISync_None, false);
             SelectTrack(b);
             return session->BounceSelectedTrackToNewTrack();
         },
         3 * kSecond, 4 * kSecond, false},
        {"time selection",
         [&] {
             // The second argument is a length, not an end: start 24000 plus length 48000 gives
             // the expected end of 72000.
             session->SetTimeSelection(kSecond / 2, kSecond, app::kCTISync_None, false);
             return session->BounceToNewTrackTimeSelectionRange();
         },
         kSecond / 2, kSecond / 2 + kSecond, true},
        {"clips in range",
         [&] {
             // clipA begins at 48000, later than the selection's start at 24000. The bounce still
             // covers the whole selection, so the lead-in before the clip belongs to it.
             session->SetTimeSelection(kSecond / 2, kSecond, app::kCTISync_None, false);
             session->GetClipSelectionManager()->SelectItem(clipA, true);
             return session->BounceToNewTrackSelectedClipsInRange();
         },
         kSecond / 2, kSecond / 2 + kSecond, true},
        {"clips only",
         [&] {
             // No time selection is set here, so the range comes from the two clips: the start of
             // clipA at 1 s and the end of clipB at 4 s.
             session->GetClipSelectionManager()->ReplaceSelection({clipA, clipB}, true);
             return session->BounceToNewTrackSelectedClipsOnly();
         },
         kSecond, 4 * kSecond, true},
    };
    std::set<std::string> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BouncePtr bounce = c.run();
        // The checks below read the rendered file through the operation, so a bounce that did not
        // complete ends the test here.
        ASSERT_TRUE(Finish(bounce));
        EXPECT_EQ(bounce->GetClipStartTime(), c.start);
        EXPECT_EQ(bounce->GetClipEndTime(), c.end);
        EXPECT_EQ(bounce->GetMasterMix(), c.masterMix);
        const std::string path = PathOf(bounce);
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(zvcore::UTF16to8(session->GetBouncedFilesDir().FullPath())));
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test.
        EXPECT_EQ(fs::path(path).filename().string().rfind("Bounce", 0), 0u) << path;
        EXPECT_TRUE(fs::exists(path)) << "kept once the bounce completed";
        EXPECT_TRUE(files.insert(path).second) << "every bounce gets a file of its own";
        // A selection of length zero counts as none. Time and clip selections are cleared so that
        // the next case does not inherit them.
        session->SetTimeSelection(0, 0, app::kCTISync_None, false);
        session->GetClipSelectionManager()->DeselectAll();
    }
}

TEST_F(MultitrackDocumentBounce, TheMasterOfAnEmptySessionRendersNothing)
{
    // The session has a duration of one second but no clips, so it is the missing content, not a
    // zero length, that leaves the master nothing to render.
    const SessionPtr empty = NewSession(kSecond, u"Empty.hvsx");
    empty->GetTrackSelectionManager()->SelectItem(empty->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack(), true);
    const int tracks = empty->GetMultitrackSequence()->GetAudioTrackGroup()->GetNumTracks();
    const size_t entries = empty->GetUndoer()->size();
    // Nothing to render: no operation, no file, no track and no entry.
    EXPECT_FALSE(empty->BounceSelectedTrackToNewTrack());
    // Waiting for the queue first gives a bounce started by mistake the time to add its track or
    // undo entry before the counts are compared.
    EXPECT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(empty->GetMultitrackSequence()->GetAudioTrackGroup()->GetNumTracks(), tracks);
    EXPECT_EQ(empty->GetUndoer()->size(), entries);
    // Teardown closes just the fixture's session, so this one is closed here.
    empty->SetDocumentReadyForClose();
}

TEST_F(MultitrackDocumentBounce, AMasterBounceWritesTheMixersOwnMix)
{
    // A float file stores the mixer's samples without rounding them to integers, which the exact
    // comparison below needs.
    session->SetBitDepth(pliox::kAudioSampleType_32BitFloat);
    // Start 24000 and length 192000 cover 0.5 s to 4.5 s, so both clips lie wholly inside. The
    // reference mix below takes the same start and length.
    session->SetTimeSelection(kSecond / 2, 4 * kSecond, app::kCTISync_None, false);
    // Both tracks to the master: the DC and the sine at the centre.
    ASSERT_TRUE(sequence->AssignAudioOutput(a, sequence->GetAudioTrackGroup()->GetMasterTrack()->GetID(), false, true));
    const BouncePtr bounce = session->BounceToNewTrackTimeSelectionRange();
    ASSERT_TRUE(Finish(bounce));

    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> mix(
        new hbe::MultitrackMixdownOperation(u"", u"", sequence, kSecond / 2, 4 * kSecond, false));
    ASSERT_TRUE(rendertest::RunQueued(mix));
    hbe::AudioSelection audio;
    mix->GetAudioData(audio);
    ASSERT_EQ(audio.size(), 2u);

    const mediatest::SoundFile read = mediatest::ReadSoundFile(PathOf(bounce));
    // Frame 0 of the file is session frame 24000. The frame 48000 read at the end is therefore
    // session frame 72000, in the middle of clipA.
    const Planes file = read.Planes();
    EXPECT_EQ(read.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    ASSERT_EQ(file.size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<float> expected = rendertest::Samples(audio.at(c));
        // Equal lengths are required first because the loop indexes both buffers with one counter.
        ASSERT_EQ(file[c].size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(file[c][i], expected[i]) << "channel " << c << " frame " << i;
    }
    // Not silence: both clips are in it.
    EXPECT_NEAR(file[0][size_t(kSecond)], 0.25f, 1e-6);
}

TEST_F(MultitrackDocumentBounce, MixdownOperationsTakeTheirRangeAndFormat)
{
    const auto callback = [](boost::intrusive_ptr<app::WaveDocument>) {};
    // The master: the whole session is the valid content; a time selection needs one.
    auto master = session->CreateMixdownMasterOperation(callback, false, false, app::kExportMixdownStyle_EntireSession);
    ASSERT_TRUE(master);
    // The entire session means frame 0 up to the end of the last clip, 192000, and not the
    // session's duration of 240000.
    EXPECT_EQ(master->GetStart(), 0);
    EXPECT_EQ(master->GetLength(), 4 * kSecond);
    EXPECT_TRUE(master->GetWholeContent());
    EXPECT_FALSE(session->CreateMixdownMasterOperation(callback, false, false, app::kExportMixdownStyle_TimeSelection));
    EXPECT_FALSE(session->CreateMixdownMasterOperation(callback, false, false, app::ExportMixdownStyle(7)));
    // Selecting clipB narrows the range to that clip: start 144000, length 48000.
    session->GetClipSelectionManager()->SelectItem(clipB, true);
    master = session->CreateMixdownMasterOperation(callback, false, false, app::kExportMixdownStyle_SelectedClips);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->GetStart(), 3 * kSecond);
    EXPECT_EQ(master->GetLength(), kSecond);

    // A track without a time selection mixes the whole duration from the selection start.
    session->SetPlayPosition(kSecond, true);
    const auto track = session->CreateMixdownTrackOperation(a, callback, false, false, app::kExportMixdownStyle_TimeSelection);
    ASSERT_TRUE(track);
    // The start comes from the play position, while the length stays the full duration of 240000.
    // The range therefore ends at 288000, past the end of the session, and is not shortened to
    // fit.
    EXPECT_EQ(track->GetStart(), kSecond);
    EXPECT_EQ(track->GetLength(), 5 * kSecond);
    EXPECT_FALSE(track->GetWholeContent());
    // A bus's operation renders in the bus's own format (mono here); a clip track's in the sequence's.
    const auto busMix = session->CreateMixdownTrackOperation(bus, callback, false, false, app::kExportMixdownStyle_EntireSession);
    ASSERT_TRUE(busMix);
    EXPECT_EQ(busMix->GetAudioFormat().GetChannelCount(), 1);
    EXPECT_EQ(track->GetAudioFormat().GetChannelCount(), 2);

    // The mixes end in the session's completion, which hands the callback its result.
    int heard = 0;
    // The callback holds a reference to the local counter and may arrive after the mix has ended,
    // so the test pumps until it is heard.
    const auto counted = session->CreateMixdownMasterOperation([&](boost::intrusive_ptr<app::WaveDocument>) { ++heard; },
                                                               false, false, app::kExportMixdownStyle_EntireSession);
    ASSERT_TRUE(rendertest::RunQueued(counted));
    EXPECT_TRUE(PumpUntil([&] { return heard == 1; }));
}

TEST_F(MultitrackDocumentBounce, NothingToMixGivesNoOperation)
{
    const auto callback = [](boost::intrusive_ptr<app::WaveDocument>) {};
    EXPECT_TRUE(session->CanMixdownAllToNewFile());
    // The only clip left sits on a track that reaches nothing.
    sequence->RemoveAudioClip(clipB, b);
    // An output ID of -1 disconnects the bus. clipA still feeds it through `a`, but that path no
    // longer reaches the master, and `b`, which does, is now empty.
    ASSERT_TRUE(sequence->AssignAudioOutput(bus, -1, false, true));
    EXPECT_FALSE(session->CanMixdownAllToNewFile());
    EXPECT_FALSE(session->CreateMixdownMasterOperation(callback, false, false, app::kExportMixdownStyle_EntireSession));
}

TEST_F(MultitrackDocumentBounce, ACommandThatStartsNothingLeavesThePlayerAlone)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    app::Transport& transport = app::Transport::Get();
    const boost::intrusive_ptr<zvplayer::Player> player = session->GetAsset()->CreatePlayer();
    // The active document plays through the transport's player, monitoring its input.
    const auto activate = [&](const SessionPtr& document) {
        // Monitoring is switched on last, so that a later reading of off can be put down to the
        // command under test. Running this again before a command restores the same starting
        // state.
        manager.SetActiveDocument(document);
        transport.SetPlayer(player, nullptr);
        player->SetInputMonitoring(true);
    };
    const SessionPtr empty = NewSession(0, u"Nothing.hvsx");
    manager.AddDocuments({session, empty});

    activate(session);
    // A track bounce needs a single selected track, so two give null even though both hold clips.
    session->GetTrackSelectionManager()->ReplaceSelection({a, b}, true);
    EXPECT_FALSE(session->BounceSelectedTrackToNewTrack()) << "two tracks selected";
    EXPECT_TRUE(player->IsInputMonitoring());
    activate(empty);
    EXPECT_FALSE(empty->CreateMixdownMasterOperation({}, false, false, app::kExportMixdownStyle_EntireSession));
    EXPECT_TRUE(player->IsInputMonitoring());

    // One that starts switches monitoring off for the render and back on after it.
    activate(session);
    SelectTrack(b);
    const BouncePtr bounce = session->BounceSelectedTrackToNewTrack();
    ASSERT_TRUE(bounce);
    // Checked before anything is pumped: monitoring must already be off when the command returns,
    // not at some point during the render.
    EXPECT_FALSE(player->IsInputMonitoring());
    ASSERT_TRUE(Finish(bounce));
    // Monitoring may come back a little after the status reports completion, hence a wait of its
    // own.
    EXPECT_TRUE(PumpUntil([&] { return player->IsInputMonitoring(); }));

    // The manager and transport outlive the test, so the documents and the player are taken out of
    // them again. Teardown closes `session`, but not `empty`.
    manager.RemoveDocument(empty);
    manager.RemoveDocument(session);
    empty->SetDocumentReadyForClose();
    transport.SetPlayer(nullptr, nullptr);
}

TEST_F(MultitrackDocumentBounce, ClosingTheSessionDuringABounceCancelsItAndKeepsNothing)
{
    // Long enough to be running when the session closes.
    AddClip(session, b, 5 * kSecond, 600 * kSecond, Sine(595 * kSecond));
    // The master's range follows its content, so the added clip stretches the bounce from 1 s to
    // 600 s, almost ten minutes of audio.
    SelectTrack(sequence->GetAudioTrackGroup()->GetMasterTrack());
    const BouncePtr bounce = session->BounceSelectedTrackToNewTrack();
    ASSERT_TRUE(bounce);
    // Its file is made once it runs; under load that can be after the status says so.
    ASSERT_TRUE(PumpUntil([&] {
        return bounce->GetOperationStatus() == hbe::kAsyncOperationStatus_Running && bounce->GetRenderedFile();
    }));
    // The path and folder are read while the session is open and the file exists, because both are
    // needed after the close has discarded them.
    const std::string path = PathOf(bounce);
    const fs::path folder = zvcore::UTF16to8(session->GetBouncedFilesDir().FullPath());
    session->SetDocumentReadyForClose();
    // The wait accepts whatever way the bounce ends. The next check then insists on cancellation,
    // so a render that managed to finish would fail the test.
    ASSERT_TRUE(PumpUntil([&] { return bounce->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
    EXPECT_EQ(bounce->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(fs::path(path).parent_path(), folder);
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(path); })) << "the file goes with the operation";
}

} // namespace
