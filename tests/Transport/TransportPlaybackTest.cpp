/*
 * Drives the transport with a test player that has no device behind it and checks signals, state
 * word, position and play range after the calls. Play only leaves a start pending; DeviceStarts
 * then moves the player to playing, so a test can look at the state between the two. Preferences
 * steer much of the behaviour and are written before the call that depends on them. Tables run one
 * body over many rows, and the skip-selection tests add a document with an effects rack and a
 * longer player.
 */
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "TransportTestSupport.h"
#include "Transport/SystemAwake.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using namespace transporttest;
using app::Transport;
using zvplayer::Player;

/// The order of the transport's notifications.
struct Journal {
    std::vector<std::string> events;
    // The slots capture this, so a Journal must stay where it was built; the scoped connections
    // cut them when it goes out of scope.
    std::vector<boost::signals2::scoped_connection> connections;
    explicit Journal(Transport& t)
    {
        connections.emplace_back(t.ConnectPlayRangeChanged([this] { Add("range"); }));
        connections.emplace_back(t.ConnectTransportPreStarted([this] { Add("pre"); }));
        connections.emplace_back(t.ConnectTransportPostStarted([this] { Add("post"); }));
        connections.emplace_back(t.ConnectTransportStopped([this] { Add("stopped"); }));
        connections.emplace_back(t.ConnectReturnedToSTI([this] { Add("sti"); }));
    }
    // Repeats of the range signal say nothing more.
    void Add(const std::string& event)
    {
        // Only neighbouring repeats are dropped: range, range, pre is kept as range, pre, but a
        // range after pre is added again.
        if (event == "range" && !events.empty() && events.back() == "range")
            return;
        events.push_back(event);
    }
};

class TransportPlayback : public TransportFixture {
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        T().SetPlayer(player_, nullptr);
    }
    void TearDown() override
    {
        T().SetPlayer(nullptr, nullptr);
        TransportFixture::TearDown();
    }
    /// The device begins the pass Play asked for.
    void DeviceStarts() { player_->SetState(Player::kState_Playing); }

    boost::intrusive_ptr<TestPlayer> player_ = TestPlayer::Create(48000, 48000.0);
};

TEST_F(TransportPlayback, PlayFromStoppedWhilePlayingAndPaused)
{
    Journal journal(T());
    player_->SetPosition(1000);
    ASSERT_TRUE(T().Play());
    EXPECT_EQ(journal.events, (std::vector<std::string>{"range", "pre", "post"}));
    EXPECT_EQ(T().GetStartTime(), 1000);
    EXPECT_TRUE(player_->IsStartPending());
    EXPECT_TRUE(player_->GetStopAtEndTime());
    EXPECT_TRUE(player_->CanPunchIn());
    EXPECT_EQ(T().GetState().Get(), 0x1072u) << "the word waits for the player";
    DeviceStarts();
    // 0x1072 | 0x0085 is 0x10F7, and without the 0x1000 bit that is 0x00F7.
    EXPECT_EQ(T().GetState().Get(), 0x00F7u) << "0x0085 added, skip selection off";

    journal.events.clear();
    // Stands in for progress since the start; the second Play goes back to the start time 1000 and
    // sends no signals.
    player_->SetPosition(9000);
    EXPECT_TRUE(T().Play());
    EXPECT_EQ(player_->GetPosition(), 1000) << "pressed while playing: back to the start time";
    EXPECT_TRUE(journal.events.empty());

    ASSERT_TRUE(T().Pause());
    EXPECT_TRUE(T().GetState().Has(Transport::kTransportState_Paused));
    EXPECT_FALSE(T().Pause()) << "paused already";
    EXPECT_TRUE(T().Play());
    EXPECT_FALSE(player_->IsPaused());
    EXPECT_FALSE(T().GetState().Has(Transport::kTransportState_Paused));
    EXPECT_FALSE(T().Unpause()) << "not paused";
}

