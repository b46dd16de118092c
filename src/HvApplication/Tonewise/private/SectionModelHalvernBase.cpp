#include "Tonewise/SectionModelHalvernBase.h"

#include <cmath>

#include "Tonewise/ClipProperties.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/TonewiseKeys.h"
#include "hbe/Clip.h"
#include "hbe/PropertyList.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/TonewiseConstants.h"

namespace app::Tonewise {

namespace {

/// Writes within this part of the stored value change nothing.
constexpr float kWriteTolerance = 0.001f;

float RoundToWhole(float value) { return std::floor(value + 0.5f); }

} // namespace

SectionModelHalvernBase::SectionModelHalvernBase(std::string adjustmentsMode, boost::intrusive_ptr<hbe::Clip> clip,
                                                 std::string sectionKey, int enableParamId,
                                                 std::vector<tonewise::ParamDefinition> params,
                                                 bool listenToComponents)
    : clip_(std::move(clip)), enableParamId_(enableParamId), sectionKey_(std::move(sectionKey)),
      listenToComponents_(listenToComponents), adjustmentsMode_(std::move(adjustmentsMode)),
      paramDefinitions_(std::move(params))
{
}

SectionModelHalvernBase::~SectionModelHalvernBase() = default;

int SectionModelHalvernBase::GetNumParams() const { return int(paramDefinitions_.size()); }

tonewise::ParamDefinition SectionModelHalvernBase::GetParamDefinition(int id) const
{
    static const tonewise::ParamDefinition invalid;
    return id >= 0 && id < GetNumParams() ? paramDefinitions_[size_t(id)] : invalid;
}

bool SectionModelHalvernBase::GetSectionDefinition(tonewise::SectionDefinition&) const { return false; }

bool SectionModelHalvernBase::ToPhysical(int id, float normalized, float& physical) const
{
    if (id < 0 || id >= GetNumParams())
        return false;
    const tonewise::ParamDefinition& d = paramDefinitions_[size_t(id)];
    const float value = tonewise::modelutils::ToPhysical(d.GetMinValue(), d.GetMaxValue(), normalized);
    physical = d.IsInteger() ? RoundToWhole(value) : value;
    return true;
}

bool SectionModelHalvernBase::ToNormalized(int id, float physical, float& normalized) const
{
    if (id < 0 || id >= GetNumParams())
        return false;
    const tonewise::ParamDefinition& d = paramDefinitions_[size_t(id)];
    normalized = tonewise::modelutils::ToNormalized(d.GetMinValue(), d.GetMaxValue(),
                                                    d.IsInteger() ? RoundToWhole(physical) : physical);
    return true;
}

int SectionModelHalvernBase::GetParamNormalized(int id, float& normalized) const
{
    if (id == enableParamId_) {
        bool on = true;
        const int result = GetSectionEnabled(on);
        if (result == tonewise::kResult_ValueNotRetrievable)
            on = GetParamDefinition(id).GetDefaultValue() >= 0.5f;
        else if (result != tonewise::kResult_NoError)
            return result;
        ToNormalized(id, on ? 1.0f : 0.0f, normalized);
        return tonewise::kResult_NoError;
    }
    return tonewise::kResult_ParamNotRecognized;
}

int SectionModelHalvernBase::SetParamNormalized(int id, float normalized)
{
    if (id == enableParamId_) {
        float physical = 0.0f;
        ToPhysical(id, normalized, physical);
        SetSectionEnabled(physical > 0.5f);
        return tonewise::kResult_NoError;
    }
    return tonewise::kResult_ParamNotRecognized;
}

int SectionModelHalvernBase::SetParamsNormalized(const std::map<int, float>& values)
{
    const bool wasSuspended = signalingSuspended_;
    signalingSuspended_ = true;
    int result = tonewise::kResult_NoError;
    for (const auto& [id, value] : values)
        if ((result = SetParamNormalized(id, value)) != tonewise::kResult_NoError)
            break;
    signalingSuspended_ = wasSuspended;
    if (!wasSuspended)
        modelChanged_(-1, -1.0f);
    else
        pendingAll_ = true;
    return result;
}

boost::signals2::connection SectionModelHalvernBase::RegisterForModelChanges(const ModelChangedSignal::slot_type& slot)
{
    return modelChanged_.connect(slot);
}

void SectionModelHalvernBase::SetActive(bool active)
{
    active_ = active;
    if (!active || !clip_) {
        clipPropertyConnection_.disconnect();
        return;
    }
    clipPropertyConnection_ = clip_->GetClipPropertyChangedSignal().connect(
        [this](const boost::intrusive_ptr<hbe::Clip>& clip, const zvcore::utility::ImmutableString& key,
               const std::set<std::string>& paths) { OnClipPropertyChanged(clip, key.str(), paths); });
}

void SectionModelHalvernBase::ResumeSignaling(bool emitPending)
{
    signalingSuspended_ = false;
    std::map<int, float> pending = std::move(pendingChanges_);
    const bool all = pendingAll_;
    pendingChanges_.clear();
    pendingAll_ = false;
    if (!emitPending)
        return;
    if (all) {
        modelChanged_(-1, -1.0f);
        return;
    }
    for (const auto& [id, value] : pending)
        modelChanged_(id, value);
}

int SectionModelHalvernBase::SetSectionEnabled(bool enabled)
{
    bool current = true;
    if (GetSectionEnabled(current) == tonewise::kResult_NoError && current == enabled)
        return tonewise::kResult_NoError;
    SetClipProperty(clip_, MakeNestedPath(sectionKey_, kEnabledKey), enabled);
    return tonewise::kResult_NoError;
}

int SectionModelHalvernBase::GetSectionEnabled(bool& enabled) const
{
    enabled = true;
    bool stored = true;
    if (!GetClipProperty(clip_, MakeNestedPath(sectionKey_, kEnabledKey), stored))
        return tonewise::kResult_ValueNotRetrievable;
    enabled = stored;
    return tonewise::kResult_NoError;
}

std::string SectionModelHalvernBase::GetParamValuePath(const std::string& sectionKey, const std::string& controlKey,
                                                       int paramId) const
{
    return MakeNestedPath(sectionKey, controlKey, IntToString(paramId), kValueKey);
}

void SectionModelHalvernBase::OnClipPropertyChanged(const boost::intrusive_ptr<hbe::Clip>&, const std::string& rootKey,
                                                    const std::set<std::string>& changedPaths)
{
    if (rootKey != tonewise::kBasicAdjustmentsProperty.str())
        return;
    for (const std::string& path : changedPaths)
        if (PathStartsWith(path, sectionKey_)) {
            NotifyParamChanged(-1, 0.0f);
            return;
        }
}

void SectionModelHalvernBase::NotifyParamChanged(int id, float value)
{
    if (!signalingSuspended_) {
        modelChanged_(id, value);
        return;
    }
    if (id == -1)
        pendingAll_ = true;
    else if (!pendingAll_)
        pendingChanges_[id] = value;
}

int SectionModelHalvernBase::ReadStoredParamValue(const std::string& controlKey, int id, float& physical) const
{
    if (!GetClipProperty(clip_, GetParamValuePath(sectionKey_, controlKey, id), physical))
        physical = GetParamDefinition(id).GetDefaultValue();
    return tonewise::kResult_NoError;
}

void SectionModelHalvernBase::WriteStoredParamValue(const std::string& controlKey, int id, float physical)
{
    float current = 0.0f;
    ReadStoredParamValue(controlKey, id, current);
    if (IsNearlyEqual(current, physical, kWriteTolerance))
        return;
    float normalized = 0.0f;
    ToNormalized(id, physical, normalized);
    // Its own write is not heard back as a change from elsewhere.
    const bool wasSuspended = signalingSuspended_;
    signalingSuspended_ = true;
    {
        const boost::intrusive_ptr<hbe::PropertyList> list = clip_->GetPropertyList();
        hbe::PropertyListSignalSuspender outer(list, true, tonewise::kBasicAdjustmentsProperty, std::string());
        hbe::PropertyListSignalSuspender inner(list, true, tonewise::kBasicAdjustmentsProperty, std::string());
        SetClipProperty(clip_, GetParamValuePath(sectionKey_, controlKey, id), physical);
    }
    signalingSuspended_ = wasSuspended;
    NotifyParamChanged(id, normalized);
}

} // namespace app::Tonewise
