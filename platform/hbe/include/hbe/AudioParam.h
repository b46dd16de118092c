#pragma once
// One numbered parameter of a component: its name and range, its automation (a keyframe
// container whose values are normalised to 0…1 when the parameter has a normaliser, else plain
// values), and what the last automation write pass replaced. The current value lives with the
// component (AudioComponent::GetParam): an effect keeps its own. Main thread.
//
// A session holds tens of thousands of parameters of a few dozen kinds: the description and
// normaliser are shared by every parameter described alike, and an untouched parameter holds no
// curve or write state of its own.

#include <cstdint>
#include <memory>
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

    const zvcore::UTF16String& GetName() const { return shared_->description.name; }
    float GetMinimum() const { return shared_->description.minimum; }
    float GetMaximum() const { return shared_->description.maximum; }
    float GetDefaultValue() const { return shared_->description.defaultValue; }
    /// Whether its keyframes may drive it.
    bool CanAutomate() const { return shared_->description.automatable; }
    bool IsExposed() const { return shared_->description.exposed; }
    /// Null for a plain parameter.
    const AudioParamNormalizer* GetNormalizer() const
    {
        return shared_->normalizer ? &*shared_->normalizer : nullptr;
    }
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

    /// The description as kept: the range mended, the default clamped into it, with its
    /// normaliser. One per distinct description, shared; never changes.
    struct Shared {
        Description description;
        std::optional<AudioParamNormalizer> normalizer;
    };

private:
    explicit AudioParam(std::shared_ptr<const Shared> shared);

    std::shared_ptr<const Shared> shared_;
    hvc::KeyframeContainer keyframes_;
    // Only while a write pass has changed the keyframes.
    std::unique_ptr<hvc::KeyframeSet> beforeWrite_;
    bool safeDuringWrite_ = false;
    bool automationOn_ = true;
};

} // namespace hbe
