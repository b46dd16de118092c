#include <gtest/gtest.h>

#include "ConsoleTranscript.h"
#include "Startup/Initializer.h"
#include "TempFolders.h"
#include "Preview/DirectFilePlaybackManager.h"
#include "Transport/Transport.h"
#include "hbe/AudioTrackGroupRenderer.h"
#include "hbe/NewPlayerFactory.h"
#include "zvplayer/Player.h"

using hvtest::ExpectTranscript;
using hvtest::RunLine;
// A typed line the registry reports as failed (a failure answer or a usage line).
constexpr auto kFails = hvtest::Outcome::Failed;

namespace {

// A mono 16-bit WAV file of `frames` silent frames.
void WriteSilentWav(const std::filesystem::path& path, uint32_t frames)
{
    std::string data;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) data.push_back(char((v >> (8 * i)) & 0xFF)); };
    auto put16 = [&](uint16_t v) { data.push_back(char(v & 0xFF)); data.push_back(char(v >> 8)); };
    const uint32_t bytes = frames * 2;
    data += "RIFF"; put32(36 + bytes); data += "WAVE";
    data += "fmt "; put32(16); put16(1); put16(1); put32(44100); put32(88200); put16(2); put16(16);
    data += "data"; put32(bytes); data.append(bytes, '\0');
    hvtest::WriteFile(path, data);
}

// The commands as start-up registers them, names and help texts included: the help a command
// writes on wrong use is the text start-up gave it.
class PlayerConsole : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        initializer.Initialize(0, [](const zvcore::UTF16String&) {}, [](const std::string&) { return false; });
    }
    void TearDown() override
    {
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        initializer.Terminate();
        hvtest::IsolatedFolders::TearDown();
    }
    app::Initializer initializer;
};

} // namespace

TEST_F(PlayerConsole, PrefetchCountsAreHandedOnUnchanged)
{
    hbe::NewPlayerFactory::SetNumOfflineProcessPrefetchBuffers(8);
    hbe::NewPlayerFactory::SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback(8);
    const hvtest::TranscriptRow rows[] = {
        {u"Player.SetNumOfflineProcessPrefetchBuffers 4", u"Success.\r\n"},
        // Wrong use writes the help text and changes nothing.
        {u"Player.SetNumOfflineProcessPrefetchBuffers 4 5",
         u"Player.SetNumOfflineProcessPrefetchBuffers - Set the number of prefetch buffers for offline processing\r\n",
                           kFails},
        {u"Player.SetNumOfflineProcessPrefetchBuffers",
         u"Player.SetNumOfflineProcessPrefetchBuffers - Set the number of prefetch buffers for offline processing\r\n",
                           kFails},
        {u"Player.SetNumOfflineProcessPrefetchBuffers  7",
         u"Player.SetNumOfflineProcessPrefetchBuffers - Set the number of prefetch buffers for offline processing\r\n",
                           kFails},
        {u"Player.SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback 3", u"Success.\r\n"},
    };
    ExpectTranscript(rows);
    EXPECT_EQ(hbe::NewPlayerFactory::GetNumOfflineProcessPrefetchBuffers(), 4);
    EXPECT_EQ(hbe::NewPlayerFactory::GetNumOfflineProcessPrefetchBuffersNeededToStartPlayback(), 3);

    // A token that is not a number leaves the default.
    EXPECT_EQ(RunLine(u"Player.SetNumOfflineProcessPrefetchBuffers abc"), "Success.\r\n");
    EXPECT_EQ(hbe::NewPlayerFactory::GetNumOfflineProcessPrefetchBuffers(), 8);
}