TEST_F(TransportPlayback, PlayOnceOnALoopingPlayerKeepsThePreference)
{
    SetBool(app::kSection_RootPrefsTransport, u"IsLooping", true);
    // Taking the player off and setting it again makes the transport apply the stored preference
    // to it.
    T().SetPlayer(nullptr, nullptr);
    T().SetPlayer(player_, nullptr);
    ASSERT_TRUE(player_->IsLooping());
    ASSERT_TRUE(T().Play(true));
    EXPECT_FALSE(player_->IsLooping());
    EXPECT_TRUE(GetBool(app::kSection_RootPrefsTransport, u"IsLooping", false)) << "one pass is no choice";
    DeviceStarts();
    EXPECT_FALSE(T().GetState().HasAny(Transport::kTransportState_Looping | Transport::kTransportState_LoopEnabled));
    // The end of the single pass gives the player its looping back and sets both loop bits again,
    // while the preference has stayed true throughout.
    player_->StopSynchronous(true, true);
    EXPECT_TRUE(player_->IsLooping());
    EXPECT_TRUE(T().GetState().Has(Transport::kTransportState_Looping | Transport::kTransportState_LoopEnabled));
    EXPECT_TRUE(GetBool(app::kSection_RootPrefsTransport, u"IsLooping", false));

    player_->SetLooping(false); // the user's own change is stored
    EXPECT_FALSE(GetBool(app::kSection_RootPrefsTransport, u"IsLooping", true));
    EXPECT_FALSE(T().GetState().Has(Transport::kTransportState_Looping));
}

TEST_F(TransportPlayback, PauseAndSuspendOfARecordingPlayer)
{
    player_->SetState(Player::kState_Playing, true);
    ASSERT_TRUE(T().Pause());
    EXPECT_TRUE(T().Pause()) << "a recording player pauses again";
    EXPECT_TRUE(T().Unpause());

    // Suspend turns input monitoring off as well as pausing, and Unsuspend has to bring back both.
    player_->SetInputMonitoring(true);
    EXPECT_TRUE(T().Suspend());
    EXPECT_FALSE(player_->IsInputMonitoring());
    EXPECT_TRUE(T().GetState().Has(Transport::kTransportState_Paused));
    EXPECT_TRUE(T().Unsuspend());
    EXPECT_TRUE(player_->IsInputMonitoring());
    EXPECT_FALSE(T().GetState().Has(Transport::kTransportState_Paused));
}

TEST_F(TransportPlayback, StopTable)
{
    // In legacy style the first stop goes back to the start, 1000, unless it is a stop for
    // recording. With ReturnOnSecondStop as well, the first stop stays at 3000 and keeps the
    // StopEnabled bit; the second returns to 1000 and sends the returned signal.
    // ReturnOnSecondStop without legacy style changes nothing.
    struct Row {
        bool legacy;
        bool returnOnSecondStop;
        bool forRecording;
        int64_t positionAfterFirst;
        bool stopBitKept;
        int64_t positionAfterSecond;
        bool returned;
    };
    // Played from 1000, stopped at 3000.
    const Row rows[] = {
        {false, false, false, 3000, false, 3000, false},
        {true, false, false, 1000, false, 1000, false},
        {true, false, true, 3000, false, 3000, false}, // a stop for recording stays
        {true, true, false, 3000, true, 1000, true},
        {false, true, false, 3000, false, 3000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.legacy << row.returnOnSecondStop << row.forRecording);
        SetBool(app::kSection_RootPrefsTransport, u"PlayStyleIsLegacy", row.legacy);
        SetBool(app::kSection_RootPrefsTransport, u"ReturnOnSecondStop", row.returnOnSecondStop);
        player_->SetPosition(1000);
        ASSERT_TRUE(T().Play());
        DeviceStarts();
        player_->SetPosition(3000);
        // Made after Play, so that it holds the events of the stops alone.
        Journal journal(T());
        EXPECT_TRUE(row.forRecording ? T().StopForRecording() : T().Stop());
        EXPECT_EQ(journal.events, std::vector<std::string>{"stopped"}) << "before Stop returned";
        EXPECT_EQ(player_->GetPosition(), row.positionAfterFirst);
        EXPECT_EQ(T().GetState().Has(Transport::kTransportState_StopEnabled), row.stopBitKept);
        EXPECT_FALSE(T().GetState().Has(Transport::kTransportState_Playing));
        EXPECT_TRUE(T().Stop());
        EXPECT_EQ(player_->GetPosition(), row.positionAfterSecond);
        // The direct return in legacy style sends no such signal; only the return on the second
        // stop does.
        EXPECT_EQ(journal.events.back() == "sti", row.returned);
        EXPECT_FALSE(T().GetState().Has(Transport::kTransportState_StopEnabled));
    }
    EXPECT_EQ(app::GetThreadExecutionState(), app::kExecutionState_Continuous);
}

