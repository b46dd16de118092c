/*
 * Presents several section models as one. Definitions, conversions and the name come from the
 * first non-null member, which stands for the rest, while writes, activation and signal suspension
 * go to the members in the order they were added. Reading a value compares the members and reports
 * when they differ. Member change signals are passed on through changed_, so listeners register
 * once, here. With no usable member, writes succeed without effect and value reads report that
 * nothing is retrievable.
 */
#include "tonewise/SectionMultiModel.h"

#include <cmath>

#include "tonewise/ResultCodes.h"

namespace tonewise {

namespace {
constexpr float kSettingTolerance = 0.001f;
}

SectionMultiModel::SectionMultiModel(std::string adjustmentsMode) : adjustmentsMode_(std::move(adjustmentsMode)) {}

SectionMultiModel::~SectionMultiModel() = default;

// A null model is stored as well, which is why the loops over models_ test each entry. The slot
// holds a bare this pointer, so the connections in memberConnections_ must not outlive this
// object.
void SectionMultiModel::AddModel(const ModelPtr& model)
{
    models_.push_back(model);
    if (model)
        memberConnections_.emplace_back(
            model->RegisterForModelChanges([this](int id, float value) { changed_(id, value); }));
}

const SectionModelInterface* SectionMultiModel::First() const
{
    for (const ModelPtr& model : models_)
        if (model)
            return model.get();
    return nullptr;
}

// True means only that no difference was found: it is also the answer when there is no member or
// the first one cannot be read.
bool SectionMultiModel::ModelsHaveIdenticalSetting(int id) const
{
    float normalized = 0.0f;
    return GetParamNormalized(id, normalized) != kResult_ModelsDiffer;
}

int SectionMultiModel::GetNumParams() const
{
    const SectionModelInterface* first = First();
    return first ? first->GetNumParams() : 0;
}

ParamDefinition SectionMultiModel::GetParamDefinition(int id) const
{
    const SectionModelInterface* first = First();
    return first ? first->GetParamDefinition(id) : ParamDefinition();
}

bool SectionMultiModel::GetSectionDefinition(SectionDefinition& out) const
{
    const SectionModelInterface* first = First();
    return first && first->GetSectionDefinition(out);
}

// Stops at the first member that refuses and returns its code. Members before it have already
// taken the value, those after it are not asked.
int SectionMultiModel::SetParamNormalized(int id, float normalized)
{
    for (const ModelPtr& model : models_) {
        if (!model)
            continue;
        if (const int result = model->SetParamNormalized(id, normalized); result != kResult_NoError)
            return result;
    }
    return kResult_NoError;
}

int SectionMultiModel::SetParamsNormalized(const std::map<int, float>& values)
{
    for (const ModelPtr& model : models_) {
        if (!model)
            continue;
        if (const int result = model->SetParamsNormalized(values); result != kResult_NoError)
            return result;
    }
    return kResult_NoError;
}

// When the members differ, normalized still receives the first member's value, so check the code
// before treating it as shared. On the earlier returns it is left alone.
int SectionMultiModel::GetParamNormalized(int id, float& normalized) const
{
    const SectionModelInterface* first = First();
    if (!first)
        return kResult_ValueNotRetrievable;
    float firstValue = normalized;
    const int result = first->GetParamNormalized(id, firstValue);
    // An inconsistent value is still a value: it is compared like any other, and the first
    // member's code is handed back at the end.
    if (result != kResult_NoError && result != kResult_ValueInconsistent)
        return result;
    normalized = firstValue;
    for (const ModelPtr& model : models_) {
        if (!model || model.get() == first)
            continue;
        float value = firstValue;
        const int other = model->GetParamNormalized(id, value);
        // The comparison is negated so that a NaN counts as a difference; a plain "greater than"
        // test would let it pass as equal.
        if ((other != kResult_NoError && other != kResult_ValueInconsistent) ||
            !(std::fabs(value - firstValue) <= kSettingTolerance))
            return kResult_ModelsDiffer;
    }
    return result;
}

// Without a member this gives false and leaves physical untouched.
bool SectionMultiModel::ToPhysical(int id, float normalized, float& physical) const
{
    const SectionModelInterface* first = First();
    return first && first->ToPhysical(id, normalized, physical);
}

bool SectionMultiModel::ToNormalized(int id, float physical, float& normalized) const
{
    const SectionModelInterface* first = First();
    return first && first->ToNormalized(id, physical, normalized);
}

std::string SectionMultiModel::GetName() const
{
    const SectionModelInterface* first = First();
    return first ? first->GetName() : std::string();
}

boost::signals2::connection SectionMultiModel::RegisterForModelChanges(const ModelChangedSignal::slot_type& slot)
{
    return changed_.connect(slot);
}

// The flag is set before the members are told, so code they call during the switch already sees
// the new state here.
void SectionMultiModel::SetActive(bool active)
{
    active_ = active;
    for (const ModelPtr& model : models_)
        if (model)
            model->SetActive(active);
}

// Only the members are suspended. changed_ itself is not blocked, so silence here rests on the
// members holding back their signals.
void SectionMultiModel::SuspendSignaling()
{
    for (const ModelPtr& model : models_)
        if (model)
            model->SuspendSignaling();
}

void SectionMultiModel::ResumeSignaling(bool emitPending)
{
    for (const ModelPtr& model : models_)
        if (model)
            model->ResumeSignaling(emitPending);
}

} // namespace tonewise
