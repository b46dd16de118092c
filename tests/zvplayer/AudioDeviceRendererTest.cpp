/*
 * Checks which sample rates the shared renderer accepts, first with its default range and then
 * with a range set by the test.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zvplayer/AudioDeviceRenderer.h"

namespace {

using zvplayer::AudioDeviceRenderer;

TEST(AudioDeviceRenderer, RendersRatesFrom6000To192000HzUnlessSetOtherwise)
{
    const AudioDeviceRenderer& renderer = AudioDeviceRenderer::Instance();
    struct Case {
        float rate;
        bool rendered;
    };
    // Both ends belong to the range. NaN compares false with either end, so it needs a check that
    // asks for being inside, not one that looks for being outside.
    for (const Case& c : {Case{5999.0f, false}, Case{6000.0f, true}, Case{44100.0f, true}, Case{192000.0f, true},
                          Case{192001.0f, false}, Case{0.0f, false}, Case{std::numeric_limits<float>::quiet_NaN(), false}})
        EXPECT_EQ(renderer.CanBeRendered(c.rate), c.rendered) << c.rate;
}

TEST(AudioDeviceRenderer, TheRangeCanBeSet)
{
    AudioDeviceRenderer& renderer = AudioDeviceRenderer::Instance();
    renderer.SetRenderableSampleRates(44100.0f, 48000.0f);
    EXPECT_FALSE(renderer.CanBeRendered(32000.0f));
    EXPECT_TRUE(renderer.CanBeRendered(48000.0f));
    EXPECT_FALSE(renderer.CanBeRendered(96000.0f));
    // Puts the default range back, because the one instance is shared with the other tests.
    renderer.SetRenderableSampleRates(AudioDeviceRenderer::kLowestSampleRate, AudioDeviceRenderer::kHighestSampleRate);
    EXPECT_TRUE(renderer.CanBeRendered(96000.0f));
}

} // namespace