TEST_F(PlayerConsole, ScrubbingTuning)
{
    const hvtest::TranscriptRow rows[] = {
        {u"Player.SetScrubbingFadeLength 256", u"Success.\r\n"},
        {u"Player.SetScrubbingFrameRate 29.97", u"Success.\r\n"},
        {u"Player.SetScrubbingFrameRate", u"Player.SetScrubbingFrameRate - Set frame rate for scrubbing\r\n", kFails},
        {u"Player.SetScrubbingFadeLength 1 2", u"Player.SetScrubbingFadeLength - Set fade length for scrubbing\r\n",
         kFails},
    };
    ExpectTranscript(rows);
    EXPECT_EQ(hbe::AudioTrackGroupRenderer::GetScrubbingFadeLength(), 256);
    EXPECT_DOUBLE_EQ(zvplayer::Player::GetScrubbingFrameRate(), 29.97);

    EXPECT_EQ(RunLine(u"Player.SetScrubbingFrameRate x"), "Success.\r\n");
    EXPECT_DOUBLE_EQ(zvplayer::Player::GetScrubbingFrameRate(), 24.0);
}

TEST_F(PlayerConsole, RequestQueueSizeNeedsAPlayer)
{
    EXPECT_EQ(RunLine(u"Player.SetScrubbingRequestQueueSize 10", kFails), "Failure.\r\n");

    boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    app::Transport::Get().SetPlayer(player, nullptr);
    EXPECT_EQ(RunLine(u"Player.SetScrubbingRequestQueueSize 10"), "Success.\r\n");
    EXPECT_EQ(player->GetScrubRequestQueueSize(), 10);
    EXPECT_EQ(RunLine(u"Player.SetScrubbingRequestQueueSize", kFails),
              "Player.SetScrubbingRequestQueueSize - Set the size of the request queue for scrubbing\r\n");
    EXPECT_EQ(player->GetScrubRequestQueueSize(), 10);
}

TEST_F(PlayerConsole, InputMonitoringFollowsTheNumber)
{
    // No player: nothing to switch, still a success.
    EXPECT_EQ(RunLine(u"Player.SetInputMonitoring 0"), "Success.\r\n");

    boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    app::Transport::Get().SetPlayer(player, nullptr);
    const struct { const char16_t* line; bool on; } cases[] = {
        {u"Player.SetInputMonitoring 1", true},
        {u"Player.SetInputMonitoring 0", false},
        {u"Player.SetInputMonitoring 7", true},
        {u"Player.SetInputMonitoring -0", false},
        {u"Player.SetInputMonitoring x", true}, // not a number: the default, on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), "Success.\r\n");
        EXPECT_EQ(player->IsInputMonitoring(), c.on) << zvcore::UTF16to8(c.line);
    }
    EXPECT_EQ(RunLine(u"Player.SetInputMonitoring", kFails),
              "Player.SetInputMonitoring - Turn input monitoring on (1) or off (0).\r\n");
}

TEST_F(PlayerConsole, PlayFileOnDiskTakesTheWholePath)
{
    hvtest::TempDir dir;
    const std::filesystem::path file = dir / "a file with blanks.wav";
    WriteSilentWav(file, 4410);

    EXPECT_EQ(RunLine(u"Player.PlayFileOnDisk", kFails), "Player.PlayFileOnDisk <filename>\r\n");
    EXPECT_EQ(RunLine(u"Player.PlayFileOnDisk " + zvcore::UTF8to16(file.string())), "Success.\r\n");
    app::DirectFilePlaybackManager& previews = app::DirectFilePlaybackManager::Get();
    const boost::intrusive_ptr<zvplayer::Player> preview = previews.GetActivePlayer();
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->IsStopped());
    EXPECT_EQ(preview->GetMasterPlaybackStream()->GetDuration(), 4410);

    // A missing file or one that is not audio cannot be played; the running preview stays.
    EXPECT_EQ(RunLine(u"Player.PlayFileOnDisk " + zvcore::UTF8to16((dir / "missing.wav").string()),
                      kFails),
              "Failure.\r\n");
    hvtest::WriteFile(dir / "text.wav", "not audio");
    EXPECT_EQ(RunLine(u"Player.PlayFileOnDisk " + zvcore::UTF8to16((dir / "text.wav").string()),
                      kFails),
              "Failure.\r\n");
    EXPECT_EQ(previews.GetActivePlayer(), preview);
    previews.Terminate();
}
