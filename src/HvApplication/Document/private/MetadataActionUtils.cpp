/*
 * Runs a marker change either through the document's undo history or, when the preference or a
 * missing undoer rules that out, directly.
 */
#include "Document/MetadataActionUtils.h"

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/Document.h"
#include "Document/DocumentStateMaintainer.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "zvundo/Action.h"

namespace app::MetadataActionUtils {

void PostMarkerAction(boost::intrusive_ptr<zvundo::Action> action, boost::intrusive_ptr<Document> document)
{
    if (!action || !document)
        return;
    // Stands when the setting cannot be read and the call leaves it alone.
    bool addToHistory = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_AddDirectMarkerChangesToHistory,
                                              addToHistory, ApplicationSettings::ApplicationSettingsFile);
    boost::intrusive_ptr<MultiUndoer> undoer = addToHistory ? document->GetUndoer() : nullptr;
    // Covers both a preference that is off and a document without an undoer.
    if (!undoer) {
        // Applied but not undoable: the metadata must still be saved.
        action->Redo();
        document->SetMetadataDirty();
        return;
    }
    boost::intrusive_ptr<DocumentStateMaintainer> maintainer(new DocumentStateMaintainer(document));
    // The same maintainer serves both sides, so undo and redo alike set the action region to the
    // full duration measured here.
    action->SetBeforeRestorer(maintainer);
    action->SetAfterRestorer(maintainer);
    undoer->PostAction(action);
}

} // namespace app::MetadataActionUtils
