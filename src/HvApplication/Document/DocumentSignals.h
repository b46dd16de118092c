#pragma once
// The notifications of documents. Classes of their own (rather than aliases) so that Document.h can
// name them without pulling Signals2 into every caller; each is a Signals2 signal with int groups,
// fired synchronously on the main thread after the state has changed.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

namespace app {

class Document;

/// A notification without arguments: the selection was finalized, the document will close, its
/// SMPTE start, context information or time information changed.
class DocumentNotifySignal : public boost::signals2::signal<void()> {};

/// The time selection changed: (start, length) in samples, length 0 for none.
class DocumentTimeSelectionChangedSignal : public boost::signals2::signal<void(int64_t, int64_t)> {};

/// The dirty-state notification: (state reported last time, state now); fires also when equal.
class DocumentDirtyStateChangedSignal : public boost::signals2::signal<void(bool, bool)> {};

/// (document, busy): the busy state, or the preview-busy state, may have changed.
class DocumentBusyStateChangedSignal : public boost::signals2::signal<void(boost::intrusive_ptr<Document>, bool)> {};

/// The document became active (true) or stopped being active (false).
class DocumentActivationStateChangedSignal : public boost::signals2::signal<void(bool)> {};

/// (document, position): an inactive document's stored play position changed.
class DocumentPlayPositionChangedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<Document>, int64_t)> {};

/// The document's status message changed.
class DocumentStatusUpdatedSignal : public boost::signals2::signal<void(boost::intrusive_ptr<Document>)> {};

} // namespace app
