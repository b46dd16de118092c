#include "tonewise/Actions.h"

#include <vector>

#include "tonewise/ResultCodes.h"
#include "tonewise/SectionMultiModel.h"
#include "tonewise/TonewiseConstants.h"

namespace tonewise {

namespace {

using ModelPtr = boost::intrusive_ptr<SectionModelInterface>;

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

class SetModelParamAction : public zvundo::Action {
public:
    SetModelParamAction(ModelPtr model, int paramID, float normalized, const zvcore::UTF16String& name)
        : zvundo::Action(true, false, name), model_(std::move(model)), paramID_(paramID), value_(normalized)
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
        for (size_t i = 0; i < members_.size(); ++i) {
            const int result = members_[i].model->SetParamNormalized(paramID_, value_);
            if (result == kResult_NoError)
                continue;
            // All or nothing: the members written so far get their values back.
            PutBack(i);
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

class SetAdjustmentsModeAction : public zvundo::Action {
public:
    SetAdjustmentsModeAction(const ClipModelList& clipModels, std::string mode, const zvcore::UTF16String& name)
        : zvundo::Action(true, false, name), models_(clipModels.begin(), clipModels.end()), mode_(std::move(mode))
    {
        SetActionType(kActionType_SetMixTypeModelParam);
    }

protected:
    void RedoSelf() override
    {
        if (old_.empty()) {
            old_.reserve(models_.size());
            for (const MixTypeClipModelPtr& model : models_) {
                std::string old = kAdjustmentsModeUnknown;
                if (model)
                    model->GetAdjustmentsMode(old);
                old_.push_back(std::move(old));
            }
        }
        for (const MixTypeClipModelPtr& model : models_)
            if (model)
                model->SetAdjustmentsMode(mode_);
    }

    void UndoSelf() override
    {
        for (size_t i = 0; i < models_.size() && i < old_.size(); ++i)
            if (models_[i])
                models_[i]->SetAdjustmentsMode(old_[i]);
    }

private:
    std::vector<MixTypeClipModelPtr> models_;
    std::string mode_;
    std::vector<std::string> old_;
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
    return new SetAdjustmentsModeAction(clipModels, mode, name);
}

} // namespace tonewise
