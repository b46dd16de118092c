/*
 * Describes an effect rack as components: a group with a mix parameter and two stages, one at its
 * input and one at its output, each with a gain. Copies are made by building a fresh object and
 * then taking over the settings, so every copy has its own GUID and no listeners.
 */
#include "hbe/AudioEffectCompGroup.h"

namespace hbe {

using Scale = AudioParamNormalizer::Scale;

AudioEffectStageComp::AudioEffectStageComp(bool output) : output_(output)
{
    // The parameters must exist before a clone copies its settings, because the copy runs over the
    // receiver's own parameters.
    SetParameters({{u"Gain", 0.0f, 4.0f, 1.0f, Scale::Linear}});
}

boost::intrusive_ptr<AudioEffectStageComp> AudioEffectStageComp::Create(bool output)
{
    return new AudioEffectStageComp(output);
}

boost::intrusive_ptr<AudioEffectStageComp> AudioEffectStageComp::Clone() const
{
    boost::intrusive_ptr<AudioEffectStageComp> copy = Create(output_);
    copy->CopySettingsFrom(*this);
    return copy;
}

const zvcore::UTF16String& AudioEffectStageComp::GetIdentifier() const
{
    static const zvcore::UTF16String input(u"hbe.RackInput"), output(u"hbe.RackOutput");
    return output_ ? output : input;
}
const zvcore::UTF16String& AudioEffectStageComp::GetDisplayName() const
{
    static const zvcore::UTF16String input(u"Rack Input"), output(u"Rack Output");
    return output_ ? output : input;
}

AudioEffectCompGroup::AudioEffectCompGroup()
    : input_(AudioEffectStageComp::Create(false)), output_(AudioEffectStageComp::Create(true))
{
    SetParameters({{u"Mix", 0.0f, 1.0f, 1.0f, Scale::Linear}});
}

boost::intrusive_ptr<AudioEffectCompGroup> AudioEffectCompGroup::Create() { return new AudioEffectCompGroup; }

boost::intrusive_ptr<AudioEffectCompGroup> AudioEffectCompGroup::Clone() const
{
    boost::intrusive_ptr<AudioEffectCompGroup> copy = Create();
    copy->CopySettingsFrom(*this);
    // The shared settings copy knows nothing of the format and the stages, so they follow here.
    // The stages are cloned rather than shared: changing the copy's gain leaves the original's
    // alone.
    copy->format_ = format_;
    copy->input_ = input_->Clone();
    copy->output_ = output_->Clone();
    return copy;
}

const zvcore::UTF16String& AudioEffectCompGroup::GetIdentifier() const
{
    static const zvcore::UTF16String identifier(u"hbe.RackGroup");
    return identifier;
}
const zvcore::UTF16String& AudioEffectCompGroup::GetDisplayName() const
{
    static const zvcore::UTF16String name(u"Rack");
    return name;
}

} // namespace hbe
