#include "tonewise/Actions.h"

#include <vector>

#include "tonewise/ResultCodes.h"
#include "tonewise/TonewiseConstants.h"

namespace tonewise {

namespace {

class SetModelParamAction : public zvundo::Action {
public:
    SetModelParamAction(boost::intrusive_ptr<SectionModelInterface> model, int paramID, float normalized,
                        const zvcore::UTF16String& name)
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
            // The value it replaces, read once: a redo after undo writes the same value again.
            float old = value_;
            const int read = model_->GetParamNormalized(paramID_, old);
            haveOld_ = read == kResult_NoError || read == kResult_ValueInconsistent;
            old_ = old;
        }
        model_->SetParamNormalized(paramID_, value_);
    }

    void UndoSelf() override
    {
        if (model_ && haveOld_)
            model_->SetParamNormalized(paramID_, old_);
    }

private:
    boost::intrusive_ptr<SectionModelInterface> model_;
    int paramID_;
    float value_;
    float old_ = 0.0f;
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
