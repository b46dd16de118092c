#pragma once
// The ports of the current audio device: each side (input, output) offers numbered ports, a port
// being one or more of the device's channels under a name. There is no hardware behind the
// library: the current device has no ports until it is given some (SetDevicePorts), as a device
// layer or a test does.

#include <cstdint>
#include <map>
#include <set>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace zvaudiodevice {

/// One port: its identifier on its side of the device and its name. Immutable; any thread.
class DevicePort : public zvcore::utility::RefCountedObject {
public:
    /// Which device channel carries each channel label the port knows.
    using ChannelMap = std::map<zvmediatypes::AudioChannelLabel, int32_t>;

    DevicePort(int32_t portID, const zvcore::UTF16String& name, bool input);
    /// A port of `channelCount` device channels (negative counts as 0) whose map names them.
    DevicePort(int32_t portID, const zvcore::UTF16String& name, bool input, int32_t channelCount,
               const ChannelMap& channelMap);

    int32_t GetPortID() const { return portID_; }
    /// Same as GetPortID: the identifier tracks store as their input or output.
    int32_t GetID() const { return portID_; }
    const zvcore::UTF16String& GetName() const { return name_; }
    bool IsInput() const { return input_; }

    // --- channels routed to the port
    int32_t GetChannelCount() const { return channelCount_; }
    const ChannelMap& GetChannelMap() const { return channelMap_; }
    /// The device channel carrying `label`; -1 when the port's map does not know it.
    int32_t GetSourceChannelIndexForChannelLabel(zvmediatypes::AudioChannelLabel label) const;

private:
    ~DevicePort() override;

    int32_t portID_;
    zvcore::UTF16String name_;
    bool input_;
    int32_t channelCount_ = 0;
    ChannelMap channelMap_;
};

using DevicePortPtr = boost::intrusive_ptr<DevicePort>;

/// Orders ports by identifier; null ports first.
struct LessThanDevicePort {
    bool operator()(const DevicePortPtr& a, const DevicePortPtr& b) const;
};

using PortList = std::set<DevicePortPtr, LessThanDevicePort>;

/// The current device's ports of one side. Every port of the stand-in is enabled, so
/// `enabledOnly` changes nothing. Any thread.
PortList GetPortList(bool input, bool enabledOnly);

/// The current device's port of the side with that identifier; null when it has none.
DevicePortPtr GetPort(int32_t portID, bool input);

/// The output port new tracks play through: the lowest-numbered port of two channels or more,
/// else the lowest-numbered port; -1 when the device has no output port.
int32_t GetDefaultStereoOutputPortID();

/// Gives the current device the ports of one side, replacing those it had; ports of the other
/// side in `ports` are skipped.
void SetDevicePorts(bool input, const PortList& ports);

} // namespace zvaudiodevice
