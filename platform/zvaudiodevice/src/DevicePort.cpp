/*
 * Holds one input and one output port list for the whole process, both behind one mutex.
 * SetDevicePorts replaces a whole side, while readers copy out a list or a single port pointer
 * under the lock, so walking a returned list needs no lock.
 */
#include "zvaudiodevice/DevicePort.h"

#include <mutex>

namespace zvaudiodevice {

namespace {

struct Ports {
    std::mutex mutex;
    PortList input;
    PortList output;
};

Ports& CurrentDevicePorts()
{
    static Ports ports;
    return ports;
}

} // namespace

DevicePort::DevicePort(int32_t portID, const zvcore::UTF16String& name, bool input)
    : portID_(portID), name_(name), input_(input)
{
}

DevicePort::DevicePort(int32_t portID, const zvcore::UTF16String& name, bool input, int32_t channelCount,
                       const ChannelMap& channelMap)
    : portID_(portID), name_(name), input_(input), channelCount_(channelCount < 0 ? 0 : channelCount),
      channelMap_(channelMap)
{
}

DevicePort::~DevicePort() = default;

int32_t DevicePort::GetSourceChannelIndexForChannelLabel(zvmediatypes::AudioChannelLabel label) const
{
    const auto found = channelMap_.find(label);
    return found == channelMap_.end() ? -1 : found->second;
}

bool LessThanDevicePort::operator()(const DevicePortPtr& a, const DevicePortPtr& b) const
{
    // A null sorts before any port and two nulls are equivalent, which keeps the ordering strict.
    if (!a || !b)
        return !a && b;
    return a->GetPortID() < b->GetPortID();
}

PortList GetPortList(bool input, bool)
{
    Ports& ports = CurrentDevicePorts();
    std::lock_guard guard(ports.mutex);
    return input ? ports.input : ports.output;
}

int32_t GetDefaultStereoOutputPortID()
{
    // The first pass wants at least two channels; if the only port is mono with ID 3, the second
    // pass returns 3.
    const PortList ports = GetPortList(false, true);
    for (const DevicePortPtr& port : ports)
        if (port && port->GetChannelCount() >= 2)
            return port->GetPortID();
    for (const DevicePortPtr& port : ports)
        if (port)
            return port->GetPortID();
    return -1;
}

DevicePortPtr GetPort(int32_t portID, bool input)
{
    Ports& ports = CurrentDevicePorts();
    std::lock_guard guard(ports.mutex);
    // Ports are dereferenced unchecked because SetDevicePorts, the only writer of these lists,
    // drops nulls.
    for (const DevicePortPtr& port : input ? ports.input : ports.output)
        if (port->GetPortID() == portID)
            return port;
    return nullptr;
}

void SetDevicePorts(bool input, const PortList& given)
{
    // The new side is filtered before locking, so readers wait only for the move.
    PortList side;
    for (const DevicePortPtr& port : given)
        if (port && port->IsInput() == input)
            side.insert(port);
    Ports& ports = CurrentDevicePorts();
    std::lock_guard guard(ports.mutex);
    (input ? ports.input : ports.output) = std::move(side);
}

} // namespace zvaudiodevice
