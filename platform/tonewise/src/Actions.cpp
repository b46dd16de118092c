#include "tonewise/Actions.h"

#include <vector>

#include <algorithm>
#include <functional>
#include <map>

#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionMultiModel.h"
#include "tonewise/Tonewise.h"
#include "tonewise/TonewiseConstants.h"
#include "zvundo/MultiAction.h"

namespace tonewise {

namespace {

using ModelPtr = boost::intrusive_ptr<SectionModelInterface>;
using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

// The library's actions keep the code of their last run, so a caller that runs one without a
// history learns whether it was taken.
class CodeKeepingAction : public zvundo::Action {
public:
    using zvundo::Action::Action;
    int GetCode() const { return code_; }

protected:
    void SetCode(int code) { code_ = code; }

private:
    int code_ = kResult_NoError;
};

// The per-clip models a write reaches: a multi-model's members (theirs, for one nested), else the
// model itself.
void CollectMembers(const ModelPtr& model, std::vector<ModelPtr>& out)
{
    if (!model)
        return;
    if (const auto* multi = dynamic_cast<const SectionMultiModel*>(model.get())) {
        for (const ModelPtr& member : multi->GetModels())
            CollectMembers(member, out);
        return;
    }
    out.push_back(model);
}

class SetModelParamAction : public CodeKeepingAction {
public:
    SetModelParamAction(ModelPtr model, int paramID, float normalized, const zvcore::UTF16String& name)
        : CodeKeepingAction(true, false, name), model_(std::move(model)), paramID_(paramID), value_(normalized)
    {
        SetActionType(kActionType_SetSectionModelParam);
    }

    bool DoStillViable() const override { return model_ != nullptr; }

protected:
    void RedoSelf() override
    {
        if (!model_)
            return;
        if (!haveOld_) {
            // What each member holds now, read once: members that differ each get their own back,
            // and a redo after undo writes the same value again.
            std::vector<ModelPtr> members;
            CollectMembers(model_, members);
            for (const ModelPtr& member : members) {
                Member m{member};
                const int read = member->GetParamNormalized(paramID_, m.old);
                m.haveOld = read == kResult_NoError || read == kResult_ValueInconsistent;
                members_.push_back(std::move(m));
            }
            haveOld_ = true;
        }
        SetCode(kResult_NoError);
        for (size_t i = 0; i < members_.size(); ++i) {
            const int result = members_[i].model->SetParamNormalized(paramID_, value_);
            if (result == kResult_NoError)
                continue;
            // All or nothing: the members written so far get their values back.
            PutBack(i);
            SetCode(result);
            throw ParamWriteRefused(paramID_, result);
        }
    }

    void UndoSelf() override { PutBack(members_.size()); }

private:
    struct Member {
        ModelPtr model;
        float old = 0.0f;
        bool haveOld = false;
    };

    // Writes back the old values of the first `count` members, newest first.
    void PutBack(size_t count)
    {
        for (size_t i = count; i-- > 0;)
            if (members_[i].haveOld)
                members_[i].model->SetParamNormalized(paramID_, members_[i].old);
    }

    ModelPtr model_;
    int paramID_;
    float value_;
    std::vector<Member> members_;
    bool haveOld_ = false;
};

// Sets one setting of every clip model (its mode, its user preset). Its first redo reads each clip's
// value (`none` where a clip reads nothing); undo sets those back. Keeps the first refusing clip's
// code; the other clips are set all the same.
template <typename T>
class ClipSettingAction : public CodeKeepingAction {
public:
    using Getter = int (MixTypeClipModelInterface::*)(T&) const;
    using Setter = int (MixTypeClipModelInterface::*)(const T&);

    ClipSettingAction(const ClipModelList& clipModels, T value, T none, Getter get, Setter set,
                      const zvcore::UTF16String& name, const zvcore::UTF16String& type)
        : CodeKeepingAction(true, false, name), models_(clipModels.begin(), clipModels.end()),
          value_(std::move(value)), none_(std::move(none)), get_(get), set_(set)
    {
        SetActionType(type);
    }

protected:
    void RedoSelf() override
    {
        if (old_.empty()) {
            old_.reserve(models_.size());
            for (const MixTypeClipModelPtr& model : models_) {
                T old = none_;
                if (model)
                    ((*model).*get_)(old);
                old_.push_back(std::move(old));
            }
        }
        int code = kResult_NoError;
        for (const MixTypeClipModelPtr& model : models_)
            if (model)
                if (const int result = ((*model).*set_)(value_); result != kResult_NoError && code == kResult_NoError)
                    code = result;
        SetCode(code);
    }

