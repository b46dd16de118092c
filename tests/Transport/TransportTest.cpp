#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "Transport/Transport.h"
#include "zvplayer/Player.h"

namespace {

using app::Transport;
using zvplayer::Player;

class TransportCalls : public ::testing::Test {
protected:
    void TearDown() override
    {
        Transport& transport = Transport::Get();
        transport.SetPlayer(nullptr, nullptr);
        transport.SetStartTime(0);
        transport.SetSelectionRange(0, 0, false);
    }

    boost::intrusive_ptr<Player> player_ = Player::Create();
};

TEST_F(TransportCalls, StartTimeIsKeptAndHandedToThePlayer)
{
    Transport& transport = Transport::Get();
    transport.SetStartTime(500);
    EXPECT_EQ(transport.GetStartTime(), 500);

    transport.SetPlayer(player_, nullptr);
    player_->SetPosition(40);
    transport.SetStartTime(700);
    EXPECT_EQ(transport.GetStartTime(), 700);
    EXPECT_EQ(player_->GetStartTime(), 700);
    // A start time is where the next pass begins; the player stays where it is.
    EXPECT_EQ(player_->GetPosition(), 40);
}

TEST_F(TransportCalls, SelectionRangeMovesTheStartTimeOnlyWhenAskedAndBound)
{
    Transport& transport = Transport::Get();
    transport.SetStartTime(10);
    transport.SetSelectionRange(300, 5, true);
    EXPECT_EQ(transport.GetSelectionStart(), 300);
    EXPECT_EQ(transport.GetSelectionLength(), 5);
    EXPECT_EQ(transport.GetStartTime(), 10) << "no player: the range is only recorded";

    transport.SetPlayer(player_, nullptr);
    transport.SetSelectionRange(100, 50, false);
    EXPECT_EQ(transport.GetSelectionStart(), 100);
    EXPECT_EQ(transport.GetSelectionLength(), 50);
    EXPECT_EQ(transport.GetStartTime(), 10);

    transport.SetSelectionRange(200, 0, true);
    EXPECT_EQ(transport.GetSelectionLength(), 0);
    EXPECT_EQ(transport.GetStartTime(), 200);
    EXPECT_EQ(player_->GetStartTime(), 200);
}

TEST_F(TransportCalls, StateWordFollowsThePlayer)
{
    struct Row {
        const char* what;
        Player::State state;
        bool recording;
        bool looping;
        unsigned int word;
    };
    const Row rows[] = {
        {"stopped", Player::kState_Stopped, false, false, 0x0040},
        {"playing", Player::kState_Playing, false, false, 0x00C0},
        {"paused, still a pass under way", Player::kState_Paused, false, false, 0x00C0},
        {"about to start", Player::kState_StartPending, false, false, 0x0040},
        {"recording", Player::kState_Playing, true, false, 0x08C0},
        {"about to record", Player::kState_StartPending, true, false, 0x0040},
        {"looping while stopped", Player::kState_Stopped, false, true, 0x0440},
        {"looping while playing", Player::kState_Playing, false, true, 0x04C0},
    };
    Transport& transport = Transport::Get();
    EXPECT_EQ(transport.GetState().Get(), 0x0040u) << "no player";
    transport.SetPlayer(player_, nullptr);
    for (const Row& row : rows) {
        player_->SetState(row.state, row.recording);
        player_->SetLooping(row.looping);
        EXPECT_EQ(transport.GetState().Get(), row.word) << row.what;
    }
}

TEST_F(TransportCalls, StopStopsTheBoundPlayer)
{
    Transport& transport = Transport::Get();
    EXPECT_FALSE(transport.Stop()) << "no player";

    transport.SetPlayer(player_, nullptr);
    player_->SetState(Player::kState_Playing, true);
    EXPECT_TRUE(transport.Stop());
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_FALSE(player_->IsRecording());
    EXPECT_TRUE(transport.Stop()) << "a stopped player stays stopped";
}

TEST_F(TransportCalls, SettingPlayersAnnouncesTheBoundOneAndWhetherTheDisplacedOneChanged)
{
    Transport& transport = Transport::Get();
    std::vector<std::pair<Player*, bool>> heard;
    boost::signals2::scoped_connection connection = transport.ConnectPlayerChanged(
        [&](boost::intrusive_ptr<Player> player, bool hijackedChanged) { heard.emplace_back(player.get(), hijackedChanged); });
    boost::intrusive_ptr<Player> preview = Player::Create();

    transport.SetPlayer(player_, nullptr);
    EXPECT_FALSE(transport.IsPlayerHijacked());
    transport.SetPlayer(preview, player_);
    EXPECT_TRUE(transport.IsPlayerHijacked());
    EXPECT_EQ(transport.GetHijackedPlayer(), player_);
    transport.SetPlayer(preview, player_); // what it holds already: nothing to announce
    transport.SetPlayer(player_, nullptr);
    EXPECT_FALSE(transport.IsPlayerHijacked()) << "the player given back";
    transport.SetPlayer(nullptr, nullptr);
    const std::vector<std::pair<Player*, bool>> expected = {
        {player_.get(), false}, {preview.get(), true}, {player_.get(), true}, {nullptr, false}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(transport.GetPlayer(), nullptr);
    EXPECT_EQ(transport.GetHijackedPlayer(), nullptr);
}

TEST_F(TransportCalls, StateChangeIsSentEvenWhenNothingChangedWithAnEmptyOldWord)
{
    Transport& transport = Transport::Get();
    std::vector<std::pair<unsigned int, unsigned int>> heard;
    boost::signals2::scoped_connection connection = transport.ConnectTransportStateChanged(
        [&](zvcore::utility::Flags<unsigned int> now, zvcore::utility::Flags<unsigned int> before) {
            heard.emplace_back(now.Get(), before.Get());
        });
    transport.SendStateChangeSignal();
    transport.SetPlayer(player_, nullptr);
    player_->SetState(Player::kState_Playing);
    transport.SendStateChangeSignal();
    transport.SendStateChangeSignal();
    const std::vector<std::pair<unsigned int, unsigned int>> expected = {{0x0040, 0}, {0x00C0, 0}, {0x00C0, 0}};
    EXPECT_EQ(heard, expected);
}

} // namespace
