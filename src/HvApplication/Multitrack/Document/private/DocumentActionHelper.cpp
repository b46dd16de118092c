/*
 * Runs undoable actions on documents and makes the restorers that let undo put a document's state
 * back. An action is either posted to the document's undoer and then given a restorer of the state
 * after it, or redone directly with no trace in the history. Where the kind of document matters, a
 * base pointer is sorted by dynamic_cast into multitrack or waveform, and anything else, null
 * included, ends in false or null.
 */
#include "Multitrack/Document/DocumentActionHelper.h"

#include <optional>

#include "Document/DocumentManager.h"
#include "Document/ScStopPlayback.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeAction.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "zvundo/Action.h"

namespace app::DocumentActionHelper {

namespace {

boost::intrusive_ptr<zvundo::StateRestorer> RestorerOf(const boost::intrusive_ptr<MultitrackDocument>& document)
{
    return new MultitrackDocumentStateRestorer(document);
}

boost::intrusive_ptr<zvundo::StateRestorer> RestorerOf(const boost::intrusive_ptr<WaveDocument>& document)
{
    return new WaveDocumentStateRestorer(document);
}

} // namespace

// Overload resolution on RestorerOf picks the restorer from DocumentKind, so a further kind of
// document needs its own RestorerOf and its own explicit instantiation below.
template <typename DocumentKind>
bool ExecuteActionOnDocument(const boost::intrusive_ptr<DocumentKind>& document,
                             const boost::intrusive_ptr<zvundo::Action>& action)
{
    if (!action || !document)
        return false;
    const boost::intrusive_ptr<MultiUndoer> undoer = document->GetUndoer();
    // A document without an undoer gets false before the action is touched; the action is not run
    // without history instead.
    if (!undoer)
        return false;
    // An action done already is refused by the history: not posted, nothing to report as such.
    if (!undoer->PostAction(action))
        return false;
    // Made only now, so it holds the state the action produced.
    action->SetAfterRestorer(RestorerOf(document));
    return true;
}

// The template's body is visible only in this file, so callers elsewhere link against these two
// instantiations.
template bool ExecuteActionOnDocument<MultitrackDocument>(const boost::intrusive_ptr<MultitrackDocument>&,
                                                          const boost::intrusive_ptr<zvundo::Action>&);
template bool ExecuteActionOnDocument<WaveDocument>(const boost::intrusive_ptr<WaveDocument>&,
                                                    const boost::intrusive_ptr<zvundo::Action>&);

bool ExecuteActionOnActiveDocument(const boost::intrusive_ptr<zvundo::Action>& action)
{
    const boost::intrusive_ptr<Document> active = DocumentManager::Get().GetActiveDocument();
    // The reference count lives in the document, so a pointer made from the raw one shares
    // ownership with `active`. A null active document fails both casts.
    if (auto* multitrack = dynamic_cast<MultitrackDocument*>(active.get()))
        return ExecuteActionOnDocument(boost::intrusive_ptr<MultitrackDocument>(multitrack), action);
    if (auto* wave = dynamic_cast<WaveDocument*>(active.get()))
        return ExecuteActionOnDocument(boost::intrusive_ptr<WaveDocument>(wave), action);
    return false;
}

void ExecuteActionOnActiveDocumentWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action)
{
    if (!action)
        return;
    // Unwinding destroys the stopper too, which brings back what it held still.
    std::optional<ScStopPlayback> stopper;
    // The optional stays empty for a playback-safe action, so playback is left alone then.
    // Declared outside the condition, the stopper lives until Redo has returned.
    if (!IsPlaybackSafe(action))
        stopper.emplace(DocumentManager::Get().GetActiveDocument());
    action->Redo();
}

boost::intrusive_ptr<zvundo::Action> WrappInPlaybackSafeAction(const boost::intrusive_ptr<zvundo::Action>& action)
{
    if (!action)
        return nullptr;
    // The wrapper takes the string and type of the action it holds, so it presents itself as that
    // action.
    boost::intrusive_ptr<PlaybackSafeMultiAction> wrapper(new PlaybackSafeMultiAction(action->GetActionString()));
    wrapper->SetActionType(action->GetActionType());
    wrapper->AddAction(action);
    return wrapper;
}

boost::intrusive_ptr<zvundo::StateRestorer> CreateDocumentStateRestorer(const boost::intrusive_ptr<Document>& document)
{
    if (auto* wave = dynamic_cast<WaveDocument*>(document.get()))
        return RestorerOf(boost::intrusive_ptr<WaveDocument>(wave));
    if (auto* multitrack = dynamic_cast<MultitrackDocument*>(document.get()))
        return RestorerOf(boost::intrusive_ptr<MultitrackDocument>(multitrack));
    return nullptr;
}

} // namespace app::DocumentActionHelper
