// The device library's stored I/O settings and user data.

#include <gtest/gtest.h>

#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvcore/proplist/PropList.h"

namespace {

TEST(AudioDeviceSettings, AdoptedSettingsReadBackWithTheirDriverClass)
{
    EXPECT_EQ(zvaudiodevice::SetIOSettings(0x41534951, u"device=Line In;rate=96000"), zvaudiodevice::kError_None);
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"device=Line In;rate=96000");
    EXPECT_EQ(zvaudiodevice::GetIOSettingsDriverClassID(), 0x41534951u);

    // Later settings replace earlier ones, an empty text included.
    zvaudiodevice::SetIOSettings(zvaudiodevice::kDriverClass_Default, u"");
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"");
    EXPECT_EQ(zvaudiodevice::GetIOSettingsDriverClassID(), zvaudiodevice::kDriverClass_Default);
}

TEST(AudioDeviceSettings, UserDataIsOneSharedList)
{
    auto first = zvaudiodevice::GetUserData();
    ASSERT_TRUE(first);
    first->SetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, true);

    bool useDocumentRate = false;
    EXPECT_TRUE(zvaudiodevice::GetUserData()->GetValue(zvaudiodevice::kUserData_UseDocumentSamplerate,
                                                       useDocumentRate));
    EXPECT_TRUE(useDocumentRate);
    EXPECT_EQ(zvaudiodevice::GetUserData().get(), first.get());
    first->Clear();
}

} // namespace
