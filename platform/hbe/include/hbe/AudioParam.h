#pragma once
// One numbered parameter of a component: its name and range, its automation (a keyframe
// container whose values are normalised to 0…1 when the parameter has a normaliser, else plain
// values), and what the last automation write pass replaced. The current value lives with the
// component (AudioComponent::GetParam): an effect keeps its own. Main thread.

#include <cstdint>
#include <optional>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioParamNormalizer.h"
#include "hvc/KeyframeContainer.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioParam : public zvcore::utility::RefCountedObject {
public:
    struct Description {
        zvcore::UTF16String name;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float defaultValue = 0.0f;
        /// The scale of its keyframes; none for a plain parameter (a switch, a count).
        std::optional<AudioParamNormalizer::Scale> scale;
        /// Whether its keyframes drive it (false: a setting that only takes a value).
        bool automatable = true;
        /// Shown among the component's controls (false: kept for its presets only).
        bool exposed = true;
    };

    /// The keyframe container's default is the default value, normalised when there is a scale.
    static boost::intrusive_ptr<AudioParam> Create(const Description& description);
    ~AudioParam() override;

    const zvcore::UTF16String& GetName() const { return description_.name; }
    float GetMinimum() const { return description_.minimum; }
    float GetMaximum() const { return description_.maximum; }
    float GetDefaultValue() const { return description_.defaultValue; }
    /// Whether its keyframes may drive it.
    bool CanAutomate() const { return description_.automatable; }
    bool IsExposed() const { return description_.exposed; }
    /// Null for a plain parameter.
    const AudioParamNormalizer* GetNormalizer() const { return normalizer_ ? &*normalizer_ : nullptr; }
    /// A plain value clamped to the range (NaN gives the default).
    float Clamp(float value) const;

    hvc::KeyframeContainer& GetKeyframeContainer() { return keyframes_; }
    const hvc::KeyframeContainer& GetKeyframeContainer() const { return keyframes_; }

    /// Whether it follows its keyframes when played; off, it plays the component's current value.
    bool IsAutomationOn() const { return automationOn_; }
    void SetAutomationOn(bool on) { automationOn_ = on; }

    /// Whether a write pass leaves it alone (a parameter the user keeps out of automation writing).
    bool IsSafeDuringWrite() const { return safeDuringWrite_; }
    void SetSafeDuringWrite(bool safe) { safeDuringWrite_ = safe; }

    // ---- automation write passes
    /// One step of a write pass: the keyframes in [start, end] are replaced by `written` (those
    /// of them in that range). The first step after DetachPreviousKeyframes keeps the keyframes
    /// as they were before it. Does nothing for a parameter safe during write or an empty range.
    void WriteKeyframes(int64_t start, int64_t end, const hvc::KeyframeSet& written);
    /// The keyframes as they were before the write pass that changed them since the last call,
    /// once; with no such pass, the keyframes as they are (so comparing them with the container
    /// shows no change).
    hvc::KeyframeSet DetachPreviousKeyframes();

private:
    explicit AudioParam(const Description& description);

    Description description_;
    std::optional<AudioParamNormalizer> normalizer_;
    hvc::KeyframeContainer keyframes_;
    std::optional<hvc::KeyframeSet> beforeWrite_;
    bool safeDuringWrite_ = false;
    bool automationOn_ = true;
};

} // namespace hbe
