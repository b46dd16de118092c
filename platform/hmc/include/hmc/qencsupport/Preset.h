#pragma once
// An encoder preset: what the encoder is to make of a queued file. A preset the encoder listed
// asks it, through the connection that listed it, for its channel configuration and its settings
// summary; one made here from a name and a channel count has no encoder behind it, and its
// requests answer failure.

#include <cstdint>
#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hmc::qencsupport {

class ServerConnection;

/// The success flag and the configuration: one channel layout per stream the preset encodes.
using ChannelConfigurationReply = boost::function<void(bool, const zvmediatypes::AudioChannelConfiguration&)>;
/// The success flag and the summary of the preset's settings.
using SettingsSummaryReply = boost::function<void(bool, const zvcore::UTF16String&)>;

class Preset : public zvcore::utility::RefCountedObject {
public:
    using Ptr = boost::intrusive_ptr<Preset>;

    /// A preset with no encoder to ask.
    Preset(const zvcore::UTF16String& name, int32_t channelCount);
    /// A preset `connection` listed; its requests go there.
    Preset(const zvcore::UTF16String& name, int32_t channelCount, std::shared_ptr<ServerConnection> connection);

    const zvcore::UTF16String& GetName() const { return name_; }
    /// The channels the preset encodes; the caller matches its tracks against it.
    int32_t GetChannelCount() const { return channelCount_; }

    /// Each returns at once; `reply` is called once later, on a thread of the connection's (or
    /// never, when the encoder does not answer). Without an encoder it hears failure and an empty
    /// configuration or summary.
    void GetAudioChannelConfiguration(const ChannelConfigurationReply& reply) const;
    void GetExporterSettingsSummary(const SettingsSummaryReply& reply) const;

private:
    ~Preset() override;

    zvcore::UTF16String name_;
    int32_t channelCount_;
    std::shared_ptr<ServerConnection> connection_;
};

} // namespace hmc::qencsupport
