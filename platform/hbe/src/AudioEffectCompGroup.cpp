#include "hbe/AudioEffectCompGroup.h"

namespace hbe {

using Scale = AudioParamNormalizer::Scale;

AudioEffectStageComp::AudioEffectStageComp(bool output) : output_(output)
{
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

zvcore::UTF16String AudioEffectStageComp::GetIdentifier() const
{
    return output_ ? u"hbe.RackOutput" : u"hbe.RackInput";
}
zvcore::UTF16String AudioEffectStageComp::GetDisplayName() const { return output_ ? u"Rack Output" : u"Rack Input"; }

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
    copy->format_ = format_;
    copy->input_ = input_->Clone();
    copy->output_ = output_->Clone();
    return copy;
}

zvcore::UTF16String AudioEffectCompGroup::GetIdentifier() const { return u"hbe.RackGroup"; }
zvcore::UTF16String AudioEffectCompGroup::GetDisplayName() const { return u"Rack"; }

} // namespace hbe
