#include "zvplayer/AudioDeviceRenderer.h"

namespace zvplayer {

AudioDeviceRenderer& AudioDeviceRenderer::Instance()
{
    static AudioDeviceRenderer renderer;
    return renderer;
}

bool AudioDeviceRenderer::CanBeRendered(float sampleRate) const
{
    // A NaN compares false both ways and is refused.
    return sampleRate >= lowest_.load() && sampleRate <= highest_.load();
}

void AudioDeviceRenderer::SetRenderableSampleRates(float lowest, float highest)
{
    lowest_.store(lowest);
    highest_.store(highest);
}

} // namespace zvplayer
