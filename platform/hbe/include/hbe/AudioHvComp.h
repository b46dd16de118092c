#pragma once
// A component holding one effect of the effects host: what a rack slot holds. Its parameters are
// the effect's, in the descriptor's order, each normalised over the effect's range (on the
// effect's scale); their values are the effect's own. Main thread.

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
    /// A component waiting for its effect (one the factory does not make here): no effect and no
    /// parameters until SetHvComponent gives it one. It renders nothing and takes no values.
    static boost::intrusive_ptr<AudioHvComp> CreateWithoutFilter();
    ~AudioHvComp() override;

    /// The effect; null only for a component made without one and not given one yet.
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetAudioFilter() const;
    /// Puts another effect in (a proxy holding this one's state, or the effect revived from it);
    /// the parameters and their automation stay. A null effect is refused.
    void SetViDevoonent(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter);
    /// Installs the effect of a component made without one (then taking the effect's parameters),
    /// or replaces the effect as SetViDevoonent does. A null effect is refused.
    void SetHvComponent(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter);
    /// A component of its own over a clone of the effect, with the automation and the bypass.
    boost::intrusive_ptr<AudioHvComp> Clone() const;

    /// The effect's identifier and display name.
    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;
    /// Forward to the effect's SetParameter and GetParameter by index.
    bool SetParam(int index, float value) override;
    float GetParam(int index) const override;
    /// The effect's latency at that rate; 0 without an effect.
    int GetLatency(int sampleRate) const override;

private:
    explicit AudioHvComp(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter);
    void TakeParametersOf(const zvaudiofilterhost::AudioFilter& filter);
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter_;
};

} // namespace hbe
