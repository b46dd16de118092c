/*
 * Exposes a clip's pan as a normalised section parameter, backed by two values: the one stored in
 * the clip's property list and the one in the volume component. While the section is on, the
 * component is what gets read; while it is off, the stored value is. Switching off centres the
 * component but keeps the stored pan, and switching on pushes that pan back. An active model also
 * listens to the component and reports pan and keyframe changes as parameter changes.
 */
#include "Tonewise/SectionModelPan.h"

#include "Tonewise/ClipProperties.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/TonewiseKeys.h"
#include "TonewiseRegistrations.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioParams.h"
#include "hbe/Clip.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionParams.h"

namespace app::Tonewise {

namespace {

using Params = tonewise::SectionModelPanParams;

// The ends of the component's pan scale. Reading, writing and change reports all convert with this
// same pair, which keeps the three in agreement.
constexpr float kLeft = -100.0f;
constexpr float kRight = 100.0f;

std::string StoredPanPath() { return MakeNestedPath(kPanSectionKey, kPanKey, kValueKey); }

} // namespace

SectionModelPan::SectionModelPan(const std::string& adjustmentsMode,
                                 boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip, bool listenToComponents)
    : SectionModelHalvernBase(adjustmentsMode, clip, kPanSectionKey, Params::kEnabled, Params::sParamDefinitions,
                              listenToComponents),
      clip_(std::move(clip))
{
}

// Both callbacks capture a plain `this`, so neither connection may outlive the model.
SectionModelPan::~SectionModelPan()
{
    keyframeConnection_.disconnect();
    panConnection_.disconnect();
}

std::string SectionModelPan::GetName() const { return tonewise::kModelPan; }

bool SectionModelPan::IsSectionOn() const
{
    bool on = true;
    // If the enabled state cannot be read, the parameter's own default decides.
    if (GetSectionEnabled(on) != tonewise::kResult_NoError)
        on = GetParamDefinition(Params::kEnabled).GetDefaultValue() >= 0.5f;
    return on;
}

// The component is used only when asked for and present; otherwise the stored pan is returned, or
// 0.5, the middle of the normalised range, if the clip has none.
float SectionModelPan::GetPanValue(bool useComponent) const
{
    if (const auto gain = clip_->GetVolumeComp(); useComponent && gain)
        return tonewise::modelutils::ToNormalized(kLeft, kRight, gain->GetParam(hbe::AudioGainComp::kPan));
    float stored = 0.5f;
    GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), StoredPanPath(), stored);
    return stored;
}

void SectionModelPan::SetPanToComponent(float normalized)
{
    if (const auto gain = clip_->GetVolumeComp())
        gain->SetParam(hbe::AudioGainComp::kPan, tonewise::modelutils::ToPhysical(kLeft, kRight, normalized));
}

void SectionModelPan::SetPan(float normalized)
{
    // The comparison is with the value the section currently shows: the component's while on, the
    // stored one while off. It is exact, so even a tiny difference is written.
    if (GetPanValue(IsSectionOn()) == normalized)
        return;
    {
        const std::string path = StoredPanPath();
        hbe::PropertyListSignalSuspender hold(clip_->GetPropertyList(), true, tonewise::kBasicAdjustmentsProperty, path);
        SetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), path, normalized);
    }
    // Also while the section is off: the stored pan is the user's, the clip's follows it.
    SetPanToComponent(normalized);
}

bool SectionModelPan::IsPanAutomated() const
{
    // Only the pan's own keyframes lock it: the same component's volume envelope does not.
    const auto gain = clip_->GetVolumeComp();
    // Each step may yield null, and a missing component, parameter set or pan parameter counts as
    // not automated. Keyframes alone are not enough either: automation must also be on.
    const auto params = gain ? gain->GetAudioParams() : nullptr;
    const auto pan = params ? params->GetAudioParam(hbe::AudioGainComp::kPan) : nullptr;
    return pan && pan->IsAutomationOn() && !pan->GetKeyframeContainer().IsEmpty();
}

