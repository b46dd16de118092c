#pragma once
// The view state undo puts back around an action of a multitrack session: the document restorer's
// time selection and action region, and the document itself, which the restorer keeps alive for
// as long as the history holds it.

#include <boost/intrusive_ptr.hpp>

#include "Document/DocumentStateRestorer.h"

namespace app {

class MultitrackDocument;

class MultitrackDocumentStateRestorer : public DocumentStateRestorer {
public:
    /// Captures the session's present state.
    explicit MultitrackDocumentStateRestorer(boost::intrusive_ptr<MultitrackDocument> document);
    ~MultitrackDocumentStateRestorer() override;

    /// Puts the selection and the action region back (DocumentStateRestorer::RestoreState).
    void RestoreState() override;
    /// True when the other is a multitrack restorer with the same selection and action region.
    /// @pre `other` is a DocumentStateRestorer (see DocumentStateRestorer::MergeIn).
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override;

private:
    boost::intrusive_ptr<MultitrackDocument> document_;
};

} // namespace app
