#pragma once
// A component holding one effect of the effects host: what a rack slot holds. Main thread.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioComponent.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class AudioHvComp : public AudioComponent {
public:
    /// Null for a null effect.
    static boost::intrusive_ptr<AudioHvComp> Create(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter);
    ~AudioHvComp() override;

    /// The effect; never null.
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetAudioFilter() const;

private:
    explicit AudioHvComp(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter);
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter_;
};

} // namespace hbe
