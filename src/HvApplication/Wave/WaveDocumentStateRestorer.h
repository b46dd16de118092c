#pragma once
// The view state undo puts back around an action of a waveform document: the document restorer's
// time selection and action region, and the document itself, which the restorer keeps alive for
// as long as the history holds it.

#include <boost/intrusive_ptr.hpp>

#include "Document/DocumentStateRestorer.h"

namespace app {

class WaveDocument;

class WaveDocumentStateRestorer : public DocumentStateRestorer {
public:
    /// Captures the document's present state.
    explicit WaveDocumentStateRestorer(boost::intrusive_ptr<WaveDocument> document);
    ~WaveDocumentStateRestorer() override;

    /// Puts the selection and the action region back (DocumentStateRestorer::RestoreState).
    void RestoreState() override;
    /// True when the other is a waveform restorer with the same selection and action region.
    /// @pre `other` is a DocumentStateRestorer (see DocumentStateRestorer::MergeIn).
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override;

private:
    boost::intrusive_ptr<WaveDocument> document_;
};

} // namespace app
