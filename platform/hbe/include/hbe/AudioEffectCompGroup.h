#pragma once
// The components an effects rack keeps around its slots: the group itself (its wet/dry mix) and
// the stages before and after the chain (their gains). Their values and automation are saved
// with the rack; the group reports the format of the audio the rack processes. Main thread.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioComponent.h"
#include "hbe/AudioFormat.h"

namespace hbe {

/// The input or output stage of a rack.
class AudioEffectStageComp : public AudioComponent {
public:
    enum Parameter {
        /// "Gain": a linear gain, 0 (silent) to 4 (+12 dB), 1 at first.
        kGain = 0,
    };
    static boost::intrusive_ptr<AudioEffectStageComp> Create(bool output);
    boost::intrusive_ptr<AudioEffectStageComp> Clone() const;
    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;

private:
    explicit AudioEffectStageComp(bool output);
    bool output_;
};

class AudioEffectCompGroup : public AudioComponent {
public:
    enum Parameter {
        /// "Mix": the share of processed audio, 0 (dry) to 1 (all processed), 1 at first.
        kMix = 0,
    };
    static boost::intrusive_ptr<AudioEffectCompGroup> Create();
    /// A group of its own with the same values, automation and format, its stages cloned.
    boost::intrusive_ptr<AudioEffectCompGroup> Clone() const;
    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;

    /// The format of the audio the rack processes.
    virtual AudioFormat GetWaveFormat() const { return format_; }
    void SetWaveFormat(const AudioFormat& format) { format_ = format; }

    boost::intrusive_ptr<AudioEffectStageComp> GetInputComponent() const { return input_; }
    boost::intrusive_ptr<AudioEffectStageComp> GetOutputComponent() const { return output_; }

private:
    AudioEffectCompGroup();
    AudioFormat format_;
    boost::intrusive_ptr<AudioEffectStageComp> input_;
    boost::intrusive_ptr<AudioEffectStageComp> output_;
};

} // namespace hbe
