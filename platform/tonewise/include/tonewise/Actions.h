#pragma once
// The panel's undoable actions, and running one through the installed executor.

#include <stdexcept>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "tonewise/MixTypeClipModelInterface.h"
#include "tonewise/Preset.h"
#include "tonewise/SectionModelInterface.h"
#include "tonewise/TonewiseModel.h"
#include "zvundo/Action.h"

namespace tonewise {

/// Thrown by a parameter action whose write a section refused: the parameter and the section's
/// code (what() says it in words). The action has put back what it wrote, so a history takes no
/// entry for it.
class ParamWriteRefused : public std::runtime_error {
public:
    ParamWriteRefused(int paramID, int code);
    int GetParamID() const { return paramID_; }
    int GetCode() const { return code_; }

private:
    int paramID_;
    int code_;
};

/// Writes a normalised value to a section parameter (type kActionType_SetSectionModelParam): for a
/// multi-model, to each member. Its first redo reads the value each member holds; undo writes
/// each its own back, so clips that differed differ again. A member that refuses the value makes
/// the redo put back the members written before it and throw ParamWriteRefused.
boost::intrusive_ptr<zvundo::Action> CreateSetModelParamAction(const boost::intrusive_ptr<SectionModelInterface>& model,
                                                               int paramID, float normalized,
                                                               const zvcore::UTF16String& name);

/// Sets the adjustments mode of every clip model (type kActionType_SetMixTypeModelParam). Its first
/// redo reads each clip's mode; undo sets those back.
boost::intrusive_ptr<zvundo::Action> CreateSetAdjustmentsModeAction(const ClipModelList& clipModels,
                                                                    const std::string& mode,
                                                                    const zvcore::UTF16String& name);

/// Sets the mode of every clip of the model (the adjustments-mode action), then writes the values
/// of the mode's current master template: for each section the mode shows, the default of every
/// parameter of the template's configuration of it that is neither read-only nor derived; the
/// clips' user preset becomes the null GUID. Type kActionType_SetMixTypeModelParam. For
/// kAdjustmentsModeUnknown only the mode is set. Null for a null model or a mode that is neither a
/// mode in use nor kAdjustmentsModeUnknown.
boost::intrusive_ptr<zvundo::Action> CreateSetMixTypeWithDefaultPresetAction(const boost::intrusive_ptr<TonewiseModel>& model,
                                                                             const std::string& mode,
                                                                             const zvcore::UTF16String& name);

/// Writes the preset's values to the sections the clips' mode shows (models the mode does not show
/// are skipped) and makes the preset's GUID every clip's user preset. Type
/// kActionType_SetSectionModelParam. Null for a null model or a preset with the null GUID.
boost::intrusive_ptr<zvundo::Action> CreateSetUserPresetAction(const boost::intrusive_ptr<TonewiseModel>& model,
                                                               const Preset<UserPresetData>& preset,
                                                               const zvcore::UTF16String& name);

/// The code of the action's last run: 0 when every write it made was taken, else the first
/// refusing model's code (the action has put back what it wrote). 0 for an action that is not the
/// library's or has not run.
int GetActionResultCode(const boost::intrusive_ptr<zvundo::Action>& action);

/// Runs the action once through the installed executor (ActionExecutor::ExecuteActionWithoutUndo),
/// recorded for no undo. False for a null action, no executor, an executor that did not run it,
/// or a run that a model refused (ParamWriteRefused caught, or a non-zero GetActionResultCode).
bool ExecuteTonewiseActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action, bool flag);

} // namespace tonewise
