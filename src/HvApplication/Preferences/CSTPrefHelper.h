#pragma once
// Sample-type conversion defaults: the user's last choices of channel mixing, dithering and
// resampling, kept in "Root.Prefs.ConvertSampleType", and the ready parameter set for converting
// one audio format to another. Stateless; an unreadable preference gives its default and an
// unwritable one is dropped.

#include <cstdint>

#include "hbe/ConvertSampleTypeParameters.h"

namespace hbe {
class AudioFormat;
}

namespace app::CSTPrefHelper {

/// Parameters for converting `source` to `target`: the target's rate, depth and layout, the stored
/// mix for the two channel counts, the stored resampling and dither choices, and dither wanted
/// exactly when the target has fewer bits than the source. "DefaultDitherEnabled" is not consulted.
hbe::ConvertSampleTypeParameters GetDefaultParams(const hbe::AudioFormat& source, const hbe::AudioFormat& target);

/// Left and right mix for the channel counts; 100.0 each when the target has more channels than
/// the source, else 50.0, when nothing is stored.
void GetDefaultChannelsParams(uint32_t sourceChannels, uint32_t targetChannels, double& leftMix, double& rightMix);
bool GetDefaultDitherEnablement();
void GetDefaultDitherParams(dsp::DitherPDF& pdf, dsp::DitherShaping& shaping, double& crossover, double& strength,
                            dsp::DitherAdaptive& adaptive, hbe::DitherDynamicAmountType& dynamicAmount);
void GetDefaultResamplingParams(double& quality, bool& prePostFilter);

void CommitDefaultChannelsParams(uint32_t sourceChannels, int32_t targetChannels, double leftMix, double rightMix);
void CommitDefaultDitherEnablement(bool enabled);
void CommitDefaultDitherParams(dsp::DitherPDF pdf, dsp::DitherShaping shaping, double crossover, double strength,
                               dsp::DitherAdaptive adaptive, hbe::DitherDynamicAmountType dynamicAmount);
void CommitDefaultResamplingParams(double quality, bool prePostFilter);

} // namespace app::CSTPrefHelper
