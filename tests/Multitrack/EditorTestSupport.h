#pragma once
// Small model fixtures for the editor tests: a component with plain and normalised parameters.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioComponent.h"
#include "hbe/AudioParamNormalizer.h"

namespace edtest {

/// Three parameters: 0 a gain in dB (-96..6, default 0) whose keyframes are normalised, 1 a plain
/// amount (0..10, default 2), 2 a plain switch.
class TestComponent : public hbe::AudioComponent {
public:
    static boost::intrusive_ptr<TestComponent> Create(bool normalisedFirst = true)
    {
        boost::intrusive_ptr<TestComponent> c(new TestComponent);
        c->SetParameters({Param(u"Gain", -96.0f, 6.0f, 0.0f, normalisedFirst), Param(u"Amount", 0.0f, 10.0f, 2.0f),
                          Param(u"Switch", 0.0f, 1.0f, 0.0f)});
        return c;
    }
    /// A component without parameters.
    static boost::intrusive_ptr<TestComponent> CreateEmpty() { return new TestComponent; }

private:
    static hbe::AudioParam::Description Param(const char16_t* name, float minimum, float maximum, float initial,
                                              bool normalised = false)
    {
        hbe::AudioParam::Description d;
        d.name = name;
        d.minimum = minimum;
        d.maximum = maximum;
        d.defaultValue = initial;
        if (normalised)
            d.scale = hbe::AudioParamNormalizer::Scale::Linear;
        return d;
    }
};

} // namespace edtest
