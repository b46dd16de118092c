#pragma once
// What a server talks through: the link to the encoder application. One connection serves one
// server from the server's construction, and the formats and presets it lists keep it for as long
// as they live; a reply function handed to it may outlive it.
//
// Every request answers through its reply function, on any thread, at once, later or never. The
// defaults answer as a connection without an encoder behind it does: on the connection's own reply
// thread, never inside the call, with failure and empty payloads.

#include <functional>
#include <memory>

#include <boost/function.hpp>

#include "hmc/qencsupport/Format.h"
#include "hmc/qencsupport/Preset.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/SmallBlockAllocator.h"

namespace hmc::qencsupport {

class ReplyThread;

using ReplyFunction = boost::function<void(bool)>;
using FormatList = zvcore::utility::SmallBlockAllocator::vector<Format::Ptr>;
/// The success flag and the formats, in the encoder's order.
using FormatsReply = boost::function<void(bool, const FormatList&)>;

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    ServerConnection();
    virtual ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    /// Answers `reply` with whether the encoder was reached.
    virtual void Connect(const ReplyFunction& reply) = 0;
    /// Ends the link (or an attempt under way); `reply` hears false once it is closed.
    virtual void Disconnect(const ReplyFunction& reply);
    /// The encoder's name as the link knows it.
    virtual zvcore::UTF16String GetName() const;
    virtual void GetFormats(const FormatsReply& reply);
    virtual void GetPresets(const Format& format, const PresetsReply& reply);
    virtual void GetAudioChannelConfiguration(const Preset& preset, const ChannelConfigurationReply& reply);
    virtual void GetExporterSettingsSummary(const Preset& preset, const SettingsSummaryReply& reply);
    /// Answers `reply` with whether the file was queued.
    virtual void AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir& workFolder,
                                const zvcore::filesupport::File& destination, const Preset::Ptr& preset,
                                const ReplyFunction& reply) = 0;
    /// Starts the encoder on its queue.
    virtual void RunBatch() = 0;

protected:
    /// Runs `answer` later on this connection's reply thread, in the order posted; answers still
    /// waiting when the connection goes are dropped unrun.
    void PostReply(std::function<void()> answer);

private:
    std::unique_ptr<ReplyThread> replies_;
};

using ServerConnectionFactory = std::function<std::unique_ptr<ServerConnection>()>;

/// A connection with no encoder behind it: it cannot be reached, and every request answers failure.
std::shared_ptr<ServerConnection> MakeUnreachableConnection();

} // namespace hmc::qencsupport
