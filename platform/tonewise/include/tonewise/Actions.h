#pragma once
// The panel's undoable actions.

#include <stdexcept>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "tonewise/MixTypeClipModelInterface.h"
#include "tonewise/SectionModelInterface.h"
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

} // namespace tonewise
