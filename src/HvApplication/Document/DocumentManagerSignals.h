#pragma once
// The notifications of the document manager: Signals2 signals with int groups, fired synchronously
// on the main thread after the lists have changed. Classes of their own so that DocumentManager.h
// can name them without pulling Signals2 into every caller.

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "zvcore/UTF16String.h"

namespace app {

class Document;

/// The document that is about to be deactivated.
class WillDeactivateDocumentSignal : public boost::signals2::signal<void(boost::intrusive_ptr<Document>)> {};

/// (new active document, previous one); either may be empty. Listeners that must run before the
/// others connect in group DocumentManager::kActiveDocumentSignalOrder_HighPriority.
class ActiveDocumentChangedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<Document>, boost::intrusive_ptr<Document>)> {};

/// The documents really added, or really removed, in the order of the call.
class DocumentListChangedSignal
    : public boost::signals2::signal<void(const std::vector<boost::intrusive_ptr<Document>>&)> {};

/// The answer of the last listener; true when nobody listens, so an open with no one watching
/// goes on.
struct LastAnswerOrTrue {
    using result_type = bool;
    template <typename InputIterator>
    bool operator()(InputIterator first, InputIterator last) const
    {
        bool answer = true;
        for (; first != last; ++first)
            answer = *first;
        return answer;
    }
};

/// Progress of an open: (item number or -1, text, current step, total steps, document or empty).
/// A listener answers false to ask the open to stop.
class OpeningDocumentsProgressSignal
    : public boost::signals2::signal<bool(int, const zvcore::UTF16String&, int, int, boost::intrusive_ptr<Document>),
                                     LastAnswerOrTrue> {};

/// A notification without arguments: the effects-rack edit mode changed, an open is about to add
/// documents, the time settings changed while no document is active.
class DocumentManagerNotifySignal : public boost::signals2::signal<void()> {};

/// The end of an open: true when it created at least one document.
class DocumentsAddedMeasureSignal : public boost::signals2::signal<void(bool)> {};

} // namespace app
