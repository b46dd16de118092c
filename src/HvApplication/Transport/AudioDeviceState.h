#pragma once
// The state of the audio devices: which driver and devices are open, and their settings.

#include <boost/noncopyable.hpp>

namespace app {

class AudioDeviceState : private boost::noncopyable {
public:
    static AudioDeviceState& Get();

    void Initialize();
    void Terminate();

private:
    AudioDeviceState() = default;
};

} // namespace app
