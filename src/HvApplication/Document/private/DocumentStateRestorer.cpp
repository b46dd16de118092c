/*
 * Takes a snapshot of the time selection and action region at construction and writes it back on
 * RestoreState. The setters change only the snapshot, never the document, so a caller can aim the
 * restore at values the document does not have yet.
 */
#include "Document/DocumentStateRestorer.h"

#include <utility>

#include "Document/Document.h"
#include "Document/private/InputContract.h"

namespace app {

// The document must not be null, since four values are read from it here.
DocumentStateRestorer::DocumentStateRestorer(boost::intrusive_ptr<Document> document)
    : document_(std::move(document)),
      selectionLeft_(document_->GetSelectionLeft()),
      selectionLength_(document_->GetSelectionLength()),
      actionRegionLeft_(document_->GetActionRegionLeft()),
      actionRegionLength_(document_->GetActionRegionLength())
{
}

DocumentStateRestorer::~DocumentStateRestorer() = default;

void DocumentStateRestorer::RestoreState()
{
    // An empty selection takes the play position with it; a range moves it only if it was in sync.
    document_->SetTimeSelection(selectionLeft_, selectionLength_,
                                selectionLength_ != 0 ? kCTISync_IfInSync : kCTISync_Always, false);
    document_->FinalizeSelection(false, true);
    // The action region goes last, so the region left standing is the saved one even if the
    // selection calls touch it.
    document_->SetActionRegion(actionRegionLeft_, actionRegionLength_);
}

bool DocumentStateRestorer::MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other)
{
    auto* restorer = dynamic_cast<DocumentStateRestorer*>(other.get());
    if (!restorer)
        detail::InputContractViolation("other != 0", "app::DocumentStateRestorer::MergeIn");
    // True only when all four values match; nothing is copied from the other restorer.
    return selectionLeft_ == restorer->selectionLeft_ && selectionLength_ == restorer->selectionLength_ &&
           actionRegionLeft_ == restorer->actionRegionLeft_ && actionRegionLength_ == restorer->actionRegionLength_;
}

void DocumentStateRestorer::SetTimeSelection(long long left, long long length)
{
    selectionLeft_ = left;
    selectionLength_ = length;
}

void DocumentStateRestorer::SetActionRegion(long long left, long long length)
{
    actionRegionLeft_ = left;
    actionRegionLength_ = length;
}

} // namespace app