TEST_F(TransportPlayback, StopIsRefusedUnlessOursIsTheActivePlayer)
{
    ASSERT_TRUE(T().Play());
    DeviceStarts();
    const auto other = TestPlayer::Create();
    // Changing the active player stops the old one, so Stop finds that the transport's player is
    // no longer the active one and answers false.
    hbe::ActivePlayerManager::Get().SetActivePlayer(other); // stops ours
    EXPECT_FALSE(T().Stop());
    hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
}

TEST_F(TransportPlayback, PlayRangeTable)
{
    struct Row {
        const char* what;
        // S and L are the start and length of the selection and P is the position before the
        // update. The selection ends at S + L, which is 2000 in the rows that have one.
        int64_t S, L, P;
        float speed;
        bool looping, regions, forRecording, multitrack, onlySelected;
        // The range and position expected after the update. A position of 1500 lies inside 1000 to
        // 2000 and plays just that, while 5000 lies outside and plays 0 to 48000.
        int64_t start, end, position;
    };
    const int64_t D = 48000;
    const Row rows[] = {
        {"forward at the end wraps to 0", 0, 0, D, 1.0f, false, false, false, false, true, 0, D, 0},
        {"backward before 0 wraps to D", 0, 0, -5, -1.0f, false, false, false, false, true, 0, D, D},
        {"looping, outside the selection jumps to S", 1000, 1000, 5000, 1, true, false, false, false, true, 1000, 2000, 1000},
        {"looping with play-list regions stays", 1000, 1000, 5000, 1, true, true, false, false, true, 1000, 2000, 5000},
        {"looping without a selection", 0, 0, 5000, 1, true, false, false, false, true, 0, D, 5000},
        {"no selection", 0, 0, 100, 1, false, false, false, false, true, 0, D, 100},
        {"inside the selection", 1000, 1000, 1500, 1, false, false, false, false, true, 1000, 2000, 1500},
        {"outside plays to the end", 1000, 1000, 5000, 1, false, false, false, false, true, 0, D, 5000},
        {"whole file when not only the selection", 1000, 1000, 1500, 1, false, false, false, false, false, 0, D, 1500},
        {"waveform recording into a selection ends at E", 1000, 1000, 500, 1, false, false, true, false, true, 0, 2000, 500},
        {"multitrack recording runs to D", 1000, 1000, 1500, 1, false, false, true, true, true, 0, D, 1500},
    };
    const auto session = hbe::MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 48000);
    session->SetDuration(D);
    for (const Row& row : rows) {
        SetBool(app::kSection_RootPrefsTransport, u"PlayOnlySelectedRegion", row.onlySelected);
        // A new player for each row, so that speed, looping and play list do not carry over.
        const auto player = TestPlayer::Create(D, 48000.0);
        // The session stream is what makes the player count as multitrack: the same selection ends
        // a waveform recording at 2000 but lets a session recording run to 48000.
        if (row.multitrack)
            player->SetMasterPlaybackStream(new hbe::MultitrackSequencePlaybackStream(session));
        T().SetPlayer(player, nullptr);
        player->SetLooping(row.looping);
        if (row.regions)
            player->SetPlayListData(zvplayer::PlayListData{{{0, 0, 10, 1, -1, 0, 0}}});
        player->SetSpeed(row.speed);
        player->SetPosition(row.P);
        T().SetSelectionRange(row.S, row.L, false);
        T().UpdatePlayRange(true, row.forRecording);
        int64_t start = -1, end = -1;
        player->GetPlayRange(start, end);
        EXPECT_EQ(start, row.start) << row.what;
        EXPECT_EQ(end, row.end) << row.what;
        EXPECT_EQ(player->GetPosition(), row.position) << row.what;
        // The update may change the play range and the position but must leave the selection as it
        // was set.
        EXPECT_EQ(player->GetSelectionStart(), row.S) << row.what;
        EXPECT_EQ(player->GetSelectionEnd(), row.S + row.L) << row.what;
        T().SetPlayer(nullptr, nullptr);
    }
}

