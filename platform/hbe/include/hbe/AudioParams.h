#pragma once
// The numbered parameters of a component, in a fixed order, and the automation mode they are read
// in. Made by the component with its parameters; the list does not change afterwards. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioParam.h"

namespace hbe {

class AudioParams : public zvcore::utility::RefCountedObject {
public:
    static boost::intrusive_ptr<AudioParams> Create(std::vector<boost::intrusive_ptr<AudioParam>> params);
    ~AudioParams() override;

    unsigned GetNumParams() const { return unsigned(params_.size()); }
    /// Null for an index past the end (or negative).
    boost::intrusive_ptr<AudioParam> GetAudioParam(int index) const;
    /// The same without taking a reference, for reads that keep none; a parameter lives as long
    /// as the list.
    AudioParam* PeekAudioParam(int index) const
    {
        return index >= 0 && size_t(index) < params_.size() ? params_[size_t(index)].get() : nullptr;
    }

    /// The parameter's name; empty for an index past the end (or negative).
    const zvcore::UTF16String& GetParameterName(int index) const;
    /// The parameter's keyframes, keeping the parameter alive while held; null for an index past
    /// the end (or negative).
    std::shared_ptr<hvc::KeyframeContainer> GetKeyframeContainer(int index) const;

    /// How the parameters follow their keyframes (0 off, 1 read, 2 write, 3 latch, 4 touch), with
    /// the time value that goes with it; both kept as given.
    void SetAutomationMode(unsigned mode, int64_t time);
    unsigned GetAutomationMode() const { return mode_; }
    int64_t GetAutomationModeTime() const { return modeTime_; }

    /// Whether one parameter follows its keyframes when played (true until switched off); a
    /// parameter switched off plays its current value. An index past the end changes nothing.
    void SetAutomation(int index, bool on);
    bool IsAutomationOn(int index) const;
    /// A parameter with automation on holds keyframes.
    bool IsAnyParamAutomated() const;

private:
    explicit AudioParams(std::vector<boost::intrusive_ptr<AudioParam>> params);

    std::vector<boost::intrusive_ptr<AudioParam>> params_;
    unsigned mode_ = 1;
    int64_t modeTime_ = 0;
};

} // namespace hbe
