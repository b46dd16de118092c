#pragma once
// The current audio device as the application sees it: its channels by direction, its sample
// rate and the rates it supports, and the channel maps in use. Devices are stored descriptions:
// a default output (stereo, 44100 Hz, four rates, no input) until a description is installed.
// Any thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/ChannelMap.h"

namespace zvaudiodevice {

/// What a device offers. Rates in Hz.
struct DeviceDescription {
    zvcore::UTF16String name;
    std::vector<zvcore::UTF16String> inputChannelNames;
    std::vector<zvcore::UTF16String> outputChannelNames;
    std::vector<float> supportedSampleRates;
    float sampleRate = 44100.0f;
    uint32_t driverClassID = 0;
    /// What names each side of the device across runs (a session remembers it); empty for none.
    zvcore::UTF16String inputID;
    zvcore::UTF16String outputID;
};

/// The stand-in's default: "Default Output", stereo ("Left", "Right"), 44100/48000/88200/96000 Hz
/// at 44100, no input, the default driver class, output identifier "hv.default.output".
DeviceDescription DefaultDeviceDescription();

/// A view of the current device, taken when asked for: it does not follow later changes.
class AudioDevice {
public:
    explicit AudioDevice(DeviceDescription description) : description_(std::move(description)) {}

    int32_t GetChannelCount(bool input) const;
    const std::vector<zvcore::UTF16String>& GetChannelNames(bool input) const;
    double GetSampleRate() const { return description_.sampleRate; }
    const std::vector<float>& GetSupportedSampleRates() const { return description_.supportedSampleRates; }
    uint32_t GetDriverClassID() const { return description_.driverClassID; }
    const zvcore::UTF16String& GetName() const { return description_.name; }
    /// The identifier of the input or output side; empty when the side has none.
    const zvcore::UTF16String& GetUID(bool input) const { return input ? description_.inputID : description_.outputID; }
    /// The device of one side as a session records it (the side's identifier, which stays the same
    /// across runs); empty when the side has none. Sessions compare it to tell whether they were
    /// made on this device.
    const zvcore::UTF16String& GetDeviceName(bool input) const { return GetUID(input); }
    const DeviceDescription& GetDescription() const { return description_; }

private:
    DeviceDescription description_;
};

/// Which device channels a direction uses, in order, each position with the layout it carries.
using DeviceChannelMap = zvmediatypes::ChannelMap;

/// The current device; null when there is none.
std::shared_ptr<const AudioDevice> GetCurrentDevice();
/// The map in use for a direction: every channel of the current device, each position with the
/// channel's description in the device's layout, unless one was set.
DeviceChannelMap GetDeviceChannelMap(bool input);
/// Puts both maps in use. An error code, and neither is changed, when there is no device or a
/// position names a channel the device does not have in that direction.
int32_t SetDeviceChannelMaps(const zvmediatypes::ChannelMap& input, const zvmediatypes::ChannelMap& output);
/// Moves the current device to `rate`; an error code when there is no device or it does not
/// support the rate (the device is then unchanged).
int32_t SetSampleRate(float rate);

// Set-up: the platform layer of a host, and tests.
/// Installs `description` as the current device (its maps become all of its channels); null
/// leaves no current device.
void InstallDevice(const DeviceDescription* description);
/// Replaces a direction's map (an empty map included).
void SetDeviceChannelMap(bool input, DeviceChannelMap map);

} // namespace zvaudiodevice
