#pragma once
// The documents the user reaches by the verb lines: those --open opened for the files the user
// named, and those a line made (a new session or layout, a mixdown to a new file, a paste to a new
// file, a chain's new file). A document that is open only as a session's or a layout's media (the
// files a session opened with it, a file a line inserted into a session) is never one of them:
// --edit "gain -6" with only a session open must not change the session's source file.
//
// --edit lines act on the newest waveform document of these, --session lines on the newest
// multitrack session, --cd lines on the newest CD layout.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/Guid.h"

namespace app {
class CDDocument;
class Document;
class MultitrackDocument;
class WaveDocument;
} // namespace app

namespace hvhost {

/// Takes `document` as the user's, the newest of its kind.
void NoteUserDocument(const boost::intrusive_ptr<app::Document>& document);

/// The identifiers of the documents open now (for NoteNewDocuments).
std::vector<zvcore::utility::Guid> OpenDocumentIDs();

/// Takes as the user's each document open now that was not among `before` and that no open
/// session or layout refers to (made, not brought in as media), in the manager's order.
void NoteNewDocuments(const std::vector<zvcore::utility::Guid>& before);

/// The newest of the user's documents of the kind that is still open; null for none.
boost::intrusive_ptr<app::WaveDocument> UserWaveDocument();
boost::intrusive_ptr<app::MultitrackDocument> UserSession();
boost::intrusive_ptr<app::CDDocument> UserLayout();

/// Makes `document` the active one when it is not (the transport and the verbs that ask for the
/// active document then act on it).
void Activate(const boost::intrusive_ptr<app::Document>& document);

} // namespace hvhost
