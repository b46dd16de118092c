/*
 * An action that only labels the opening in the history: undo and redo do nothing, so no document
 * changes.
 */
#include "Document/OpenDocumentAction.h"

#include "Localization/LocString.h"
#include "Undo/HistoryActionTypes.h"

namespace app {

OpenDocumentAction::OpenDocumentAction() : zvundo::Action(true, true, GetLocString("$$$/app/AssetManager/Open=Open"))
{
    SetActionType(kHistoryActionType_Open);
}

OpenDocumentAction::~OpenDocumentAction() = default;

void OpenDocumentAction::RedoSelf() {}
void OpenDocumentAction::UndoSelf() {}

} // namespace app