TEST_F(TransportPlayback, SelectionChangesFollowAPlayingPlayer)
{
    int ranges = 0;
    boost::signals2::scoped_connection c = T().ConnectPlayRangeChanged([&] { ++ranges; });
    T().SetSelectionRange(100, 200, true);
    EXPECT_EQ(T().GetStartTime(), 100);
    EXPECT_EQ(player_->GetStartTime(), 100);
    EXPECT_GE(ranges, 1);
    int64_t start = -1, end = -1;
    player_->GetPlayRange(start, end);
    EXPECT_EQ(end, 0) << "a stopped player's range is left for Play";

    // 150 lies in both the first selection, 100 to 300, and the next one, 120 to 220, so playback
    // is inside the selection before and after the change.
    player_->SetPosition(150);
    ASSERT_TRUE(T().Play());
    DeviceStarts();
    T().SetSelectionRange(120, 100, false);
    player_->GetPlayRange(start, end);
    EXPECT_EQ(start, 120);
    EXPECT_EQ(end, 220);
}

// Skip selection plays a list of the stretches on either side of the selection. The document added
// here has a rack and a live effect, which the transport switches to whole-file processing for
// such a pass.
class TransportSkipSelection : public TransportPlayback {
protected:
    void SetUp() override
    {
        TransportPlayback::SetUp();
        access_->liveEffect = new TestComponent;
        app::TransportDocumentAccess::Install(access_);
        // Ten seconds at 48 kHz.
        player_ = TestPlayer::Create(480000, 48000.0);
        T().SetPlayer(player_, nullptr);
    }
    zvplayer::PlayListData PlayList() const { return player_->GetMasterPlaybackStream()->GetPlayListData(); }

    std::shared_ptr<TestDocumentAccess> access_ = std::make_shared<TestDocumentAccess>();
};

TEST_F(TransportSkipSelection, ToggleOnlyWhileStoppedWithEqualWords)
{
    StateLog log(T());
    ASSERT_TRUE(T().ToggleSkipSelection());
    EXPECT_TRUE(T().IsSkippingSelection());
    ASSERT_EQ(log.changes.size(), 1u);
    // The toggle is announced although the word does not change: both halves of the logged pair
    // are the same.
    EXPECT_EQ(log.changes[0].first, log.changes[0].second);

    T().SetSelectionRange(0, 0, false);
    ASSERT_TRUE(T().Play());
    DeviceStarts();
    log.changes.clear();
    EXPECT_FALSE(T().ToggleSkipSelection()) << "running";
    EXPECT_TRUE(log.changes.empty());
    EXPECT_TRUE(T().IsSkippingSelection());
}

TEST_F(TransportSkipSelection, LearnedPreRollAndTheRollsAroundTheSelection)
{
    ASSERT_TRUE(T().ToggleSkipSelection());
    T().SetSelectionRange(200000, 100000, false);
    player_->SetPosition(200000 - 96000); // 2 s before the selection
    ASSERT_TRUE(T().Play());
    // The 96000 frames before the selection become the roll on both sides: 104000 to 200000, then
    // 300000 to 396000. The fifth value is the selection's end after a pre-roll and -1 after a
    // post-roll.
    const std::vector<zvplayer::PlayListEntry> expected = {{0, 104000, 200000, 1, 300000, 104000, 0},
                                                           {1, 300000, 396000, 1, -1, 300000, 0}};
    EXPECT_EQ(PlayList().entries, expected);
    float seconds = 0;
    app::ApplicationSettings::Get().GetValue<float>(app::kSection_RootPrefsPlayer,
                                                    app::kPref_Player_SkipSelectionPrePostRoll, seconds, kFile);
    EXPECT_EQ(seconds, 2.0f);
    int64_t start = -1, end = -1;
    // The range covers the whole file; the list alone does the skipping.
    player_->GetPlayRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 480000);
    EXPECT_FALSE(access_->rack->GetProcessingSelectionOnly()) << "the whole file is processed";
    EXPECT_FALSE(access_->liveEffect->IsProcessingSelectionOnly());

    DeviceStarts();
    // This is the end of the post-roll. Stop goes back from here to 104000, where the pre-roll
    // began.
    player_->SetPosition(396000);
    ASSERT_TRUE(T().Stop());
    EXPECT_TRUE(access_->rack->GetProcessingSelectionOnly()) << "reverted";
    EXPECT_TRUE(access_->liveEffect->IsProcessingSelectionOnly());
    EXPECT_EQ(player_->GetPosition(), 104000) << "back to the start time";
    EXPECT_TRUE(PlayList().Empty()) << "the list was for that pass";
}

