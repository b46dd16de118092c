/*
 * Keeps the one current device and its two channel maps in a single static object, guarded by one
 * mutex. Readers get a shared pointer or a copy, so what they hold stays as it was when another
 * thread changes the device. A stored device is not edited in place: a new rate copies the
 * description, builds a new object and swaps the pointer. Installing a device resets both maps to
 * all of its channels, while a rate change leaves them alone, so a caller who wants its maps kept
 * across an install must put them back.
 */
#include "zvaudiodevice/AudioDevice.h"

#include <algorithm>
#include <mutex>
#include <numeric>

#include "zvaudiodevice/AudioDeviceSettings.h"

namespace zvaudiodevice {

namespace {

// Every channel in order; each position carries the channel's description in the device's layout,
// so the map reads back the same from its text.
DeviceChannelMap AllChannels(size_t count)
{
    std::vector<int32_t> channels(count);
    std::iota(channels.begin(), channels.end(), 0);
    DeviceChannelMap map(channels);
    const zvmediatypes::AudioChannelLayout layout = zvmediatypes::CreateMultichannelLayout(int(count));
    // Position i takes entry i of the layout, so a count of 2 labels channels 0 and 1; a count of
    // 0 leaves the map empty.
    for (size_t i = 0; i < count; ++i)
        map.SetChannelLayout(int32_t(i), {layout[i]});
    return map;
}

// With two channels, 0 and 1 pass while 2 and -1 fail. An empty map passes too, which lets a
// device without inputs take an empty input map.
bool FitsDevice(const DeviceChannelMap& map, int32_t channelCount)
{
    const std::vector<int32_t>& channels = map.GetChannels();
    return std::all_of(channels.begin(), channels.end(),
                       [channelCount](int32_t channel) { return channel >= 0 && channel < channelCount; });
}

struct CurrentDevice {
    std::mutex mutex;
    std::shared_ptr<const AudioDevice> device;
    DeviceChannelMap inputMap;
    DeviceChannelMap outputMap;

    // Needs no lock: it runs while the static in Current() is being made, before another thread
    // can reach it. InstallDevice calls Install with the mutex held.
    CurrentDevice() { Install(DefaultDeviceDescription()); }

    void Install(const DeviceDescription& description)
    {
        device = std::make_shared<const AudioDevice>(description);
        inputMap = DeviceChannelMap(AllChannels(description.inputChannelNames.size()));
        outputMap = DeviceChannelMap(AllChannels(description.outputChannelNames.size()));
    }
};

CurrentDevice& Current()
{
    static CurrentDevice current;
    return current;
}

} // namespace

DeviceDescription DefaultDeviceDescription()
{
    DeviceDescription description;
    description.name = u"Default Output";
    description.outputChannelNames = {u"Left", u"Right"};
    description.supportedSampleRates = {44100.0f, 48000.0f, 88200.0f, 96000.0f};
    description.sampleRate = 44100.0f;
    description.driverClassID = kDriverClass_Default;
    description.outputID = u"hv.default.output";
    return description;
}

int32_t AudioDevice::GetChannelCount(bool input) const
{
    return static_cast<int32_t>(GetChannelNames(input).size());
}

const std::vector<zvcore::UTF16String>& AudioDevice::GetChannelNames(bool input) const
{
    return input ? description_.inputChannelNames : description_.outputChannelNames;
}

std::shared_ptr<const AudioDevice> GetCurrentDevice()
{
    CurrentDevice& current = Current();
    std::lock_guard guard(current.mutex);
    return current.device;
}

DeviceChannelMap GetDeviceChannelMap(bool input)
{
    CurrentDevice& current = Current();
    std::lock_guard guard(current.mutex);
    return input ? current.inputMap : current.outputMap;
}

int32_t SetSampleRate(float rate)
{
    CurrentDevice& current = Current();
    std::lock_guard guard(current.mutex);
    if (!current.device)
        return kError_NoDevice;
    const std::vector<float>& rates = current.device->GetSupportedSampleRates();
    // The match is exact, so 44100 is found in the default list and 44100.5 is not.
    if (std::find(rates.begin(), rates.end(), rate) == rates.end())
        return kError_UnsupportedFormat;
    DeviceDescription description = current.device->GetDescription();
    description.sampleRate = rate;
    // Views handed out earlier share the old object and still report the old rate.
    current.device = std::make_shared<const AudioDevice>(std::move(description));
    return kError_None;
}

int32_t SetDeviceChannelMaps(const zvmediatypes::ChannelMap& input, const zvmediatypes::ChannelMap& output)
{
    CurrentDevice& current = Current();
    std::lock_guard guard(current.mutex);
    if (!current.device)
        return kError_NoDevice;
    // Both maps are checked before either is assigned, so a bad output map cannot leave a new
    // input map behind.
    if (!FitsDevice(input, current.device->GetChannelCount(true)) ||
        !FitsDevice(output, current.device->GetChannelCount(false)))
        return kError_UnsupportedFormat;
    current.inputMap = input;
    current.outputMap = output;
    return kError_None;
}

void InstallDevice(const DeviceDescription* description)
{
    CurrentDevice& current = Current();
    std::lock_guard guard(current.mutex);
    if (description) {
        current.Install(*description);
    } else {
        current.device.reset();
        current.inputMap = DeviceChannelMap();
        current.outputMap = DeviceChannelMap();
    }
}

void SetDeviceChannelMap(bool input, DeviceChannelMap map)
{
    // The map is stored without a check against the device, so the caller answers for its channel
    // numbers.
    CurrentDevice& current = Current();
    std::lock_guard guard(current.mutex);
    (input ? current.inputMap : current.outputMap) = std::move(map);
}

} // namespace zvaudiodevice
