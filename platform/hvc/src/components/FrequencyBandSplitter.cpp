/*
 * Describes a band splitter to the filter host: a band count from 2 to 8, then the crossover
 * frequencies. It reports itself as an offline process, yet CreateOfflineProcess returns null for
 * every format.
 */
#include "hvc/components/FrequencyBandSplitter.h"

#include <string>

#include "hvc/components/ComponentIDs.h"

namespace hvc::components {

namespace {

const zvaudiofilterhost::AudioFilterDescriptor& Descriptor()
{
    // Built on the first call and shared by all instances.
    static const zvaudiofilterhost::AudioFilterDescriptor descriptor = [] {
        // Defaults that suit three bands at any usual rate, and rise for more.
        const double crossovers[FrequencyBandSplitter::kMaxCrossovers] = {300, 3000, 6000, 9000, 12000, 15000, 18000};
        std::vector<zvaudiofilterhost::AudioFilterParameter> parameters{{"BandCount", 2.0, 8.0, 3.0}};
        // BandCount takes index 0, so the number in each name is also the parameter's index:
        // Crossover1, 300 Hz by default, is parameter 1.
        for (int i = 0; i < FrequencyBandSplitter::kMaxCrossovers; ++i)
            parameters.push_back({"Crossover" + std::to_string(i + 1), 0.0, 192000.0, crossovers[i], false, "Hz"});
        return zvaudiofilterhost::AudioFilterDescriptor(kFrequencyBandSplitterComponentID, u"Frequency Band Splitter",
                                                        {}, std::move(parameters), {});
    }();
    return descriptor;
}

} // namespace

FrequencyBandSplitter::FrequencyBandSplitter() : AudioFilter(Descriptor()) {}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> FrequencyBandSplitter::Clone() const
{
    // The returned intrusive_ptr takes ownership of the new copy.
    return new FrequencyBandSplitter(*this);
}

bool FrequencyBandSplitter::IsOfflineProcess() const { return true; }

std::unique_ptr<zvaudiofilterhost::OfflineProcess>
FrequencyBandSplitter::CreateOfflineProcess(const zvaudiofilterhost::OfflineFormat&,
                                            zvaudiofilterhost::OfflineSource) const
{
    return nullptr;
}

} // namespace hvc::components
