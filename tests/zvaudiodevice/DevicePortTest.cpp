// The current device's ports as the library lists them.

#include <gtest/gtest.h>

#include "zvaudiodevice/DevicePort.h"

namespace {

using zvaudiodevice::DevicePort;
using zvaudiodevice::DevicePortPtr;

TEST(DevicePort, EachSideListsItsOwnPortsInIdentifierOrder)
{
    EXPECT_TRUE(zvaudiodevice::GetPortList(true, true).empty()) << "a device given no ports has none";

    const DevicePortPtr line(new DevicePort(2, u"Line 2", true));
    const DevicePortPtr mic(new DevicePort(1, u"Mic 1", true));
    const DevicePortPtr speakers(new DevicePort(1, u"Speakers", false));
    zvaudiodevice::SetDevicePorts(true, {line, mic, speakers, nullptr});
    zvaudiodevice::SetDevicePorts(false, {speakers});

    const zvaudiodevice::PortList inputs = zvaudiodevice::GetPortList(true, true);
    ASSERT_EQ(inputs.size(), 2u) << "the output port and the null one are not inputs";
    EXPECT_EQ(*inputs.begin(), mic);
    EXPECT_EQ(*inputs.rbegin(), line);
    EXPECT_EQ(zvaudiodevice::GetPortList(false, false), zvaudiodevice::PortList{speakers});

    // A port with the identifier of one listed already is the same port to the set.
    zvaudiodevice::SetDevicePorts(true, {mic, DevicePortPtr(new DevicePort(1, u"Mic 1 again", true))});
    EXPECT_EQ(zvaudiodevice::GetPortList(true, true), zvaudiodevice::PortList{mic});

    zvaudiodevice::SetDevicePorts(true, {});
    zvaudiodevice::SetDevicePorts(false, {});
    EXPECT_TRUE(zvaudiodevice::GetPortList(false, true).empty());
}

} // namespace
