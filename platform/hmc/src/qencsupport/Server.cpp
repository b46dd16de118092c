/*
 * Routes encoder requests through a ServerConnection, whose default answers are delivered on that
 * connection's own reply thread. A Server takes its connection once, at construction: from the
 * current factory or, when there is none or it gives null, the unreachable fallback. Formats and
 * presets hold a shared connection too, so they can still be queried after the Server is gone. The
 * base connection answers the listing queries with false and empty results. ScopedServerFactory
 * swaps the factory and the installed probe, both guarded by one mutex.
 */
#include "hmc/qencsupport/Server.h"

#include <mutex>

#include "qencsupport/ReplyThread.h"

namespace hmc::qencsupport {

namespace {

/// No encoder is installed: it cannot be reached, and nothing is listed, queued or run.
class UnreachableConnection final : public ServerConnection {
public:
    void Connect(const ReplyFunction& reply) override
    {
        // `reply` is captured by copy: the lambda runs later on the reply thread, when the
        // caller's reference may be gone.
        PostReply([reply] {
            if (reply)
                reply(false);
        });
    }
    void AddFileToQueue(const zvcore::filesupport::File&, const zvcore::filesupport::Dir&,
                        const zvcore::filesupport::File&, const Preset::Ptr&, const ReplyFunction& reply) override
    {
        PostReply([reply] {
            if (reply)
                reply(false);
        });
    }
    void RunBatch() override {}
};

std::mutex gFactoryMutex;
ServerConnectionFactory gFactory;
InstalledProbe gInstalled;

std::shared_ptr<ServerConnection> MakeConnection()
{
    ServerConnectionFactory factory;
    {
        // The factory is copied under the lock and called after it: a factory that swaps factories
        // or creates a Server would otherwise lock the same mutex twice.
        std::lock_guard lock(gFactoryMutex);
        factory = gFactory;
    }
    std::shared_ptr<ServerConnection> connection = factory ? factory() : nullptr;
    if (!connection)
        connection = MakeUnreachableConnection();
    return connection;
}

} // namespace

std::shared_ptr<ServerConnection> MakeUnreachableConnection() { return std::make_shared<UnreachableConnection>(); }

// ServerConnection -------------------------------------------------------------------------------

ServerConnection::ServerConnection() : replies_(std::make_unique<ReplyThread>()) {}

// The reply thread is stopped here, after the derived part is destroyed, so a running answer must
// not use derived members.
ServerConnection::~ServerConnection() = default;

void ServerConnection::PostReply(std::function<void()> answer) { replies_->Post(std::move(answer)); }

void ServerConnection::Disconnect(const ReplyFunction& reply)
{
    PostReply([reply] {
        if (reply)
            reply(false);
    });
}

zvcore::UTF16String ServerConnection::GetName() const { return u"Orvane Qenc Encoder"; }

void ServerConnection::GetFormats(const FormatsReply& reply)
{
    PostReply([reply] {
        if (reply)
            reply(false, FormatList());
    });
}

void ServerConnection::GetPresets(const Format&, const PresetsReply& reply)
{
    PostReply([reply] {
        if (reply)
            reply(false, PresetList(), PresetList(), PresetList());
    });
}

void ServerConnection::GetAudioChannelConfiguration(const Preset&, const ChannelConfigurationReply& reply)
{
    PostReply([reply] {
        if (reply)
            reply(false, zvmediatypes::AudioChannelConfiguration());
    });
}

void ServerConnection::GetExporterSettingsSummary(const Preset&, const SettingsSummaryReply& reply)
{
    PostReply([reply] {
        if (reply)
            reply(false, zvcore::UTF16String());
    });
}

// Format and Preset ------------------------------------------------------------------------------

Format::Format(const zvcore::UTF16String& name, const zvcore::UTF16String& extension,
               std::shared_ptr<ServerConnection> connection)
    : name_(name), extension_(extension),
      connection_(connection ? std::move(connection) : MakeUnreachableConnection())
{
}

Format::~Format() = default;

// The format passes itself by reference; a connection that answers later has to copy what it
// needs, because the format may be gone by then.
void Format::GetPresets(const PresetsReply& reply) const { connection_->GetPresets(*this, reply); }

Preset::Preset(const zvcore::UTF16String& name, int32_t channelCount) : Preset(name, channelCount, nullptr) {}

// A null connection is replaced, so later calls need no null test and a query still gets its false
// answer.
Preset::Preset(const zvcore::UTF16String& name, int32_t channelCount, std::shared_ptr<ServerConnection> connection)
    : name_(name), channelCount_(channelCount),
      connection_(connection ? std::move(connection) : MakeUnreachableConnection())
{
}

Preset::~Preset() = default;

void Preset::GetAudioChannelConfiguration(const ChannelConfigurationReply& reply) const
{
    connection_->GetAudioChannelConfiguration(*this, reply);
}

void Preset::GetExporterSettingsSummary(const SettingsSummaryReply& reply) const
{
    connection_->GetExporterSettingsSummary(*this, reply);
}

// Server -----------------------------------------------------------------------------------------

Server::Server(const ReplyFunction& stateReply) : stateReply_(stateReply), connection_(MakeConnection()) {}

Server::~Server() = default;

bool Server::IsInstalled()
{
    InstalledProbe installed;
    {
        // The probe is copied and then run unlocked, for the same reason as the factory in
        // MakeConnection; with none set the answer is false.
        std::lock_guard lock(gFactoryMutex);
        installed = gInstalled;
    }
    return installed ? installed() : false;
}

void Server::Connect() { connection_->Connect(stateReply_); }

// Connect and Disconnect report to the same callback, the one given at construction.
void Server::Disconnect() { connection_->Disconnect(stateReply_); }

zvcore::UTF16String Server::GetName() const { return connection_->GetName(); }

void Server::GetFormats(const FormatsReply& reply) const { connection_->GetFormats(reply); }

void Server::AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir& workFolder,
                            const zvcore::filesupport::File& destination, const Preset::Ptr& preset,
                            const ReplyFunction& reply)
{
    connection_->AddFileToQueue(source, workFolder, destination, preset, reply);
}

void Server::RunBatch() { connection_->RunBatch(); }

ScopedServerFactory::ScopedServerFactory(ServerConnectionFactory factory, InstalledProbe installed)
{
    // Scopes must end in reverse order: with A installed and then B, ending B puts A back, and
    // ending A puts back what was there before. A Server already made keeps its connection.
    std::lock_guard lock(gFactoryMutex);
    previousFactory_ = std::move(gFactory);
    previousInstalled_ = std::move(gInstalled);
    gFactory = std::move(factory);
    gInstalled = std::move(installed);
}

ScopedServerFactory::~ScopedServerFactory()
{
    std::lock_guard lock(gFactoryMutex);
    gFactory = std::move(previousFactory_);
    gInstalled = std::move(previousInstalled_);
}

} // namespace hmc::qencsupport
