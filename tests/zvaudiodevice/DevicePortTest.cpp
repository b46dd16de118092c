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

// New tracks play through the first port of two channels, else the first port there is.
TEST(DevicePort, TheDefaultStereoOutputIsTheFirstPortOfTwoChannels)
{
    const auto port = [](int32_t id, int32_t channels) {
        return DevicePortPtr(new DevicePort(id, u"Out", false, channels, {}));
    };
    struct Case {
        const char* what;
        zvaudiodevice::PortList ports;
        int32_t expected;
    };
    const Case cases[] = {
        {"no ports", {}, -1},
        {"mono ports only", {port(4, 1), port(2, 1)}, 2},
        {"a stereo port after a mono one", {port(1, 1), port(5, 2), port(3, 2)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvaudiodevice::SetDevicePorts(false, c.ports);
        EXPECT_EQ(zvaudiodevice::GetDefaultStereoOutputPortID(), c.expected);
    }
    zvaudiodevice::SetDevicePorts(false, {});
}

} // namespace
