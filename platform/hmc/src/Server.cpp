/*
 * Passes encoder requests from a Server to the connection it obtained at construction. The
 * connection comes from the factory set by ScopedServerFactory; with no factory, or a null result,
 * a fallback answers false and does nothing else. The factory is shared by the whole process and
 * guarded by a mutex.
 */
#include "hmc/qencsupport/Server.h"

#include <mutex>

namespace hmc::qencsupport {

namespace {

/// No encoder is installed: it cannot be reached, and nothing is queued or run.
class UnreachableConnection final : public ServerConnection {
public:
    void Connect(const ReplyFunction& reply) override
    {
        // Answers before Connect returns, on the caller's own thread; an empty function is
        // skipped, since calling it would throw.
        if (reply)
            reply(false);
    }
    void AddFileToQueue(const zvcore::filesupport::File&, const zvcore::filesupport::Dir&,
                        const zvcore::filesupport::File&, const Preset::Ptr&, const ReplyFunction& reply) override
    {
        if (reply)
            reply(false);
    }
    void RunBatch() override {}
};

std::mutex gFactoryMutex;
ServerConnectionFactory gFactory;

std::unique_ptr<ServerConnection> MakeConnection()
{
    ServerConnectionFactory factory;
    {
        // Copied under the lock and called outside it, as the factory may itself use the mutex
        // through a nested scope or Server.
        std::lock_guard lock(gFactoryMutex);
        factory = gFactory;
    }
    std::unique_ptr<ServerConnection> connection = factory ? factory() : nullptr;
    if (!connection)
        connection = std::make_unique<UnreachableConnection>();
    return connection;
}

} // namespace

Preset::Preset(const zvcore::UTF16String& name, int32_t channelCount) : name_(name), channelCount_(channelCount) {}

ServerConnection::~ServerConnection() = default;

Server::Server(const ReplyFunction& connectReply) : connectReply_(connectReply), connection_(MakeConnection()) {}

Server::~Server() = default;

void Server::Connect() { connection_->Connect(connectReply_); }

void Server::AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir& workFolder,
                            const zvcore::filesupport::File& destination, const Preset::Ptr& preset,
                            const ReplyFunction& reply)
{
    connection_->AddFileToQueue(source, workFolder, destination, preset, reply);
}

void Server::RunBatch() { connection_->RunBatch(); }

ScopedServerFactory::ScopedServerFactory(ServerConnectionFactory factory)
{
    std::lock_guard lock(gFactoryMutex);
    previous_ = std::move(gFactory);
    gFactory = std::move(factory);
}

ScopedServerFactory::~ScopedServerFactory()
{
    // Nested scopes must end in reverse order, or an older factory would replace one still in use.
    std::lock_guard lock(gFactoryMutex);
    gFactory = std::move(previous_);
}

} // namespace hmc::qencsupport
