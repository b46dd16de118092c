// The device library's stored I/O settings and user data.

#include <gtest/gtest.h>

#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/proplist/PropList.h"

namespace {

// An accepted text comes back character for character, and the driver class passed with it is kept
// beside it. A second call replaces both values, so nothing of the first pair may show through.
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

// The text comes from a settings file: anything not in the library's form is refused whole.
TEST(AudioDeviceSettings, SettingsAreReadStrictly)
{
    using namespace zvaudiodevice;
    // A known text that the refused rows below must leave in place.
    SetIOSettings(kDriverClass_Default, u"device=Before");
    // Pairs a text with the code SetIOSettings must return for it. The two codes for a bad rate
    // differ in kind: "48k" is not a number, so the text is unreadable, while 12345 parses well
    // and fails only against the rates of the device.
    struct Row {
        const char16_t* text;
        int32_t code;
    } rows[] = {
        {u"device=Speakers;rate=48000;blocksize=256", kError_None},
        {u"driver=mme;device=A%3BB %25", kError_None}, // escapes in a value
        {u"device=Speakers;", kError_UnreadableSettings},             // an empty entry
        {u"device", kError_UnreadableSettings},                       // no "="
        {u"=Speakers", kError_UnreadableSettings},                    // no key
        {u"device=A;device=B", kError_UnreadableSettings},            // a key twice
        {u"colour=blue", kError_UnreadableSettings},                  // an unknown key
        {u"device=A%3", kError_UnreadableSettings},                   // a broken escape
        {u"device=A;blocksize=0", kError_UnreadableSettings},
        {u"device=A;blocksize=16385", kError_UnreadableSettings},
        {u"device=A;blocksize=-5", kError_UnreadableSettings},
        {u"device=A;rate=48k", kError_UnreadableSettings},
        {u"device=A;rate=12345", kError_UnsupportedFormat},           // not a rate the device offers
    };
    for (const Row& row : rows) {
        // An accepted row can change the period: the first one carries blocksize=256. Setting 512
        // again before the call makes the check in the refused branch show that this row changed
        // nothing, whatever ran before it.
        SetFramesPerCallback(512);
        EXPECT_EQ(SetIOSettings(0x41534951, row.text), row.code) << zvcore::UTF16to8(row.text);
        if (row.code == kError_None) {
            EXPECT_EQ(GetIOSettings(), row.text);
            // Puts the known text back, since an accepted row has just replaced it and the next
            // refused row is compared with it.
            SetIOSettings(kDriverClass_Default, u"device=Before");
        } else {
            // A refusal has to be complete: neither the stored text nor the period may move, even
            // when the text begins with a valid entry, as "device=A;blocksize=0" does.
            EXPECT_EQ(GetIOSettings(), u"device=Before") << zvcore::UTF16to8(row.text);
            EXPECT_EQ(GetFramesPerCallback(), 512);
        }
    }
    // Accepted settings are applied as well as stored: the rate reaches the current device and the
    // block size becomes the frames per callback.
    EXPECT_EQ(SetIOSettings(0, u"device=Speakers;rate=48000;blocksize=256"), kError_None);
    EXPECT_EQ(GetCurrentDevice()->GetSampleRate(), 48000.0);
    EXPECT_EQ(GetFramesPerCallback(), 256);

    // The default device brings its own settings; simulated failures load nothing.
    EXPECT_EQ(LoadDefaultDevice(), kError_None);
    EXPECT_EQ(GetIOSettings(), u"device=Default Output;rate=44100;blocksize=512");
    EXPECT_EQ(GetFramesPerCallback(), 512);
    // The first simulated code comes back from SetIOSettings, yet the new text is stored. That
    // code therefore reports a change and is not a refusal, unlike the codes in the table above.
    SimulateErrors({kError_HardwareSettingsChanged, 4, -1});
    EXPECT_EQ(SetIOSettings(0, u"device=Changed"), kError_HardwareSettingsChanged);
    EXPECT_EQ(GetIOSettings(), u"device=Changed");
    // A failed load must keep "device=Changed" rather than fall back to the default device's own
    // text.
    EXPECT_EQ(LoadDefaultDevice(), kError_DefaultOutputDevice);
    EXPECT_EQ(GetIOSettings(), u"device=Changed");
    EXPECT_EQ(GetErrorOccuredDuringLastGroupChange(), kError_NoDevice);
    // Simulated errors outlast the call that set them, so they are emptied before the device is
    // installed again.
    SimulateErrors({});
    // A code without a text of its own still gives a readable message that carries the number.
    EXPECT_EQ(GetDisplayStringFromErrorCode(12), u"The audio device reported error 12.");
    // The current device is shared by the whole process, so the default one goes back in for the
    // tests that follow.
    const DeviceDescription device = DefaultDeviceDescription();
    InstallDevice(&device);
}

// Input and output maps are set in one call and stand or fall together: one bad map leaves both
// sides as they were.
TEST(AudioDeviceSettings, ChannelMapsMustFitTheDevice)
{
    using namespace zvaudiodevice;
    DeviceDescription description = DefaultDeviceDescription();
    // One input against two outputs gives the sides different limits, so a map can suit one side
    // and not the other.
    description.inputChannelNames = {u"In"};
    InstallDevice(&description);
    // Each position of the device's own maps carries its channel's description.
    EXPECT_EQ(GetDeviceChannelMap(false).GetChannelLayout(1), zvmediatypes::AudioChannelLayout{zvmediatypes::kAudioChannel_Right});
    // A map lists device channel indexes by position. With two outputs the valid indexes are 0 and
    // 1, so the 2 in tooFar is out of range; swapped suits the outputs but asks the single input
    // side for channel 1.
    const zvmediatypes::ChannelMap fits(std::vector<int32_t>{0}), swapped(std::vector<int32_t>{1, 0}),
        tooFar(std::vector<int32_t>{0, 2});
    EXPECT_EQ(SetDeviceChannelMaps(fits, tooFar), kError_UnsupportedFormat);
    EXPECT_EQ(SetDeviceChannelMaps(swapped, swapped), kError_UnsupportedFormat); // one input only
    // The output map is still the device's own, although swapped would have been valid for that
    // side in the second refused call.
    EXPECT_EQ(GetDeviceChannelMap(false).GetChannels(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(SetDeviceChannelMaps(fits, swapped), kError_None);
    EXPECT_EQ(GetDeviceChannelMap(false).GetChannels(), (std::vector<int32_t>{1, 0}));
    const DeviceDescription standard = DefaultDeviceDescription();
    InstallDevice(&standard);
}

TEST(AudioDeviceSettings, UserDataIsOneSharedList)
{
    auto first = zvaudiodevice::GetUserData();
    ASSERT_TRUE(first);
    first->SetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, true);

    // Starts as false, so the true checked below can only have come from the list.
    bool useDocumentRate = false;
    EXPECT_TRUE(zvaudiodevice::GetUserData()->GetValue(zvaudiodevice::kUserData_UseDocumentSamplerate,
                                                       useDocumentRate));
    EXPECT_TRUE(useDocumentRate);
    // Compares the pointers, since two lists with equal contents would pass the value check above.
    EXPECT_EQ(zvaudiodevice::GetUserData().get(), first.get());
    // The list outlives this test, so the value is removed again for later users.
    first->Clear();
}

} // namespace
