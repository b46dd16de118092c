#pragma once
// The client of the encoder application: whether one is installed, connect and disconnect, its
// name and formats, and queueing one file and running the queue. Every request answers through a
// reply function, which may be called on any thread, at once, later or never; callers wait for it
// with a time-out of their own or let it go.

#include <functional>
#include <memory>

#include "hmc/qencsupport/Format.h"
#include "hmc/qencsupport/Preset.h"
#include "hmc/qencsupport/ServerConnection.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace hmc::qencsupport {

class Server {
public:
    /// `stateReply` hears every change of the link's state, on any thread: once for each Connect
    /// (true when connected, false when the attempt failed) and for each Disconnect (false).
    explicit Server(const ReplyFunction& stateReply);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Whether an encoder is installed on this machine; connects to nothing.
    static bool IsInstalled();

    void Connect();
    void Disconnect();
    /// The encoder's name.
    zvcore::UTF16String GetName() const;
    void GetFormats(const FormatsReply& reply) const;
    void AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir& workFolder,
                        const zvcore::filesupport::File& destination, const Preset::Ptr& preset,
                        const ReplyFunction& reply);
    void RunBatch();

private:
    ReplyFunction stateReply_;
    std::shared_ptr<ServerConnection> connection_;
};

/// Whether an encoder is installed, as a scope's encoder answers it.
using InstalledProbe = std::function<bool()>;

/// While one lives, servers made afterwards talk through connections `factory` makes (a test's
/// double, or a real encoder's endpoint), and IsInstalled asks `installed` (false when empty); a
/// nested scope puts the outer ones back on destruction. Without one, no encoder is installed and a
/// connection answers every request with failure.
class ScopedServerFactory {
public:
    explicit ScopedServerFactory(ServerConnectionFactory factory, InstalledProbe installed = InstalledProbe());
    ~ScopedServerFactory();
    ScopedServerFactory(const ScopedServerFactory&) = delete;
    ScopedServerFactory& operator=(const ScopedServerFactory&) = delete;

private:
    ServerConnectionFactory previousFactory_;
    InstalledProbe previousInstalled_;
};

} // namespace hmc::qencsupport
