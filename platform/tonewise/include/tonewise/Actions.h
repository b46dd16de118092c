#pragma once
// The panel's undoable actions.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "tonewise/MixTypeClipModelInterface.h"
#include "tonewise/SectionModelInterface.h"
#include "zvundo/Action.h"

namespace tonewise {

/// Writes a normalised value to a section parameter (type kActionType_SetSectionModelParam). Its
/// first redo reads the value it replaces; undo writes that back.
boost::intrusive_ptr<zvundo::Action> CreateSetModelParamAction(const boost::intrusive_ptr<SectionModelInterface>& model,
                                                               int paramID, float normalized,
                                                               const zvcore::UTF16String& name);

/// Sets the adjustments mode of every clip model (type kActionType_SetMixTypeModelParam). Its first
/// redo reads each clip's mode; undo sets those back.
boost::intrusive_ptr<zvundo::Action> CreateSetAdjustmentsModeAction(const ClipModelList& clipModels,
                                                                    const std::string& mode,
                                                                    const zvcore::UTF16String& name);

} // namespace tonewise
