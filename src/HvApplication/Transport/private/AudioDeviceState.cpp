#include "Transport/AudioDeviceState.h"

namespace app {

AudioDeviceState& AudioDeviceState::Get()
{
    static AudioDeviceState instance;
    return instance;
}

// No audio device can be opened on this platform yet; there is no state to bring up or down.
void AudioDeviceState::Initialize() {}

void AudioDeviceState::Terminate() {}

} // namespace app
