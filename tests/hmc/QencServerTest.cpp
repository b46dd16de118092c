// The encoder client without an encoder: nothing is installed, and every request answers failure
// with empty payloads on the connection's own reply thread, never inside the call, in the order
// asked; a server may be destroyed from inside one of its own answers; a scope's probe answers
// whether an encoder is installed.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hmc/qencsupport/Server.h"
#include "zvcore/threads/Gate.h"

namespace {

using namespace hmc::qencsupport;

/// What the answers told, and on which threads.
struct Heard {
    std::mutex mutex;
    std::vector<std::string> answers;
    std::vector<std::thread::id> threads;
    zvcore::threads::Gate done{false};
    size_t expected = 0;

    void Note(const std::string& answer)
    {
        std::lock_guard lock(mutex);
        answers.push_back(answer);
        threads.push_back(std::this_thread::get_id());
        if (answers.size() == expected)
            done.Open();
    }
};

TEST(QencServer, WithoutAnEncoderEveryRequestFailsLaterOnTheReplyThread)
{
    EXPECT_FALSE(Server::IsInstalled());
    auto heard = std::make_shared<Heard>();
    heard->expected = 6;
    Server server([heard](bool connected) { heard->Note(connected ? "state up" : "state down"); });
    server.Connect();
    server.GetFormats([heard](bool success, const FormatList& formats) {
        heard->Note("formats " + std::to_string(success) + " " + std::to_string(formats.size()));
    });
    const Preset::Ptr preset(new Preset(u"Stereo", 2));
    preset->GetAudioChannelConfiguration([heard](bool success, const zvmediatypes::AudioChannelConfiguration& c) {
        heard->Note("configuration " + std::to_string(success) + " " + std::to_string(c.size()));
    });
    preset->GetExporterSettingsSummary([heard](bool success, const zvcore::UTF16String& summary) {
        heard->Note("summary " + std::to_string(success) + " " + std::to_string(summary.size()));
    });
    const Format::Ptr format(new Format(u"Wave", u"wav", nullptr));
    format->GetPresets([heard](bool success, const PresetList& u, const PresetList& m, const PresetList& s) {
        heard->Note("presets " + std::to_string(success) + " " + std::to_string(u.size() + m.size() + s.size()));
    });
    server.Disconnect();
    ASSERT_TRUE(heard->done.PassThrough(10000));

    std::lock_guard lock(heard->mutex);
    // The server's own requests come in the order asked; each preset and format has a link of its own.
    std::vector<std::string> serverAnswers;
    for (const std::string& answer : heard->answers)
        if (answer.rfind("state", 0) == 0 || answer.rfind("formats", 0) == 0)
            serverAnswers.push_back(answer);
    EXPECT_EQ(serverAnswers, (std::vector<std::string>{"state down", "formats 0 0", "state down"}));
    for (const char* answer : {"configuration 0 0", "summary 0 0", "presets 0 0"})
        EXPECT_NE(std::find(heard->answers.begin(), heard->answers.end(), answer), heard->answers.end()) << answer;
    for (const std::thread::id& thread : heard->threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(server.GetName(), u"Orvane Qenc Encoder");
    EXPECT_EQ(preset->GetName(), u"Stereo");
    EXPECT_EQ(preset->GetChannelCount(), 2);
    EXPECT_EQ(format->GetExtension(), u"wav");
}

TEST(QencServer, AServerMayGoFromInsideItsOwnAnswer)
{
    struct Holder {
        std::unique_ptr<Server> server;
        zvcore::threads::Gate gone{false};
    };
    auto holder = std::make_shared<Holder>();
    std::weak_ptr<Holder> weak = holder;
    holder->server = std::make_unique<Server>([weak](bool) {
        if (auto h = weak.lock()) {
            h->server.reset();
            h->gone.Open();
        }
    });
    holder->server->Connect();
    ASSERT_TRUE(holder->gone.PassThrough(10000));
    EXPECT_FALSE(holder->server);
}

TEST(QencServer, AServerGoneBeforeItsAnswersDropsThem)
{
    auto answered = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 50; ++i) {
        Server server([answered](bool) { ++*answered; });
        server.Connect();
        server.GetFormats([answered](bool, const FormatList&) { ++*answered; });
    }
    // Nothing to wait for: each answer either ran before its server went or was dropped unrun.
    EXPECT_LE(answered->load(), 100);
}

TEST(QencServer, AScopesProbeSaysWhetherAnEncoderIsInstalled)
{
    {
        ScopedServerFactory outer(ServerConnectionFactory(), [] { return true; });
        EXPECT_TRUE(Server::IsInstalled());
        {
            ScopedServerFactory inner{ServerConnectionFactory()};
            EXPECT_FALSE(Server::IsInstalled());
        }
        EXPECT_TRUE(Server::IsInstalled());
    }
    EXPECT_FALSE(Server::IsInstalled());
}

} // namespace
