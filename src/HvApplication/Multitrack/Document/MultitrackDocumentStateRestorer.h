#pragma once
// The state undo puts back around an action of a multitrack session: the document restorer's time
// selection and action region, then the session's track and clip selections in their order. The
// restorer keeps the document alive for as long as the history holds it.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Document/DocumentStateRestorer.h"

namespace hbe {
class Clip;
class Track;
} // namespace hbe

namespace app {

class MultitrackDocument;

class MultitrackDocumentStateRestorer : public DocumentStateRestorer {
public:
    /// Captures the session's present state. @pre `document` is not null. `grouping` marks a restorer of a grouping command;
    /// it captures and restores the same state.
    explicit MultitrackDocumentStateRestorer(boost::intrusive_ptr<MultitrackDocument> document, bool grouping = false);
    ~MultitrackDocumentStateRestorer() override;

    /// The time selection and action region, then the track and the clip selections as captured.
    /// Clips no track of the session holds any more are left out.
    void RestoreState() override;
    /// True when the other is a multitrack restorer with the same time selection and action
    /// region and the same track and clip selections, in the same order.
    /// @pre `other` is a DocumentStateRestorer (see DocumentStateRestorer::MergeIn).
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override;

private:
    boost::intrusive_ptr<MultitrackDocument> document_;
    std::vector<boost::intrusive_ptr<hbe::Track>> tracks_;
    std::vector<boost::intrusive_ptr<hbe::Clip>> clips_;
};

} // namespace app