TEST_F(TransportSkipSelection, RollsAreClampedAndEdgesGiveOneEntry)
{
    struct Row {
        const char* what;
        int64_t S, L, P;
        // Tells whether the distance from the position to the selection may replace the stored
        // roll.
        bool learn;
        std::vector<zvplayer::PlayListEntry> entries;
    };
    // 2 s rolls (96000) unless learned.
    const Row rows[] = {
        {"pre-roll clamped to the start", 50000, 1000, 60000, false,
         {{0, 0, 50000, 1, 51000, 0, 0}, {1, 51000, 147000, 1, -1, 51000, 0}}},
        {"post-roll clamped to the end", 300000, 150000, 0, false,
         {{0, 204000, 300000, 1, 450000, 204000, 0}, {1, 450000, 480000, 1, -1, 450000, 0}}},
        {"a selection at 0: only the post-roll, numbered 0", 0, 1000, 0, true, {{0, 1000, 97000, 1, -1, 1000, 0}}},
        {"a selection to the end: only the pre-roll", 400000, 80000, 0, false,
         {{0, 304000, 400000, 1, 480000, 304000, 0}}},
    };
    // 2 s are 96000 frames. 50000 - 96000 is below 0 and becomes 0; 450000 + 96000 = 546000 is
    // past the file and becomes 480000. With the selection at 0 there is no distance to learn, so
    // the post-roll still ends at 1000 + 96000 = 97000.
    app::ApplicationSettings::Get().SetValue<float>(app::kSection_RootPrefsPlayer,
                                                    app::kPref_Player_SkipSelectionPrePostRoll, 2.0f, nullptr, kFile);
    for (const Row& row : rows) {
        T().SetSelectionRange(row.S, row.L, false);
        player_->SetPosition(row.P);
        T().SetPlayListForSkipSelection(row.learn);
        EXPECT_EQ(PlayList().entries, row.entries) << row.what;
        player_->ClearPlayList();
    }
}

TEST_F(TransportSkipSelection, WholeFileOrNoSelectionClearsTheListAndSetsNoRange)
{
    for (const std::pair<int64_t, int64_t>& selection : {std::pair<int64_t, int64_t>{0, 480000}, {300, 0}}) {
        // An old list and the unusual range 5 to 6 are put in first, so that a cleared list and an
        // untouched range can be told from initial values.
        player_->SetPlayListData(zvplayer::PlayListData{{{0, 0, 10, 1, -1, 0, 0}}});
        player_->SetPlayRange(5, 6);
        T().SetSelectionRange(selection.first, selection.second, false);
        T().SetPlayListForSkipSelection(true);
        EXPECT_TRUE(PlayList().Empty());
        int64_t start = -1, end = -1;
        player_->GetPlayRange(start, end);
        EXPECT_EQ(start, 5);
        EXPECT_EQ(end, 6);
    }
}

TEST_F(TransportSkipSelection, ARackNotLimitedToTheSelectionIsLeftAlone)
{
    SetBool(app::kSection_RootPrefsPanelsEffectsRack, u"IsProcessSelectionOnly", false);
    // Set by hand to the value that a skip pass would otherwise clear, so the check after Play
    // shows whether the transport touched the rack.
    access_->rack->SetProcessingSelectionOnly(true);
    ASSERT_TRUE(T().ToggleSkipSelection());
    T().SetSelectionRange(200000, 1000, false);
    ASSERT_TRUE(T().Play());
    EXPECT_TRUE(access_->rack->GetProcessingSelectionOnly()) << "no rack held";
    DeviceStarts();
    ASSERT_TRUE(T().Stop());
    EXPECT_TRUE(access_->rack->GetProcessingSelectionOnly());
}

} // namespace
