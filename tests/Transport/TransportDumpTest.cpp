/*
 * Checks the text that the transport gives to the debug monitor, without a player and with one.
 * The text is fetched by its callback name and compared as UTF-8, line ends included. A stopped
 * player has a fixed text that can be matched in full; a running one is searched for single lines.
 */
#include <string>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "zvcore/debug/DebugMonitor.h"

namespace {

using namespace transporttest;

std::string Dump()
{
    zvcore::UTF16StringStream out;
    EXPECT_TRUE(zvcore::debug::RunDebugMonitorCallback("app.Transport", out));
    return zvcore::UTF16to8(out.Str());
}

using TransportDump = TransportFixture;

TEST_F(TransportDump, NoActivePlayerIsOneLine)
{
    EXPECT_EQ(Dump(), "No player\r\n");
}

TEST_F(TransportDump, TheActivePlayerAndItsStreams)
{
    const auto player = TestPlayer::Create(48000, 48000.0);
    T().SetPlayer(player, nullptr);
    // Position, selection start and selection end all differ, so a value printed on the wrong line
    // would show.
    player->SetPosition(1200);
    player->SetSelection(1000, 2000);
    player->SetSpeed(0.5f);
    // Stopped: the player's frame ring is not made yet, so its load line is the label alone.
    EXPECT_EQ(Dump(), "IsPlaying:  No\r\n"
                      "IsRecording:  No\r\n"
                      "IsPaused:  No\r\n"
                      "IsStopped:  Yes\r\n"
                      "IsLooping:  No\r\n"
                      "IsScrubbing:  No\r\n"
                      "IsPreRolling:  No\r\n"
                      "Will Restart:  No\r\n"
                      "Start Time:  0\r\n"
                      "End Time: 0\r\n"
                      "Current Pos:  1200\r\n"
                      "Current Scrub Pos:  1200\r\n"
                      "Selection Start:  1000\r\n"
                      "Selection End:  2000\r\n"
                      "Loopback:  0\r\n"
                      "Play Speed:  0.5\r\n"
                      "Scrubbing Frame Rate:  24.0\r\n"
                      "Main Player\r\n"
                      "[0] Audio Playback\r\n");

    player->SetSpeed(1.0f);
    ASSERT_TRUE(player->Start());
    // The running player's load figure can differ from run to run, so only the label in front of
    // it is looked for.
    const std::string running = Dump();
    EXPECT_NE(running.find("IsStopped:  No\r\n"), std::string::npos);
    EXPECT_NE(running.find("Main Player Command Load:  "), std::string::npos) << running;
    T().SetPlayer(nullptr, nullptr);
    EXPECT_EQ(Dump(), "No player\r\n");
}

} // namespace