    void UndoSelf() override
    {
        for (size_t i = 0; i < models_.size() && i < old_.size(); ++i)
            if (models_[i])
                ((*models_[i]).*set_)(old_[i]);
    }

private:
    std::vector<MixTypeClipModelPtr> models_;
    T value_;
    T none_;
    Getter get_;
    Setter set_;
    std::vector<T> old_;
};

ActionPtr SetUserPresetGuids(const ClipModelList& clipModels, const zvcore::utility::Guid& guid)
{
    return new ClipSettingAction<zvcore::utility::Guid>(clipModels, guid, zvcore::utility::Guid(),
                                                        &MixTypeClipModelInterface::GetUserPresetGuid,
                                                        &MixTypeClipModelInterface::SetUserPresetGuid,
                                                        zvcore::UTF16String(), zvcore::UTF16String());
}

// Normalised values per model name, then per parameter ID.
using SectionValues = std::map<std::string, std::map<int32_t, float>>;

// The parts that write `values` to the sections `mode` shows, for the clips: one parameter action
// per value the section model can take (an ID inside its table, neither read-only nor derived).
// A section the library makes no model of is passed over.
std::vector<ActionPtr> MakeValueParts(const std::string& mode, const ClipModelList& clipModels,
                                      const SectionValues& values)
{
    std::vector<ActionPtr> parts;
    const AdjustmentsModeDescriptor* descriptor = ModeDescriptorCache::Get().FindDescriptor(mode);
    if (!descriptor || clipModels.empty())
        return parts;
    for (const std::string& model : descriptor->GetSections()) {
        const auto it = values.find(model);
        if (it == values.end() || it->second.empty())
            continue;
        ModelPtr section;
        if (!factory::CreateSectionModel(model, mode, GetSessionHandler(), clipModels, false, section) || !section)
            continue;
        const int count = section->GetNumParams();
        for (const auto& [id, value] : it->second) {
            if (id < 0 || id >= count)
                continue;
            const ParamDefinition definition = section->GetParamDefinition(id);
            if (definition.IsReadOnly() || definition.IsDerived())
                continue;
            parts.push_back(new SetModelParamAction(section, id, value, zvcore::UTF16String()));
        }
    }
    return parts;
}

// The defaults of the mode's current master template: its configuration of each section the mode
// shows (the mode's own where the template has none, or one that does not read).
SectionValues TemplateValues(const std::string& mode)
{
    SectionValues out;
    const AdjustmentsModeDescriptor* descriptor = ModeDescriptorCache::Get().FindDescriptor(mode);
    if (!descriptor)
        return out;
    Preset<ConfigPresetData> current;
    if (const ConfigurationManager* manager = ConfigurationManager::Get())
        if (const auto handler = manager->GetConfigPresetHandler(mode))
            current = handler->GetCurrentPreset();
    for (const std::string& model : descriptor->GetSections()) {
        SectionDefinition definition;
        const auto it = current.data.models.find(model);
        bool read = it != current.data.models.end() && factory::CreateSectionModelDefinition(model, it->second, definition);
        zvcore::proplist::PropList own;
        if (!read)
            read = descriptor->GetModelConfiguration(model, own) && factory::CreateSectionModelDefinition(model, own, definition);
        if (!read)
            continue;
        const std::vector<ParamDefinition>& params = definition.GetParamDefinitions();
        for (size_t i = 0; i < params.size(); ++i) {
            const ParamDefinition& param = params[i];
            if (param.IsReadOnly() || param.IsDerived())
                continue;
            const float normalized =
                modelutils::ToNormalized(param.GetMinValue(), param.GetMaxValue(), param.GetDefaultValue());
            out[model][int32_t(i)] = std::clamp(normalized, 0.0f, 1.0f);
        }
    }
    return out;
}

// Runs stages of parts in order as one step. A stage makes its parts when the first redo reaches
// it, so the parts see what the earlier stages did (section models for a mode just set); later
// redos and undos replay the parts made then. All or nothing: a part that throws has the parts
// done before it put back, newest first, and the failure passed on with its code kept.
class StagedAction : public CodeKeepingAction {
public:
    using Stage = std::function<std::vector<ActionPtr>()>;

    StagedAction(std::vector<Stage> stages, const zvcore::UTF16String& name, const zvcore::UTF16String& type)
        : CodeKeepingAction(true, false, name), stages_(std::move(stages))
    {
        SetActionType(type);
    }

protected:
    void RedoSelf() override
    {
        SetCode(kResult_NoError);
        std::vector<ActionPtr> ran;
        try {
            if (built_) {
                for (const ActionPtr& part : parts_)
                    Run(part, ran);
            } else {
                for (const Stage& stage : stages_)
                    for (const ActionPtr& part : stage())
                        Run(part, ran);
                parts_ = ran;
                built_ = true;
            }
        } catch (const ParamWriteRefused& refused) {
            PutBack(ran);
            SetCode(refused.GetCode());
            throw;
        } catch (...) {
            PutBack(ran);
            throw;
        }
    }

