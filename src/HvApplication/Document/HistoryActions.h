#pragma once
// Reading an action-type text (see HistoryActionTypes.h): its flag letters before the first ";"
// and the icon base name after it.

#include "Document/Document.h"
#include "zvcore/UTF16String.h"

namespace app::HistoryActions {

/// The dirty-state bits of an action type: each "A" before the first ";" adds kDirtyState_Audio,
/// each "M" kDirtyState_Metadata (case-sensitive); other characters add nothing.
Document::DirtyState GetDirtyState(const zvcore::UTF16String& actionType);

/// What follows the first ";" of an action type; empty without one.
zvcore::UTF16String GetHistoryPanelIconBaseName(const zvcore::UTF16String& actionType);

} // namespace app::HistoryActions
