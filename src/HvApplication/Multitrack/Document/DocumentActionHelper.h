#pragma once
// How other parts of the module (the sound panel, music remix, the script objects of effect slots)
// run an undo action on a document: on the active document or a given session or waveform
// document with an undo entry and an after-restorer, once without any entry, or wrapped so that it
// counts as playback-safe. It lives here, above both document kinds it knows. Main thread.

#include <boost/intrusive_ptr.hpp>

namespace zvundo {
class Action;
class StateRestorer;
} // namespace zvundo

namespace app {

class Document;
class MultitrackDocument;
class WaveDocument;

namespace DocumentActionHelper {

/// Posts the action on the active document's history, as ExecuteActionOnDocument, when that is a
/// session or a waveform document. False (nothing posted) otherwise: no active document, another
/// kind, a null action, a document without a history.
bool ExecuteActionOnActiveDocument(const boost::intrusive_ptr<zvundo::Action>& action);

/// Performs the action once, recording it nowhere. Unless it is playback-safe, the active
/// document's playback is held still around it (and brought back also when it throws).
void ExecuteActionOnActiveDocumentWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action);

/// A playback-safe multi-action with the action's name and type, holding the action as its only
/// child; null for a null action.
boost::intrusive_ptr<zvundo::Action> WrappInPlaybackSafeAction(const boost::intrusive_ptr<zvundo::Action>& action);

/// Posts the action on the document's history and then gives it, as its after-restorer, the
/// kind's restorer of the state the action left. False for a null action or document, a document
/// without a history, or an action the history refuses (one done already). Defined for MultitrackDocument and WaveDocument.
template <typename DocumentKind>
bool ExecuteActionOnDocument(const boost::intrusive_ptr<DocumentKind>& document,
                             const boost::intrusive_ptr<zvundo::Action>& action);

extern template bool ExecuteActionOnDocument<MultitrackDocument>(const boost::intrusive_ptr<MultitrackDocument>&,
                                                                 const boost::intrusive_ptr<zvundo::Action>&);
extern template bool ExecuteActionOnDocument<WaveDocument>(const boost::intrusive_ptr<WaveDocument>&,
                                                           const boost::intrusive_ptr<zvundo::Action>&);

/// The kind's restorer of the document's present state: a waveform or a multitrack restorer; null
/// for any other document.
boost::intrusive_ptr<zvundo::StateRestorer> CreateDocumentStateRestorer(const boost::intrusive_ptr<Document>& document);

} // namespace DocumentActionHelper

} // namespace app