    void UndoSelf() override { PutBack(parts_); }

private:
    void Run(const ActionPtr& part, std::vector<ActionPtr>& ran)
    {
        part->Redo();
        ran.push_back(part);
        const auto* keeping = dynamic_cast<const CodeKeepingAction*>(part.get());
        if (keeping && keeping->GetCode() != kResult_NoError && GetCode() == kResult_NoError)
            SetCode(keeping->GetCode());
    }

    static void PutBack(const std::vector<ActionPtr>& parts)
    {
        for (auto it = parts.rbegin(); it != parts.rend(); ++it)
            (*it)->Undo();
    }

    std::vector<Stage> stages_;
    std::vector<ActionPtr> parts_;
    bool built_ = false;
};

} // namespace

ParamWriteRefused::ParamWriteRefused(int paramID, int code)
    : std::runtime_error("parameter " + std::to_string(paramID) + ": " + DescribeResult(code) + " (code " +
                         std::to_string(code) + ")"),
      paramID_(paramID), code_(code)
{
}

boost::intrusive_ptr<zvundo::Action> CreateSetModelParamAction(const boost::intrusive_ptr<SectionModelInterface>& model,
                                                               int paramID, float normalized,
                                                               const zvcore::UTF16String& name)
{
    return new SetModelParamAction(model, paramID, normalized, name);
}

boost::intrusive_ptr<zvundo::Action> CreateSetAdjustmentsModeAction(const ClipModelList& clipModels,
                                                                    const std::string& mode,
                                                                    const zvcore::UTF16String& name)
{
    return new ClipSettingAction<std::string>(clipModels, mode, kAdjustmentsModeUnknown,
                                              &MixTypeClipModelInterface::GetAdjustmentsMode,
                                              &MixTypeClipModelInterface::SetAdjustmentsMode, name,
                                              kActionType_SetMixTypeModelParam);
}

boost::intrusive_ptr<zvundo::Action> CreateSetMixTypeWithDefaultPresetAction(const boost::intrusive_ptr<TonewiseModel>& model,
                                                                             const std::string& mode,
                                                                             const zvcore::UTF16String& name)
{
    if (!model)
        return nullptr;
    const bool unknown = mode == kAdjustmentsModeUnknown;
    if (!unknown && !ModeDescriptorCache::Get().IsValidMode(mode))
        return nullptr;
    const ClipModelList clips = model->GetMixTypeClipModels();
    std::vector<StagedAction::Stage> stages;
    stages.emplace_back([clips, mode, name] {
        return std::vector<ActionPtr>{CreateSetAdjustmentsModeAction(clips, mode, name),
                                      SetUserPresetGuids(clips, zvcore::utility::Guid())};
    });
    if (!unknown) {
        // The template is the one current when the action is made, so every redo writes the same.
        SectionValues values = TemplateValues(mode);
        stages.emplace_back([clips, mode, values = std::move(values)] { return MakeValueParts(mode, clips, values); });
    }
    return new StagedAction(std::move(stages), name, kActionType_SetMixTypeModelParam);
}

boost::intrusive_ptr<zvundo::Action> CreateSetUserPresetAction(const boost::intrusive_ptr<TonewiseModel>& model,
                                                               const Preset<UserPresetData>& preset,
                                                               const zvcore::UTF16String& name)
{
    if (!model || preset.presetGuid.IsNil())
        return nullptr;
    const ClipModelList clips = model->GetMixTypeClipModels();
    const SectionValues values = preset.data.values;
    const zvcore::utility::Guid guid = preset.presetGuid;
    std::vector<StagedAction::Stage> stages;
    // Clips of different modes each take the values under their own mode's sections.
    stages.emplace_back([clips, values] {
        std::map<std::string, ClipModelList> byMode;
        for (const MixTypeClipModelPtr& clip : clips) {
            std::string mode;
            if (clip && clip->GetAdjustmentsMode(mode) == kResult_NoError)
                byMode[mode].push_back(clip);
        }
        std::vector<ActionPtr> parts;
        for (const auto& [mode, group] : byMode)
            for (ActionPtr& part : MakeValueParts(mode, group, values))
                parts.push_back(std::move(part));
        return parts;
    });
    stages.emplace_back([clips, guid] { return std::vector<ActionPtr>{SetUserPresetGuids(clips, guid)}; });
    return new StagedAction(std::move(stages), name, kActionType_SetSectionModelParam);
}

int GetActionResultCode(const boost::intrusive_ptr<zvundo::Action>& action)
{
    const auto* keeping = dynamic_cast<const CodeKeepingAction*>(action.get());
    return keeping ? keeping->GetCode() : kResult_NoError;
}

bool ExecuteTonewiseActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action, bool flag)
{
    if (!action)
        return false;
    const boost::intrusive_ptr<ActionExecutor> executor = GetActionExecutor();
    if (!executor)
        return false;
    try {
        if (!executor->ExecuteActionWithoutUndo(action, flag))
            return false;
    } catch (const ParamWriteRefused&) {
        return false; // put back by the action itself
    }
    return GetActionResultCode(action) == kResult_NoError;
}

} // namespace tonewise