int SectionModelPan::SetParamNormalized(int id, float normalized)
{
    if (GetParamDefinition(id).IsReadOnly())
        return tonewise::kResult_ReadOnly;
    if (id == Params::kPan) {
        SetPan(normalized);
        return tonewise::kResult_NoError;
    }
    // The state is compared before and after the base class handles the call, so the component is
    // touched only on a real switch and not when the same state is set again.
    const bool wasOn = IsSectionOn();
    const int result = SectionModelHalvernBase::SetParamNormalized(id, normalized);
    const bool isOn = IsSectionOn();
    if (isOn && !wasOn)
        SetPanToComponent(GetPanValue(false));
    else if (wasOn && !isOn)
        SetPanToComponent(0.5f);
    return result;
}

int SectionModelPan::GetParamNormalized(int id, float& normalized) const
{
    if (id == Params::kPan) {
        normalized = GetPanValue(IsSectionOn());
        return tonewise::kResult_NoError;
    }
    if (id == Params::kLocked) {
        const int channels = clip_->GetAudioFormat().GetChannelCount();
        // Pan is offered as unlocked only for one or two channels without pan automation; a
        // six-channel clip reads as locked whatever its keyframes.
        normalized = IsPanAutomated() || (channels != 1 && channels != 2) ? 1.0f : 0.0f;
        return tonewise::kResult_NoError;
    }
    return SectionModelHalvernBase::GetParamNormalized(id, normalized);
}

void SectionModelPan::SetActive(bool active)
{
    SectionModelHalvernBase::SetActive(active);
    // Old connections go first in both cases, so activating twice does not report each change
    // twice, and deactivating ends with none.
    keyframeConnection_.disconnect();
    panConnection_.disconnect();
    const auto gain = active ? clip_->GetVolumeComp() : nullptr;
    if (!gain)
        return;
    panConnection_ = gain->ConnectParameterChanged(
        hbe::AudioGainComp::kPan, [this](unsigned index, float value) { OnPanParameterChanged(index, value); });
    if (const auto params = gain->GetAudioParams())
        if (const auto pan = params->GetAudioParam(hbe::AudioGainComp::kPan))
            keyframeConnection_ = pan->GetKeyframeContainer().ConnectChanged([this] { OnPanKeyframesChanged(); });
}

void SectionModelPan::OnPanParameterChanged(unsigned index, float value)
{
    // The section's parameter is normalised; the component reports its own scale.
    if (index == hbe::AudioGainComp::kPan)
        NotifyParamChanged(Params::kPan, tonewise::modelutils::ToNormalized(kLeft, kRight, value));
}

void SectionModelPan::OnPanKeyframesChanged()
{
    // The parameter is looked up again on each call instead of being captured, and a null at any
    // step reports 0.
    const auto gain = clip_->GetVolumeComp();
    const auto params = gain ? gain->GetAudioParams() : nullptr;
    const auto pan = params ? params->GetAudioParam(hbe::AudioGainComp::kPan) : nullptr;
    NotifyParamChanged(Params::kLocked, pan && !pan->GetKeyframeContainer().IsEmpty() ? 1.0f : 0.0f);
}

// The definition and document are not needed for pan; they are accepted so that the function has
// the signature CreateSectionMultiModel is given for the loudness section too.
SectionModelPtr CreatePanSectionModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition&,
                                      const boost::intrusive_ptr<MultitrackDocument>&,
                                      const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents)
{
    auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    if (!audio)
        return nullptr;
    return new SectionModelPan(adjustmentsMode, audio, listenToComponents);
}

// The registration happens as a side effect of initialising this constant; `extern` gives it
// external linkage despite the const.
extern const bool kPanSectionRegistered = [] {
    tonewise::factory::RegisterModelClass(
        tonewise::kModelPan,
        [](const std::string& mode, const tonewise::SectionDefinition& definition,
           const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
           const tonewise::ClipModelList& clipModels, bool listen, SectionModelPtr& result) {
            CreateSectionMultiModel(mode, definition, handler, clipModels, listen, result, &CreatePanSectionModel);
        });
    return true;
}();

} // namespace app::Tonewise
