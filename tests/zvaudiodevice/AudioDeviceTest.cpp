// The current device's identifiers: what a session remembers of each side.

#include <gtest/gtest.h>

#include "zvaudiodevice/AudioDevice.h"

namespace {

// GetUID(true) answers for the input and GetUID(false) for the output; two different identifiers
// make a mix-up of the sides show.
TEST(AudioDevice, EachSideAnswersWithTheIdentifierItWasInstalledWith)
{
    zvaudiodevice::DeviceDescription description = zvaudiodevice::DefaultDeviceDescription();
    EXPECT_EQ(description.outputID, u"hv.default.output");
    EXPECT_EQ(description.inputID, u"");

    description.inputID = u"usb-in";
    description.outputID = u"usb-out";
    zvaudiodevice::InstallDevice(&description);
    const auto device = zvaudiodevice::GetCurrentDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetUID(true), u"usb-in");
    EXPECT_EQ(device->GetUID(false), u"usb-out");

    // Installing again replaces the identifiers of the device before it, and also leaves the
    // default device in place for later tests.
    const zvaudiodevice::DeviceDescription fallback = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&fallback);
    EXPECT_EQ(zvaudiodevice::GetCurrentDevice()->GetUID(false), u"hv.default.output");
}

} // namespace
