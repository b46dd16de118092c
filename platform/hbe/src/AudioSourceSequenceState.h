#pragma once
// The state a sequence keeps beside its audio.

#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/spectral/BitMask.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

struct AudioSourceSequence::State {
    double masterGain = 0.0;
    mutable boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> amplify; // made when first asked for
    FadeParams fade;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> preview;
    boost::intrusive_ptr<AudioHvCompRack> rack = AudioHvCompRack::Create();
    boost::intrusive_ptr<spectral::BitMask> specMask;
    bool hasSpecRange = false;
    int64_t specStart = 0, specLength = 0;
    double specLow = 0.0, specHigh = 0.0;
    bool inverseFrequencies = false;
    bool playOnlySelected = false;
    bool offline = false;
    bool highPriority = false;
};

} // namespace hbe
