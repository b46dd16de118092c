#pragma once
// The client of the encoder application: connect, queue one file, run the queue. Every request
// answers through a reply function, which may be called on any thread, at once, later or never;
// callers wait for it with a time-out of their own.

#include <functional>
#include <memory>

#include <boost/function.hpp>

#include "hmc/qencsupport/Preset.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace hmc::qencsupport {

using ReplyFunction = boost::function<void(bool)>;

/// What a server talks through. One connection serves one server, from its construction to its
/// destruction; a reply function handed to it may outlive it.
class ServerConnection {
public:
    virtual ~ServerConnection();
    /// Answers `reply` with whether the encoder was reached.
    virtual void Connect(const ReplyFunction& reply) = 0;
    /// Answers `reply` with whether the file was queued.
    virtual void AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir& workFolder,
                                const zvcore::filesupport::File& destination, const Preset::Ptr& preset,
                                const ReplyFunction& reply) = 0;
    /// Starts the encoder on its queue.
    virtual void RunBatch() = 0;
};

using ServerConnectionFactory = std::function<std::unique_ptr<ServerConnection>()>;

class Server {
public:
    /// `connectReply` hears the outcome of Connect.
    explicit Server(const ReplyFunction& connectReply);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void Connect();
    void AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir& workFolder,
                        const zvcore::filesupport::File& destination, const Preset::Ptr& preset,
                        const ReplyFunction& reply);
    void RunBatch();

private:
    ReplyFunction connectReply_;
    std::unique_ptr<ServerConnection> connection_;
};

/// While one lives, servers made afterwards talk through connections `factory` makes (a test's
/// double, or a real encoder's endpoint); a nested scope puts the outer factory back on
/// destruction. Without one, a connection answers Connect with false at once.
class ScopedServerFactory {
public:
    explicit ScopedServerFactory(ServerConnectionFactory factory);
    ~ScopedServerFactory();
    ScopedServerFactory(const ScopedServerFactory&) = delete;
    ScopedServerFactory& operator=(const ScopedServerFactory&) = delete;

private:
    ServerConnectionFactory previous_;
};

} // namespace hmc::qencsupport
