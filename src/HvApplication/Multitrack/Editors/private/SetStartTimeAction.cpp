/*
 * Undoable change of a session's SMPTE start: the constructor keeps the old and new values, and
 * redo and undo write one or the other to the document.
 */
#include "Multitrack/Editors/SetStartTimeAction.h"

#include <utility>

#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Undo/HistoryActionTypes.h"

namespace app {

// The old start is read through document_, as the parameter is already moved from; document_ must
// therefore stay declared before oldStart_.
SetStartTimeAction::SetStartTimeAction(boost::intrusive_ptr<MultitrackDocument> document, int64_t start)
    : Action(true, false, GetLocString("$$$/app/MultitrackDocument/SetStartTime=Set Start Time")),
      document_(std::move(document)), oldStart_(document_ ? document_->GetSMPTEStart() : 0), newStart_(start)
{
    SetActionType(kHistoryActionType_SetStartTime);
}

SetStartTimeAction::~SetStartTimeAction() = default;

void SetStartTimeAction::RedoSelf()
{
    if (document_)
        document_->SetSMPTEStart(newStart_);
}

void SetStartTimeAction::UndoSelf()
{
    if (document_)
        document_->SetSMPTEStart(oldStart_);
}

} // namespace app
