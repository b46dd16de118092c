/*
 * Puts back a fixed action region, from 0 over the length the document had at construction,
 * whatever region was set at that time.
 */
#include "Document/DocumentStateMaintainer.h"

#include <utility>

#include "Document/Document.h"
#include "Document/private/InputContract.h"

namespace app {

// The parameter is empty once moved into document_, so the duration is read through the member.
DocumentStateMaintainer::DocumentStateMaintainer(boost::intrusive_ptr<Document> document)
    : document_(std::move(document)), actionRegionLeft_(0), actionRegionLength_(document_->GetDuration())
{
}

DocumentStateMaintainer::~DocumentStateMaintainer() = default;

void DocumentStateMaintainer::RestoreState() { document_->SetActionRegion(actionRegionLeft_, actionRegionLength_); }

bool DocumentStateMaintainer::MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other)
{
    // The cast gives null both for a null pointer and for another restorer type.
    auto* maintainer = dynamic_cast<DocumentStateMaintainer*>(other.get());
    if (!maintainer)
        detail::InputContractViolation("other != 0", "app::DocumentStateMaintainer::MergeIn");
    return actionRegionLeft_ == maintainer->actionRegionLeft_ && actionRegionLength_ == maintainer->actionRegionLength_;
}

} // namespace app
